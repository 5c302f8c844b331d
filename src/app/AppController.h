// The application delegate: registers the preferences, refuses a second copy, creates the
// program's objects at launch in a fixed order (log banner, display lock, host report, the GL
// context tree, the display link, the timers, the output window), runs the display-link
// callback, and at quit stops the display link first, then saves, then releases.
//
// Threads: everything here runs on the main thread except renderGL, which the display-link
// thread calls once per refresh while it holds the display lock. The display lock is the
// outermost lock of the program: the main thread takes it (stopDisplayLink) to keep the frame
// loop out while it changes what the frame loop uses; the display-link thread only tries it.
#pragma once

#include <QObject>
#include <QImage>
#include <QRect>
#include <QTimer>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/DisplayLinkCallback.h"
#include "control/ControlDefinition.h"
#include "platform/DisplayLink.h"
#include "platform/DisplayLock.h"
#include "platform/RootGLContext.h"

class QMessageBox;
class QScreen;

namespace prasket {

class AdvancedOutputServices;
class AppSettingsFiles;
class AutoFadeController;
class ContourManager;
class ControlInputServices;
class ControlManager;
class DJLinkController;
class Deck;
class DeckManager;
class EffectsServices;
class ExportWindow;
class FXAutomationServices;
class FXAutomationPanels;
class InterfaceServices;
class MediaPanels;
class RecordingFrameAdapter;
class RecordingWindows;
class SettingsAutosave;
class RecordingManager;
class SamplerServices;
class PresetServices;
class LoadedPluginClasses;
class PluginLoader;
class QCPluginGroup;
class OutputPluginHost;
class OutputPluginAdapter;
class PluginOrderList;
class PreferencesWindowServices;
class OverlayServices;
class PIPVideoInput;
class FrameLoop;
class MIDIConnection;
class MixerPanels;
class OpenGLRenderer;
class OutputWindow;
class SplashWindow;
class ShellWindows;
class ShellPreviewHost;

class AppController : public QObject {
public:
    // Registers the preference defaults; runs once before any instance exists.
    static void initialize();

    AppController();
    ~AppController() override;

    // Creates the windows that launch uses (the output window and the splash).
    void awakeFromNib();
    // False when another copy of Prasket runs (said on stderr): the application must then end
    // without the shutdown sequence, which would write to the running copy's files. Reports an
    // unusable settings folder (stderr and an alert) before anything is written there.
    bool applicationWillFinishLaunching();
    // The launch sequence. False when a fatal failure ends the program.
    bool applicationDidFinishLaunching();
    // The quit confirmation: true to terminate now. During an export it asks whether to stop
    // the export and quit; agreed, the export stops as its Cancel stops it.
    bool applicationShouldTerminate();
    // A termination signal: a running export stops (its partial movie removed) and the Export
    // window closes, without a question; the event loops end after this.
    void stopForTermination();
    // The shutdown sequence. A stopped recording whose disk does not take its last data is waited
    // for at its end, after everything else is saved, with a window that says what it waits for.
    void applicationWillTerminate();
    bool isOneInstanceOfApplication() const;

    // The display lock (main thread: stop/start; display-link thread: try/unlock).
    bool tryLockDisplay();
    void unlockDisplay();
    bool stopDisplayLink();
    void startDisplayLink();

    // Output screens and full screen (main thread).
    std::vector<std::string> updateScreenSelector();
    void setSelectedOutputScreen(int index) { _outputSelectorIndex = index; }
    void doFullscreen();
    void exitFullscreen();
    void outputChangeScreen();
    void changeInScreens();
    bool isFullScreen() const { return _bfullscreen; }
    // Frames stopped for a window change, to resume when the output surface is usable.
    bool displayLinkResumePending() const { return _resumePending; }
    bool autofadeLinked() const { return _linkAutofade; }
    static constexpr const char* kOutputFrameName = "Output";

    // The main-thread timers.
    void pollingTimerFunction();
    void pollLoadTimer();

    // "Export a Recording...": the Export window over a chosen recording, with the live output
    // suspended until it closes (or a quit ends it).
    void exportARecording();
    bool isExportWindowOpen() const { return _exportWindow != nullptr; }

