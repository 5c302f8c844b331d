// The start-up windows of the program and what the interface does with them: the main window
// with the deck A, output and deck B previews and the box of main controls, the control window
// with the deck A, output and deck B tab boxes, the media window, the three parameter panels,
// the FX sequencer, mixer FX, sample player and preset windows, the info and messages windows,
// the window manager of the preview layouts, the menus and their key equivalents, and the
// panel, window and output actions.
//
// The windows are made empty, with their sizes, titles and frame names; the panels of the
// other subsystems are handed in through the set...View setters, each once, after the
// windows exist. The application reaches what the shell may not include (full screen, the
// recorder, the display lock, the renderer's capture) through ShellHooks.
//
// Frames: each window comes back at the frame saved under its frame name, else is centred or
// placed under another window; a frame that lies on no connected screen is centred. Frames
// are saved at quit (saveWindowFrames).
//
// Visibility: each panel's display preference is its visibility. The preference is the one
// place every path writes (toggle button, Window menu, close widget, control 101-111), and a
// change of it shows or hides the window and sets its button and control.
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/ControlKeyUtils.h"
#include "ui/MessagesWindow.h"

class QMenu;
class QMenuBar;
class QScrollArea;
class QLabel;

namespace prasket {

namespace platform {
class UserDefaults;
}
class ControlManager;
class HUDWindowHorizontal;
class NSCustomButton;
class NSCustomIndicator;
class NSCustomPopUpButton;
class OutputWindow;
class PanelWindow;
class PreviewView;
class RoundedBox;
class RoundedTabs;

namespace shell {
class ShellMenus;
class WindowManager;
struct InfoFields;
}  // namespace shell

// What the application does for the shell; each may be left empty (the action then does nothing).
struct ShellHooks {
    std::function<void()> toggleFullScreen;
    std::function<bool()> isFullScreen;
    // The output screens as the screen menu lists them, the selected index, and a new choice.
    std::function<std::vector<std::string>()> outputScreens;
    std::function<int()> selectedOutputScreen;
    std::function<void(int)> selectOutputScreen;
    std::function<void()> newRecording;
    std::function<bool()> canStartRecording;
    std::function<void()> exportRecording;
    std::function<void()> quit;
    // Pauses and resumes the frame loop around a change of what it draws into.
    std::function<bool()> stopDisplayLink;
    std::function<void()> startDisplayLink;
    // The previews that the frame loop draws changed (layout switch): hand their contexts over.
    std::function<void()> previewsChanged;
    // A still of the output picture at `size` (the display lock is taken inside); null image
    // when the renderer has none.
    std::function<QImage(QSize)> captureOutput;
    // The panels float or not (preference floatingWindows): the panels the shell does not own follow.
    std::function<void()> floatingWindowsChanged;
    // The preferences window, when one exists.
    std::function<void()> showPreferences;
};

class ShellWindows {
public:
    // The panel toggles, in the order of the window-toggle box.
    enum Panel { Control = 0, FXSequencer, MixerFX, Media, Presets, Sampler, Overlays, kNumPanels };

    ShellWindows(platform::UserDefaults& defaults, ShellHooks hooks);
    ~ShellWindows();
    ShellWindows(const ShellWindows&) = delete;
    ShellWindows& operator=(const ShellWindows&) = delete;

    // --- The views of the other subsystems (each once) ---
    void setDeckViews(QWidget* transportA, QWidget* effectA, QWidget* transportB, QWidget* effectB, QWidget* transition,
                      QWidget* effectO);
    void setMediaBankView(QWidget* view);
    // 0 deck A, 1 deck B, 2 overlay composition: the scroll view's document view.
    void setParametersView(int panel, QWidget* view);
    void setFXSequencerView(QWidget* view);
    void setMixerFXView(QWidget* view);
    void setSamplerView(QWidget* view);
    void setPresetViews(std::array<QWidget*, 10> views);
    void setOverlaysWindow(QWidget* window);
    void setShowMIDISettings(std::function<void()> show) { _showMIDISettings = std::move(show); }
    void setShowMIDIMessages(std::function<void()> show) { _showMIDIMessages = std::move(show); }
    // The advanced output's editor window (Window > Advanced Output...).
    void setShowAdvancedOutput(std::function<void()> show) { _showAdvancedOutput = std::move(show); }
    const std::function<void()>& showAdvancedOutput() const { return _showAdvancedOutput; }

    // --- Set-up by the application ---
    // Opens a dropped file (a plug-in bundle); true when it was taken.
    void setOpenFile(std::function<bool(const std::string&)> open) { _openFile = std::move(open); }
    // The output window (not owned): placed at its saved frame or beside the main window, and
    // given the same commands as the menus in its right-click menu.
    void setOutputWindow(OutputWindow* window);
    // Ties the panel toggles, the tab strips and the control box to the control table and syncs
    // the toggles' controls with their preferences; null detaches (at quit).
    void setControlManager(ControlManager* controlManager);
    // Applies the stored visibility, opacity, shortcut and layout preferences and shows the
    // windows that were open at the last quit.
    void showStartWindows();

