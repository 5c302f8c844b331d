/*
 * Builds the floating preview and controls windows in the constructor, takes the main window from
 * outside, and shows one arrangement or the other according to _layoutMode. Resize events reach
 * the layout code through eventFilter, while proposed sizes pass through windowWillResize. The
 * stored preferences, not the widgets, are the record of which floating windows should be visible:
 * setLayoutMode reads them to show windows, and toggle buttons are refreshed from them, so a
 * preference has to be written before its button is updated. Geometry passes in setLayoutMode and
 * updatePreviewViews run between stopDisplayLink and startDisplayLink, which nest by a depth
 * count.
 */
#include "shell/WindowManager.h"

#include <QEvent>

#include "platform/WindowLevel.h"
#include "platform/UserDefaults.h"
#include "shell/ShellFrames.h"
#include "ui/NSCustomButton.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"

namespace prasket::shell {

namespace {

// Indexed by Channel, so the order must stay A, B, O like the enum and the window, preview and
// toggle arrays.
const char* const kPreviewKeys[3] = {"displayPreviewA", "displayPreviewB", "displayPreviewO"};
constexpr const char* kControlsKey = "displayMultiWindowControls";

QRect previewFrameForWindow(const QWidget* window)
{
    // Gives what the formula below yields for a window of size 0 by 0.
    if (!window) return QRect(kTitleStrip, 0, -kTitleStrip, 0);
    return QRect(kTitleStrip, 0, window->width() - kTitleStrip, window->height());
}

}  // namespace

WindowManager::WindowManager(platform::UserDefaults& defaults) : _defaults(defaults)
{
    setupMultiWindow();
}

WindowManager::~WindowManager() = default;

// The window is returned to the caller and stored in _multiWindows only afterwards, while its
// preview is recorded in _multiPreviews here. The restored flag tells setupMultiWindow whether a
// saved frame was applied or a default position is still needed.
std::unique_ptr<HUDWindowHorizontal> WindowManager::makePreviewWindow(Channel channel, const char* title,
                                                                      const char* frameName, bool& restored)
{
    auto window = std::make_unique<HUDWindowHorizontal>(QRect(0, 0, 240, 135), true);
    window->setHasDoubleTitleBar(false);
    window->setHasSquareRight(true);
    window->setTitle(title);
    window->setWindowTitle(title);
    window->setMinimumSize(146, 72);
    // Until the caller stores the window in _multiWindows, handlesWindow does not know it and
    // windowWillResize returns the proposed size unchanged. The handler captures this, so the
    // window must not outlive the manager.
    window->setWillResizeHandler([this, w = window.get()](QSize size) { return windowWillResize(w, size); });
    auto* preview = new PreviewView(window->contentView());
    preview->setIgnoresCorner(true);
    _multiPreviews[channel] = preview;
    preview->setGeometry(previewFrameForWindow(window.get()));
    window->setAutohideTitlebar(true);
    window->installEventFilter(this);
    restored = restoreWindowFrame(*window, _defaults, frameName);
    return window;
}

// The output window is made first because the default places of the others are measured from it.
// With output at x 500 and all widths 240, A starts at 500 - 244 = 256 and ends at 495, and B
// starts at 739 + 1 + 4 = 744, which leaves a gap of 4 pixels on either side.
void WindowManager::setupMultiWindow()
{
    bool restored = false;
    _multiWindows[O] = makePreviewWindow(O, "Output", "MultiWindowO", restored);
    if (!restored) centreWindow(*_multiWindows[O]);
    // Read after restoring or centring, so that A and B line up with where the output window
    // really ended up.
    const QRect o = _multiWindows[O]->geometry();
    _multiWindows[A] = makePreviewWindow(A, "A", "MultiWindowA", restored);
    if (!restored)
        setWindowFrame(*_multiWindows[A], QRect(o.x() - (_multiWindows[A]->width() + 4), o.y(),
                                                _multiWindows[A]->width(), _multiWindows[A]->height()));
    _multiWindows[B] = makePreviewWindow(B, "B", "MultiWindowB", restored);
    // QRect::right() is x + width - 1, hence the extra 1 before the gap of 4.
    if (!restored)
        setWindowFrame(*_multiWindows[B],
                       QRect(o.right() + 1 + 4, o.y(), _multiWindows[B]->width(), _multiWindows[B]->height()));

    _multiWindowControls = std::make_unique<HUDWindowHorizontal>(QRect(0, 0, 128, 140), false);
    _multiWindowControls->setTitle("Prasket");
    _multiWindowControls->setWindowTitle("Prasket");
    _multiWindowControls->addPinWidget();
    _multiWindowControls->setFixedSize(128, 140);
    _multiWindowControls->installEventFilter(this);
    if (!restoreWindowFrame(*_multiWindowControls, _defaults, "MultiWindowControls", QSize(128, 140))) {
        const QRect b = _multiWindows[B]->geometry();
        setWindowFrame(*_multiWindowControls, QRect(b.right() + 1 + 4, b.y(), 128, 140));
    }
}

void WindowManager::setDisplayLinkHooks(std::function<bool()> stop, std::function<void()> start)
{
    _stop = std::move(stop);
    _start = std::move(start);
}

// Moves the event filter from the old main window to the new one. The old window must still exist
// at this call, because it is held by a plain pointer; null is accepted and leaves the manager
// without a main window.
void WindowManager::setSingleWindow(HUDWindowHorizontal* window)
{
    if (_singleWindow) _singleWindow->removeEventFilter(this);
    _singleWindow = window;
    for (auto& multi : _multiWindows)
        multi->setEventWindow(window);
    _multiWindowControls->setEventWindow(window);
    if (_singleWindow) _singleWindow->installEventFilter(this);
}

void WindowManager::setSinglePreviews(PreviewView* a, PreviewView* b, PreviewView* o)
{
    _singlePreviews = {a, b, o};
}

void WindowManager::setMultiWindowToggles(NSCustomButton* a, NSCustomButton* b, NSCustomButton* o)
{
    _toggles = {a, b, o};
}

QWidget* WindowManager::principalWindow() const
{
    if (_layoutMode == 0) return _singleWindow;
    if (_layoutMode == 1) return _multiWindowControls.get();
    return nullptr;
}

// Every mode other than 0 yields the floating previews, although principalWindow has a window only
// for modes 0 and 1.
PreviewView* WindowManager::preview(Channel channel) const
{
    return _layoutMode == 0 ? _singlePreviews[channel] : _multiPreviews[channel];
}

// The display lock is not re-entrant, and showing or resizing a window inside a layout change
// sends the resize events that lay the previews out again: only the outermost pair locks.
bool WindowManager::stopDisplayLink()
{
    if (_lockDepth > 0) {
        ++_lockDepth;
        return true;
    }
    // An unset hook counts as success. When the hook refuses, the depth stays 0, so the caller
    // skips its changes and a later call asks the hook again.
    if (_stop && !_stop()) return false;
    _lockDepth = 1;
    return true;
}

void WindowManager::startDisplayLink()
{
    // The zero test comes first so that an unmatched call cannot drive the depth to -1. From depth
    // 2 the count falls to 1 and nothing starts; from 1 it falls to 0 and the start hook runs.
    if (_lockDepth == 0 || --_lockDepth > 0) return;
    if (_start) _start();
}

// Leaves the preferences alone, so setLayoutMode can later bring back the same floating windows.
// Modes other than 0 and 1 hide nothing.
void WindowManager::hideLayout(unsigned mode)
{
    if (mode == 1) {
        for (auto& multi : _multiWindows)
            multi->hide();
        _multiWindowControls->hide();
        for (NSCustomButton* toggle : _toggles)
            if (toggle) toggle->hide();
    } else if (mode == 0) {
        if (_singleWindow) _singleWindow->hide();
    }
}

// The manager starts in mode 0, so a first call with mode 0 does nothing unless forceUpdate is
// set.
void WindowManager::setLayoutMode(unsigned mode, bool forceUpdate)
{
    if (mode == _layoutMode && !forceUpdate) return;
    // Stored before any window changes, because the resize events these changes send come back
    // through eventFilter and must lay out the previews of the new mode.
    _layoutMode = mode;
    if (stopDisplayLink()) {
        if (mode == 0) {
            hideLayout(1);
            if (_controlBox && _singleWindow) {
                _controlBox->setParent(_singleWindow->contentView());
                _controlBox->setGeometry(_singleWindow->width() - kTitleStrip - _controlBox->width(), 0,
                                         _controlBox->width(), _singleWindow->height());
                // Qt hides a widget when setParent is called on it, so it has to be shown again
                // explicitly.
                _controlBox->show();
            }
            if (_singleWindow) {
                _singleWindow->show();
                _singleWindow->raise();
            }
        } else if (mode == 1) {
            hideLayout(0);
            // Skipped when the box already sits in the controls window, as on a forced update of
            // the same mode.
            if (_controlBox && _controlBox->parent() != _multiWindowControls->contentView()) {
                _controlBox->setParent(_multiWindowControls->contentView());
                _controlBox->setGeometry(kTitleStrip, 0, _multiWindowControls->width() - 2 * kTitleStrip,
                                         _multiWindowControls->height());
                _controlBox->show();
            }
            // Visibility comes from the preferences, so a window the user had closed stays hidden
            // on return to this layout.
            for (int channel = 0; channel < 3; ++channel)
                _multiWindows[channel]->setVisible(_defaults.boolForKey(kPreviewKeys[channel]));
            _multiWindowControls->setVisible(_defaults.boolForKey(kControlsKey));
            for (int channel = 0; channel < 3; ++channel)
                if (_toggles[channel]) {
                    _toggles[channel]->show();
                    updateButtonForWindow(_toggles[channel], _multiWindows[channel].get());
                }
        }
        startDisplayLink();
    }
    if (_previewsChanged) _previewsChanged();
    // Constraints go first because they may resize a window, and the pass after them computes
    // preview frames from the final sizes.
    updatePreviewConstraints();
    updatePreviewViews();
}

void WindowManager::updateMultiPreview(Channel channel)
{
    if (PreviewView* preview = _multiPreviews[channel])
        preview->setGeometry(previewFrameForWindow(_multiWindows[channel].get()));
}

void WindowManager::updatePreviewViews()
{
    if (stopDisplayLink()) {
        if (_layoutMode == 1) {
            for (Channel channel : {A, B, O})
                updateMultiPreview(channel);
        } else if (_layoutMode == 0 && _singleWindow && _singlePreviews[A]) {
            // The frames come in screen order, deck A, output, deck B, which differs from the
            // Channel order: frames[1] belongs to O and frames[2] to B.
            const auto frames = mainPreviewFrames(_singleWindow->width(), _singleWindow->height());
            // Deck A's geometry stands for all three: if it already matches, the other two are not
            // touched.
            if (_singlePreviews[A]->geometry() != frames[0]) {
                _singlePreviews[A]->setGeometry(frames[0]);
                if (_singlePreviews[O]) _singlePreviews[O]->setGeometry(frames[1]);
                if (_singlePreviews[B]) _singlePreviews[B]->setGeometry(frames[2]);
            }
        }
        startDisplayLink();
    }
    const QWidget* principal = principalWindow();
    // Without a principal window the button box is placed for a height of 0.
    updateWindowsBoxWithMainWindowFrameSize(principal ? principal->height() : 0);
}

void WindowManager::updateWindowsBoxWithMainWindowFrameSize(int height)
{
    if (!_buttonBox) return;
    const ButtonBoxPlacement placement = buttonBoxPlacement(height);
    // Only a change of height counts. This keeps the owner from laying out its buttons again on
    // each pass, such as when the main window only gets wider.
    if (_buttonBox->height() == placement.height) return;
    _buttonBox->setGeometry(_buttonBox->x(), placement.top, _buttonBox->width(), placement.height);
    if (_buttonBoxChanged) _buttonBoxChanged();
}

void WindowManager::setTitle(const QString& title)
{
    if (_singleWindow) _singleWindow->setTitle(title);
    // The three preview windows keep their own fixed titles.
    _multiWindowControls->setTitle(title);
}

void WindowManager::setAlpha(double alpha)
{
    // Applied to the windows of both layouts, hidden ones included, so a later switch shows them
    // with the same opacity.
    if (_singleWindow) _singleWindow->setWindowOpacity(alpha);
    for (auto& multi : _multiWindows)
        multi->setWindowOpacity(alpha);
    _multiWindowControls->setWindowOpacity(alpha);
}

void WindowManager::setFloating(bool floating)
{
    std::vector<QWidget*> windows{_singleWindow, _multiWindowControls.get()};
    for (auto& multi : _multiWindows)
        windows.push_back(multi.get());
    for (QWidget* window : windows)
        if (window) platform::setWindowAboveOthers(*window, floating);
}

void WindowManager::togglePrincipalVisibility()
{
    QWidget* principal = principalWindow();
    if (!principal) return;
    const bool visible = !principal->isVisible();
    principal->setVisible(visible);
    if (visible) principal->raise();
    // Only the controls window has a visibility preference; storing it lets setLayoutMode restore
    // the same state. The main window's visibility is not stored.
    if (_layoutMode == 1) _defaults.setBool(visible, kControlsKey);
}

// Runs each window's present size through windowWillResize, which reads the preference afresh, so
// a changed constraint takes effect without the user dragging an edge. The top left position is
// kept, and a size that already fits causes no resize.
void WindowManager::updatePreviewConstraints()
{
    auto reapply = [this](HUDWindowHorizontal* window) {
        if (!window) return;
        const QSize size = windowWillResize(window, window->size());
        if (size != window->size()) window->setFrame(QRect(window->pos(), size));
    };
    if (_layoutMode == 1) {
        for (auto& multi : _multiWindows)
            reapply(multi.get());
    } else if (_layoutMode == 0) {
        reapply(_singleWindow);
    }
}

void WindowManager::hideThisWindow(QWidget* window)
{
    const std::string key = preferenceKeyForWindow(window);
    // A key that is not empty also proves the window is not null, since preferenceKeyForWindow
    // matches only existing preview windows.
    if (!key.empty()) {
        window->hide();
        // Must precede updateButtonForWindow, which takes the button's state from this preference.
        _defaults.setBool(false, key);
        for (int channel = 0; channel < 3; ++channel)
            if (window == _multiWindows[channel].get()) updateButtonForWindow(_toggles[channel], window);
    } else if (window && window == _multiWindowControls.get()) {
        window->hide();
        _defaults.setBool(false, kControlsKey);
    }
}

void WindowManager::showThisWindow(QWidget* window)
{
    const std::string key = preferenceKeyForWindow(window);
    if (!key.empty()) {
        window->show();
        _defaults.setBool(true, key);
        for (int channel = 0; channel < 3; ++channel)
            if (window == _multiWindows[channel].get()) updateButtonForWindow(_toggles[channel], window);
    } else if (window && window == _multiWindowControls.get()) {
        window->show();
        _defaults.setBool(true, kControlsKey);
    }
}

bool WindowManager::togglePreference(const std::string& key)
{
    // A preference that reads false becomes true and the reverse; the new value is returned so
    // toggleWindow can apply it to the window.
    const bool value = !_defaults.boolForKey(key);
    _defaults.setBool(value, key);
    return value;
}

// The empty string means "not a preview window" and is returned for null, the main window and the
// controls window, whose own key callers handle separately.
std::string WindowManager::preferenceKeyForWindow(const QWidget* window) const
{
    for (int channel = 0; channel < 3; ++channel)
        if (window && window == _multiWindows[channel].get()) return kPreviewKeys[channel];
    return {};
}

void WindowManager::setStateOfWindow(QWidget* window, int buttonState)
{
    // Outside layout 1 neither the preference nor the window changes, whereas toggleWindow still
    // flips the preference there.
    if (!window || _layoutMode != 1) return;
    const std::string key = preferenceKeyForWindow(window);
    if (key.empty()) return;
    _defaults.setBool(buttonState == 1, key);
    window->setVisible(buttonState == 1);
}

void WindowManager::toggleWindow(QWidget* window)
{
    const std::string key = preferenceKeyForWindow(window);
    if (key.empty()) return;
    const bool visible = togglePreference(key);
    // In another layout only the preference flips, and the window follows it at the next switch to
    // layout 1.
    if (_layoutMode == 1) window->setVisible(visible);
    for (int channel = 0; channel < 3; ++channel)
        if (window == _multiWindows[channel].get()) updateButtonForWindow(_toggles[channel], window);
}

void WindowManager::updateButtonForWindow(NSCustomButton* button, QWidget* window)
{
    const std::string key = preferenceKeyForWindow(window);
    if (!button || key.empty()) return;
    // Reads the preference rather than isVisible(), so windows hidden for a while by
    // hideAndSaveWindowStates do not turn their buttons off.
    button->setState(_defaults.boolForKey(key) ? 1 : 0);
}

// The controls window is left out on purpose of the resize rules: it yields false, so
// windowWillResize passes its size through.
bool WindowManager::handlesWindow(const QWidget* window) const
{
    if (!window) return false;
    if (window == _singleWindow) return true;
    for (auto& multi : _multiWindows)
        if (window == multi.get()) return true;
    return false;
}

QSize WindowManager::windowWillResize(const QWidget* window, const QSize& proposed) const
{
    const long constraints = _defaults.integerForKey("previewConstraints");
    // Tested before handlesWindow, which also accepts the main window and would apply the preview
    // window rule to it. The null test matters while no main window is set, when null would
    // otherwise match.
    if (window && window == _singleWindow) return constrainedSize(ResizeKind::MainWindow, proposed, constraints);
    if (handlesWindow(window)) return constrainedSize(ResizeKind::PreviewWindow, proposed, constraints);
    return proposed;
}

// Records visibility in fields instead of preferences, so the user's choices survive. Pair each
// call with showAndRestoreWindowStates in the same layout; a second call before that would record
// the already hidden windows as hidden.
void WindowManager::hideAndSaveWindowStates()
{
    if (_layoutMode == 1) {
        for (int channel = 0; channel < 3; ++channel) {
            _multiWindowVisible[channel] = _multiWindows[channel]->isVisible();
            _multiWindows[channel]->hide();
        }
        _multiWindowControlsVisible = _multiWindowControls->isVisible();
        _multiWindowControls->hide();
    } else if (_singleWindow) {
        _singleWindowVisible = _singleWindow->isVisible();
        _singleWindow->hide();
    }
}

void WindowManager::showAndRestoreWindowStates()
{
    if (_layoutMode == 1) {
        for (int channel = 0; channel < 3; ++channel)
            _multiWindows[channel]->setVisible(_multiWindowVisible[channel]);
        _multiWindowControls->setVisible(_multiWindowControlsVisible);
    } else if (_singleWindow) {
        _singleWindow->setVisible(_singleWindowVisible);
    }
}

// Saves the frames of both layouts, whichever is showing.
void WindowManager::saveWindowFrames()
{
    if (_singleWindow) saveWindowFrame(*_singleWindow, _defaults);
    for (auto& multi : _multiWindows)
        saveWindowFrame(*multi, _defaults);
    saveWindowFrame(*_multiWindowControls, _defaults);
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager's close (its close box, a key it binds) is the window's own close widget:
    // the window hides and its preference, toggle button and control go off with it, so that one
    // press of the toggle brings it back. Only the window system's close counts: a close the
    // toolkit makes of every window at a quit is no performer's choice.
    if (event->type() == QEvent::Close && event->spontaneous() && watched != _singleWindow) {
        // The cast holds because the filter is installed only on windows, which are widgets.
        auto* window = static_cast<QWidget*>(watched);
        if (window == _multiWindowControls.get() || !preferenceKeyForWindow(window).empty()) {
            // Ignoring the event refuses the close, and returning true keeps it from the window,
            // so the window is hidden by hideThisWindow and can be shown again.
            event->ignore();
            hideThisWindow(window);
            return true;
        }
    }
    if (event->type() == QEvent::Resize) {
        if (watched == _singleWindow) {
            // In layout 1 the box belongs to the controls window, and a resize of the main window
            // must not move it.
            if (_controlBox && _controlBox->parent() == _singleWindow->contentView())
                _controlBox->setGeometry(_singleWindow->width() - kTitleStrip - _controlBox->width(), 0,
                                         _controlBox->width(), _singleWindow->height());
            updatePreviewViews();
        } else {
            for (Channel channel : {A, B, O})
                if (watched == _multiWindows[channel].get()) updateMultiPreview(channel);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace prasket::shell