    // For the info window and tests.
    const DisplayLinkCallback* displayLinkCallback() const { return _displayLinkCallback.get(); }
    platform::DisplayLink* displayLink() const { return _displayLink.get(); }
    OutputWindow* outputWindow() const { return _outputWindow.get(); }
    RecordingWindows* recordingWindows() const { return _recordingWindows.get(); }
    int videoCardCacheMBSize() const { return _videoCardCacheMBSize; }
    uint64_t framesRendered() const;
    DeckManager* deckManager() const { return _deckManager.get(); }
    OpenGLRenderer* renderer() const { return _openGLRenderer.get(); }
    FrameLoop* frameLoop() const { return _frameLoop.get(); }
    OverlayServices* overlays() const { return _overlays.get(); }
    AppSettingsFiles* settingsFiles() const { return _settingsFiles.get(); }
    ControlInputServices* controlInput() const { return _controlInput.get(); }
    MediaPanels* mediaPanels() const { return _mediaPanels.get(); }
    MixerPanels* mixerPanels() const { return _mixerPanels.get(); }
    SamplerServices* sampler() const { return _sampler.get(); }
    ShellWindows* shellWindows() const { return _shell.get(); }
    PreferencesWindowServices* preferencesWindow() const { return _preferencesWindow.get(); }
    EffectsServices* effects() const { return _effects.get(); }
    AdvancedOutputServices* advancedOutput() const { return _advancedOutput.get(); }
    // Installs a dropped or opened plug-in bundle into the user's plug-in folder, with its alerts;
    // true when it was installed.
    bool openFile(const std::string& path);

private:
    // At the end of the quit: waits until the stopped recordings' files are written.
    void waitForRecordingsWritten();
    void reportUnusableSettingsFolder();
    void removeStaleTemporaries();
    void logBanner();
    void logHostReport();
    void installAlertPresenter();
    bool createGLContextTree();
    bool createDisplayLink();
    void startTimers();
    // Saves the settings files a few seconds after the performer's input or MIDI changed them.
    void createSettingsAutosave();
    void noteMIDIForAutosave();
    void createControlTable();
    void loadControlMappings();
    void saveControlMappings();
    void createRenderer();
    void createDecks();
    void createMixerModel();
    // The DJ-software link and its song-load follower.
    void createDJLink();
    // Finds the effect and transition plug-in bundles; their titles follow the built-in ones.
    void loadPlugins();
    // The effect slots, the transition choice and their preset files.
    void createEffects();
    // The effect and transition menus from the user's order lists.
    void applyOrderLists();
    // The output plug-in's slots, switched by the share settings; the bundle loads at the first frame.
    void createOutputPlugin();
    // Hands the frame loop what it renders with and the preferences it follows.
    void createPresets();
    void connectFrameLoop();
    void createMediaPanels();
    // The mixer panels, handed to the control window (AppControllerMixer.cpp).
    void createMixerPanels();
    void applyFramePreferences();
    void updateOutputBounds();
    // Runs `work` on the main thread with the root context current (display link stopped or
    // display lock held by the caller).
    void withMainThreadContext(const std::function<void()>& work);
    void resetRendererForNewContext();
    // The decks' eject and complete-load actions: the hand-over of their sources to the renderer.
    void beginLoadingMediaSource(Deck* deck);
    void takeMediaSource(Deck* deck);
    void renderGL(const platform::DisplayLinkTimeStamp& output, const platform::DisplayLinkTimeStamp& now,
                  double secondsNow);
    // Every window change that can re-create the output's native surface runs between these two:
    // the first stops the display link (joining its thread) and detaches the drawable, answering
    // whether frames were running; the second binds the link to `screen` and, when they were,
    // starts it again once the surface is shown with a non-zero size (at once or from a timer).
    bool holdDisplayLinkForWindowChange();
    void resumeDisplayLink(QScreen* screen, bool wanted);
    void resumeWhenSurfaceUsable();
    bool outputSurfaceUsable() const;
    // The swap interval of the output surface from useSwapInterval1.
    void applySwapInterval();
    // The output window's frame: saved at quit (the shell restores it at wake-up).
    void saveOutputWindowFrame();
    // The start-up windows, menus and window manager (AppControllerShell.cpp).
    void createShellWindows();
    void connectShell();
    void shellPollTick();
    void releaseShell();
    // The preferences window and the handlers that apply its changes (PreferencesWindowServices.cpp).
    void createPreferencesWindow();
    // The previews now shown get their contexts, and the renderer draws into them.
    void handOverPreviewContexts();
    // A still of the last output picture at `size`, read with the display lock held.
    QImage captureOutputImage(QSize size);