    const ShellHooks& hooks() const { return _hooks; }
    const std::function<void()>& showMIDISettings() const { return _showMIDISettings; }
    const std::function<void()>& showMIDIMessages() const { return _showMIDIMessages; }

    // --- Windows ---
    HUDWindowHorizontal* mainWindow() const { return _mainWindow.get(); }
    HUDWindowHorizontal* controlWindow() const { return _controlWindow.get(); }
    HUDWindowHorizontal* mediaWindow() const { return _mediaWindow.get(); }
    HUDWindowHorizontal* fxSequencerWindow() const { return _fxSequencerWindow.get(); }
    HUDWindowHorizontal* mixerFXWindow() const { return _mixerFXWindow.get(); }
    HUDWindowHorizontal* samplerWindow() const { return _samplerWindow.get(); }
    HUDWindowHorizontal* presetWindow() const { return _presetWindow.get(); }
    QWidget* parametersPanel(int panel) const;
    QWidget* infoWindow() const { return _infoWindow.get(); }
    QWidget* messagesWindow() const { return _messagesWindow.get(); }
    MessagesWindowController* messages() const { return _messages.get(); }
    QWidget* overlaysWindow() const { return _overlaysWindow; }
    OutputWindow* outputWindow() const { return _outputWindow; }
    QWidget* panelWindow(Panel panel) const;
    shell::WindowManager& windowManager() const { return *_windowManager; }
    shell::ShellMenus& menus() const { return *_menus; }
    NSCustomButton* panelButton(Panel panel) const { return _panelButtons[panel]; }
    NSCustomButton* outputWindowButton() const { return _toggleOutputWindow; }
    NSCustomButton* previewPanelButton() const { return _togglePreviewWindowButton; }
    // The toggles of layout 1's separate preview windows: deck A, deck B, output.
    NSCustomButton* previewWindowButton(int channel) const { return _multiWindowButtons[channel]; }
    NSCustomButton* midiMappingButton() const { return _toggleMIDIMappingButton; }
    NSCustomPopUpButton* externalControlSelector() const { return _externalControlSelector; }
    RoundedTabs* deckTabs(int deck) const { return _tabs[deck]; }
    RoundedTabs* presetTabs() const { return _presetTab; }
    // The previews the frame loop draws now: deck A, deck B, output (layout-dependent).
    std::array<PreviewView*, 3> previews() const;
    // The main window's own previews, whatever the layout: deck A, deck B, output.
    std::array<PreviewView*, 3> mainPreviews() const { return {_viewA, _viewB, _outputPreviewView}; }

    // --- Window operations ---
    // Full screen: a hide-mouse view over the output window hides the cursor over the picture;
    // windowed: it goes, and the cursor shows again.
    void setupOutputContentView(bool fullScreen);
    HideMouseView* hideMouseView() const { return _hideMouseView; }
    // The program became active: the overlays window comes forward under the principal window.
    void applicationWillBecomeActive();
    // Moves `window` under `reference` (2 points, left edges equal); nothing when either is null.
    void placeWindowBelow(QWidget* window, QWidget* reference, bool matchWidth);
    // Centres the window when its frame meets no screen's visible area.
    static void checkThatWindowIsOnScreen(QWidget* window);
    // The resize rule of the windows the shell answers for.
    QSize windowWillResize(QWidget* window, const QSize& proposed) const;
    void saveWindowFrames();
    // The visibility preferences that quit stores (parameter panels, info window).
    void storeVisibilityDefaults();

    // --- Actions ---
    void showHidePanel(Panel panel);  // the Window menu: flips the preference
    void setPanelVisible(Panel panel, bool visible);
    bool panelVisible(Panel panel) const;
    void showHideMainWindow();
    // The close widget of a window: panels store NO in their display preference.
    void hideThisWindow(QWidget* window);
    void showHideOutputWindow();
    void showHideInfoWindow();
    void showHideParameters(int panel);
    void onMessages();
    void onMIDIMappingButton(bool on);
    void captureTransitionImage();
    // The folder still captures go to (created when missing).
    static std::string capturesFolder();
    void onOpacity();
    void onDisableShortcuts();
    void onWindowLayoutMode();
    void onPreviewConstraints();
    void toggleFloatingWindows(bool flip);
    void openWebPage(const std::string& address);
    // Adds a line to the messages window and brings it forward.
    void addMessage(const std::string& message, bool show);
    // A problem already in the log: added to the messages window (not brought forward).
    void addLoggedMessage(const std::string& message);

