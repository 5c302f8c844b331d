// The arrangement of the preview windows. Layout 0 shows the three previews side by side in
// the main window (deck A, output, deck B) with the box of main controls at its right edge;
// layout 1 shows them in three small floating windows "A", "Output" and "B" beside a fixed
// "Prasket" controls window that holds the control box. The manager lays the previews out when
// a window changes size, keeps each preview's aspect while the user resizes (preference
// `previewConstraints`), keeps the visibility of the layout-1 windows in preferences, and hides
// and restores its windows around an export.
//
// Each preview view has its own GL context; after a layout switch the application hands the
// renderer the contexts of the previews that are now shown (the previewsChanged hook). Every
// change of preview frames happens between the stop and start hooks, which hold the display
// lock, so no frame draws while a preview moves.
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "shell/ShellGeometry.h"

class QWidget;

namespace prasket {

namespace platform {
class UserDefaults;
}
class HUDWindowHorizontal;
class NSCustomButton;
class PreviewView;

namespace shell {

class WindowManager : public QObject {
public:
    enum Channel { A = 0, B = 1, O = 2 };

    explicit WindowManager(platform::UserDefaults& defaults);
    ~WindowManager() override;

    void setDisplayLinkHooks(std::function<bool()> stop, std::function<void()> start);
    void setPreviewsChanged(std::function<void()> changed) { _previewsChanged = std::move(changed); }
    // The main window: its keys also reach the layout-1 windows' owner.
    void setSingleWindow(HUDWindowHorizontal* window);
    void setButtonBox(QWidget* box) { _buttonBox = box; }
    void setControlBox(QWidget* box) { _controlBox = box; }
    void setSinglePreviews(PreviewView* a, PreviewView* b, PreviewView* o);
    void setMultiWindowToggles(NSCustomButton* a, NSCustomButton* b, NSCustomButton* o);
    // Called once a box's height was chosen, so the owner can lay out its buttons.
    void setButtonBoxChanged(std::function<void()> changed) { _buttonBoxChanged = std::move(changed); }

    HUDWindowHorizontal* singleWindow() const { return _singleWindow; }
    HUDWindowHorizontal* multiWindow(Channel channel) const { return _multiWindows[channel].get(); }
    HUDWindowHorizontal* controlsWindow() const { return _multiWindowControls.get(); }
    // The main window in layout 0, the controls window in layout 1, none otherwise.
    QWidget* principalWindow() const;
    PreviewView* preview(Channel channel) const;
    PreviewView* multiPreview(Channel channel) const { return _multiPreviews[channel]; }
    unsigned layoutMode() const { return _layoutMode; }

    void setLayoutMode(unsigned mode, bool forceUpdate);
    void hideLayout(unsigned mode);
    void updatePreviewViews();
    void updateWindowsBoxWithMainWindowFrameSize(int height);
    void setTitle(const QString& title);
    void setAlpha(double alpha);
    void setFloating(bool floating);
    void togglePrincipalVisibility();
    void updatePreviewConstraints();
    // The close widget of a layout-1 window (or the controls window); the window manager's close
    // of one takes the same way.
    void hideThisWindow(QWidget* window);
    void showThisWindow(QWidget* window);
    bool togglePreference(const std::string& key);
    std::string preferenceKeyForWindow(const QWidget* window) const;
    // The toggle button of a layout-1 window was pressed (state 1 on).
    void setStateOfWindow(QWidget* window, int buttonState);
    void toggleWindow(QWidget* window);
    void updateButtonForWindow(NSCustomButton* button, QWidget* window);
    bool handlesWindow(const QWidget* window) const;
    QSize windowWillResize(const QWidget* window, const QSize& proposed) const;
    void hideAndSaveWindowStates();
    void showAndRestoreWindowStates();
    void saveWindowFrames();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupMultiWindow();
    std::unique_ptr<HUDWindowHorizontal> makePreviewWindow(Channel channel, const char* title, const char* frameName,
                                                           bool& restored);
    bool stopDisplayLink();
    void startDisplayLink();
    void updateMultiPreview(Channel channel);

    platform::UserDefaults& _defaults;
    unsigned _layoutMode = 0;
    int _lockDepth = 0;  // nesting of stopDisplayLink within the manager
    bool _singleWindowVisible = false;
    std::array<bool, 3> _multiWindowVisible{};
    bool _multiWindowControlsVisible = false;
    HUDWindowHorizontal* _singleWindow = nullptr;
    std::array<PreviewView*, 3> _singlePreviews{};
    std::array<std::unique_ptr<HUDWindowHorizontal>, 3> _multiWindows;
    std::array<PreviewView*, 3> _multiPreviews{};
    std::unique_ptr<HUDWindowHorizontal> _multiWindowControls;
    QPointer<QWidget> _buttonBox;
    QPointer<QWidget> _controlBox;
    std::array<NSCustomButton*, 3> _toggles{};
    std::function<bool()> _stop;
    std::function<void()> _start;
    std::function<void()> _previewsChanged;
    std::function<void()> _buttonBoxChanged;
};

}  // namespace shell
}  // namespace prasket