    std::unique_ptr<OutputWindow> _outputWindow;
    std::unique_ptr<SplashWindow> _splashWindow;
    std::unique_ptr<QMessageBox> _settingsFolderAlert;  // shown without stopping the frames
    std::unique_ptr<platform::DisplayLock> _displayLinkLock;
    std::shared_ptr<platform::RootGLContext> _glContext;
    std::unique_ptr<OpenGLRenderer> _openGLRenderer;
    std::shared_ptr<Deck> _decks[2];
    std::unique_ptr<DeckManager> _deckManager;
    std::unique_ptr<AutoFadeController> _autoFadeController;
    std::unique_ptr<ContourManager> _contourManager;
    // The plug-in class names of this launch: a launch after another in the same process (tests)
    // loads the same bundles again.
    std::unique_ptr<LoadedPluginClasses> _pluginClasses;
    std::unique_ptr<PluginLoader> _pluginLoader;
    std::unique_ptr<EffectsServices> _effects;
    std::unique_ptr<FXAutomationServices> _fxAutomation;
    std::unique_ptr<FXAutomationPanels> _fxAutomationPanels;
    std::unique_ptr<RecordingManager> _recordingManager;
    std::unique_ptr<RecordingFrameAdapter> _recordingFrameAdapter;
    std::unique_ptr<RecordingWindows> _recordingWindows;
    std::unique_ptr<SamplerServices> _sampler;
    std::unique_ptr<PresetServices> _presets;
    std::unique_ptr<PluginOrderList> _effectList;
    std::unique_ptr<PluginOrderList> _transitionList;
    std::unique_ptr<OutputPluginHost> _outputPluginHost;
    std::unique_ptr<OutputPluginAdapter> _outputPluginAdapter;
    int _shareStateObserver = -1;
    std::unique_ptr<OverlayServices> _overlays;
    std::shared_ptr<PIPVideoInput> _pipVideoInput;
    std::unique_ptr<DisplayLinkCallback> _displayLinkCallback;
    std::unique_ptr<platform::DisplayLink> _displayLink;
    std::unique_ptr<std::mutex> _variableLock;
    std::unique_ptr<ControlManager> _controlManager;
    // The media bank, the link library and the mapping-set operations.
    std::unique_ptr<AppSettingsFiles> _settingsFiles;
    std::unique_ptr<MIDIConnection> _midiConnection;
    std::unique_ptr<ControlInputServices> _controlInput;  // MIDI learn, the MIDI window, hot keys
    std::unique_ptr<FrameLoop> _frameLoop;
    std::unique_ptr<DJLinkController> _djLink;
    std::unique_ptr<InterfaceServices> _interface;
    std::unique_ptr<MediaPanels> _mediaPanels;  // the media bank view and the composition parameter panels
    std::unique_ptr<MixerPanels> _mixerPanels;
    std::unique_ptr<ShellWindows> _shell;
    std::shared_ptr<const QCPluginGroup> _transitionCompositions;  // the compositions used as transitions
    std::unique_ptr<AdvancedOutputServices> _advancedOutput;       // projection mapping of the output
    std::unique_ptr<ShellPreviewHost> _previewHost;
    std::unique_ptr<PreferencesWindowServices> _preferencesWindow;
    unsigned _lowMemoryCounter = 0;
    bool _lowMemoryWarned = false;
    bool _problemsTold = false;  // a reported problem reached the messages window
    unsigned _videoApplicationCounter = 0;
    bool _videoApplicationWarned = false;
    bool _linkAutofade = false;
    QTimer* _pollingTimer = nullptr;
    QTimer* _externalLoadTimer = nullptr;
    QTimer* _resumeTimer = nullptr;
    bool _resumePending = false;  // the display link restarts when the surface is usable

    int _videoCardCacheMBSize = 40;
    std::string _videoMemoryField = "N/A";
    uint64_t _totalMemory = 0;
    uint64_t _freeMemory = 0;
    double _startTime = -1.0;
    bool _bfullscreen = false;
    QRect outputWindowWindowedFrame;
    int _outputSelectorIndex = -1;
    bool _terminated = false;
    ExportWindow* _exportWindow = nullptr;  // while exportARecording runs
    bool _quitDuringExport = false;         // the export window closes, then the program quits
    std::unique_ptr<SettingsAutosave> _settingsAutosave;
    double _lastMIDIReceived = 0.0;
};

}  // namespace prasket