    // --- The main-thread poll ---
    // Controls 101-112 changed by MIDI or a preset move their panels; the info window.
    void pollTick();
    // What the info window shows (only while it is visible); a negative rate is left as shown.
    void updateInfo(double frameRate, double refreshRate, QSize output, QSize pipeline, QSize previewSize);
    // The media warning button of the main window.
    // The video memory found at launch ("N/A" or "<n> MB").
    void setVideoMemoryText(const std::string& text);
    // One deck's (0 A, 1 B) buffer counters and media size, while the info window shows.
    void updateDeckInfo(int deck, int buffered, int forward, int backward, QSize mediaSize);
    void setMediaWarningVisible(bool visible);
    // The DJ-software connection light beside the DJ software pop-up: its level and tooltip.
    void setConnectionState(double level, const std::string& description);
    NSCustomIndicator* connectionIndicator() const { return _connectionIndicator; }
    NSCustomButton* mediaWarningButton() const { return _mediaWarningButton; }
    // Fits a parameter panel to its view's size (width fixed, height within the screen).
    void updateSettingsPanel(int panel);

private:
    void createMainWindow();
    void createControlBox();
    void createControlWindow();
    void createMediaWindow();
    void createParameterPanels();
    void createFixedWindows();
    void createPresetWindow(std::optional<QSize> effectView);
    void createInfoAndMessages();
    void placeStartWindows();
    void restoreFrame(QWidget* window, const std::string& name, std::optional<QSize> fixedSize);
    void keepInStackOnScreen();
    void placeFirstFrame(QWidget* window);
    void layoutButtonBox();
    void onPreferenceChanged(const std::string& key);
    void applyPanelVisibility(Panel panel);
    void syncControl(ControlEnum control, const std::string& key);

    platform::UserDefaults& _defaults;
    ShellHooks _hooks;
    int _observer = -1;
    ControlManager* _controlManager = nullptr;

    std::unique_ptr<HUDWindowHorizontal> _mainWindow;
    std::unique_ptr<HUDWindowHorizontal> _controlWindow;
    std::unique_ptr<HUDWindowHorizontal> _mediaWindow;
    std::unique_ptr<HUDWindowHorizontal> _fxSequencerWindow;
    std::unique_ptr<HUDWindowHorizontal> _mixerFXWindow;
    std::unique_ptr<HUDWindowHorizontal> _samplerWindow;
    std::unique_ptr<HUDWindowHorizontal> _presetWindow;
    std::array<std::unique_ptr<QWidget>, 3> _parametersPanels;
    std::array<QScrollArea*, 3> _parametersScroll{};
    std::unique_ptr<QWidget> _infoWindow;
    std::unique_ptr<shell::InfoFields> _info;
    std::unique_ptr<QWidget> _messagesWindow;
    std::unique_ptr<MessagesWindowController> _messages;
    std::unique_ptr<shell::WindowManager> _windowManager;
    std::unique_ptr<shell::ShellMenus> _menus;
    QPointer<QWidget> _overlaysWindow;
    // The windows given a first frame this launch, which later ones keep clear of.
    std::vector<QPointer<QWidget>> _firstPlaced;
    bool _infoNeedsFirstFrame = false;
    OutputWindow* _outputWindow = nullptr;
    QPointer<HideMouseView> _hideMouseView;
    std::unique_ptr<QObject> _windowEvents;  // closes of the main and media windows, drops

    PreviewView* _viewA = nullptr;
    PreviewView* _viewB = nullptr;
    PreviewView* _outputPreviewView = nullptr;
    QWidget* _controlBox = nullptr;
    QWidget* _windowsBox = nullptr;
    std::array<NSCustomButton*, kNumPanels> _panelButtons{};
    NSCustomButton* _toggleOutputWindow = nullptr;
    NSCustomButton* _togglePreviewWindowButton = nullptr;
    std::array<NSCustomButton*, 3> _multiWindowButtons{};
    NSCustomButton* _toggleMIDIMappingButton = nullptr;
    NSCustomButton* _toggleFullscreenButton = nullptr;
    NSCustomButton* _mediaWarningButton = nullptr;
    NSCustomPopUpButton* _externalControlSelector = nullptr;
    NSCustomIndicator* _connectionIndicator = nullptr;
    std::array<RoundedBox*, 3> _controlBoxes{};
    std::array<RoundedTabs*, 3> _tabs{};
    RoundedBox* _presetBox = nullptr;
    RoundedTabs* _presetTab = nullptr;
    std::array<double, 13> _lastControlUpdate{};

    std::function<bool(const std::string&)> _openFile;
    std::function<void()> _showMIDISettings;
    std::function<void()> _showMIDIMessages;
    std::function<void()> _showAdvancedOutput;
};

}  // namespace prasket
