/*
 * Creates the program's top-level windows empty, places them, and later puts the views of the
 * other subsystems into them. The constructor sets the order: the window manager first, then the
 * windows, their frames, the menus, the event filters and last the preference observer; the
 * set...View calls and setOutputWindow work on what it made. A saved frame wins when there is one;
 * otherwise the main stack is laid out top to bottom, and other windows look for free room around
 * it. Resizing runs through windowWillResize, which asks the window manager before it applies the
 * media window's own rule. At quit, saveWindowFrames and storeVisibilityDefaults write the state
 * back to the shared preferences.
 */
#include "shell/ShellWindows.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "panels/overlays/NSOverlaysWindowController.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "shell/ShellFrames.h"
#include "shell/ShellGeometry.h"
#include "shell/ShellInfo.h"
#include "shell/ShellMenus.h"
#include "shell/WindowManager.h"
#include "ui/MessagesWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/OutputWindow.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"
#include "ui/RoundedBox.h"

namespace prasket {

using namespace shell;

namespace {

// The main window: the menu bar over three 4:3 previews of 288 x 216 beside the control box,
// which reads at a glance on a 1280 x 800 screen.
constexpr QSize kMainWindowSize(998, 216 + kMenuBarHeight);
// The control window: the deck A, output and deck B boxes, each with its tab strip.
constexpr int kDeckGroupWidth = 320;
constexpr QSize kDeckBoxSize(300, 224);
// As wide as the main window, so that the two line up when stacked. The height is the deck box's
// 224 plus the 4 points above it, which leaves 4 below.
constexpr QSize kControlWindowSize(998, 232);
// Only the starting size: setParametersView calls updateSettingsPanel once there is a view to fit.
constexpr QSize kParametersPanelSize(204, 332);
// The fixed panels: their views' sizes plus the title strip at the left.
constexpr QSize kFXSequencerView(474, 242);
constexpr QSize kMixerFXView(246, 480);
constexpr QSize kSamplerView(676, 84);
// The preset window's effect view until the preset views arrive.
constexpr QSize kPlaceholderPresetView(300, 220);

// The fixed windows get their size from here, and their views are later placed at x = kTitleStrip
// with the bare view size, so a view exactly fills what is right of the strip. Change both
// together.
QSize withTitleStrip(QSize view)
{
    return QSize(view.width() + kTitleStrip, view.height());
}

// Both arrays are indexed by the panel number: 0 deck A, 1 deck B, 2 overlay composition. The
// frame names are keys in the saved preferences, so renaming one makes the panel lose its stored
// position.
const char* const kParametersTitles[3] = {"Parameters 1", "Parameters 2", "Overlay Parameters"};
const char* const kParametersFrameNames[3] = {"ParametersWindow1", "ParametersWindow2", "ParametersWindowQCOverlay"};

// The height of the media window for its width, so that its sixteen slots keep their shape.
int mediaWindowHeight(int width)
{
    // 95 points of the width are not slot, the rest is shared by sixteen slots and rounded to a
    // whole point. A width of 998 gives 903 / 16 = 56.4, so 56, and a height of 0.75 * 56 + 10 =
    // 52.
    const int slot = static_cast<int>((width - 35 - 60) / 16.0 + 0.5);
    return static_cast<int>(std::lround(0.75 * slot + 10));
}

std::unique_ptr<HUDWindowHorizontal> makeFixedWindow(QSize view, const QString& title)
{
    const QSize size = withTitleStrip(view);
    auto window = std::make_unique<HUDWindowHorizontal>(QRect(QPoint(0, 0), size), false);
    window->setHasDoubleTitleBar(false);
    window->setTitle(title);
    window->setWindowTitle(title);
    // The fixed size includes the title strip. The same size is handed to restoreFrame later, so a
    // saved frame is restored together with this size.
    window->setFixedSize(size);
    return window;
}

// Window events the shell answers: the window manager's close of the main or media window asks
// to quit (their close widgets only hide them), and plug-in bundles dropped on the main window
// are installed.
class WindowEvents : public QObject {
public:
    // Both callbacks may be empty; they are tested before each call.
    WindowEvents(std::function<void()> quit, std::function<bool(const std::string&)> open)
        : _quit(std::move(quit)), _open(std::move(open))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::Close:
                // The close is refused and the event swallowed, so the window stays open while
                // _quit decides. Were the event passed on, the window could be closed although the
                // quit did not go through.
                event->ignore();
                if (_quit) _quit();
                return true;
            case QEvent::DragEnter: {
                auto* drag = static_cast<QDragEnterEvent*>(event);
                // A drag without a bundle is left unaccepted, but still counts as handled, so the
                // window itself does not see it.
                if (!bundles(drag->mimeData()).empty()) drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                // Several bundles can arrive in one drop; each is offered to _open in the order of
                // the list, and the drop is accepted whatever _open returns.
                for (const std::string& path : bundles(drop->mimeData()))
                    if (_open) _open(path);
                drop->acceptProposedAction();
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    // Picks the local paths ending in ".plugin" in any letter case: "Glow.PLUGIN" is taken, while
    // "Glow.zip" or a web address is passed over. Null data gives an empty list.
    static std::vector<std::string> bundles(const QMimeData* data)
    {
        std::vector<std::string> paths;
        if (!data) return paths;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile() && url.toLocalFile().endsWith(".plugin", Qt::CaseInsensitive))
                paths.push_back(url.toLocalFile().toStdString());
        return paths;
    }

    std::function<void()> _quit;
    std::function<bool(const std::string&)> _open;
};

// The picture's GL surface lies over the hide-mouse view, so the pointer's coming and going is
// read on the surface and handed to the view.
class CursorTracker : public QObject {
public:
    // The view is also the parent, so deleting the view deletes the tracker, and Qt then drops it
    // as an event filter. _view therefore cannot outlive its use here.
    explicit CursorTracker(HideMouseView* view) : QObject(view), _view(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Enter) _view->addTrackingRect();
        if (event->type() == QEvent::Leave) _view->removeTrackingRect();
        // The filter sits on both the picture surface and the output window; only a resize of the
        // window, the view's parent, may set the view's size. The parent already has its new size
        // when this event arrives.
        if (event->type() == QEvent::Resize && watched == _view->parent()) {
            _view->setGeometry(_view->parentWidget()->rect());
            _view->addTrackingRect();  // the full-screen frame arrives after the view was made
        }
        // The base class returns false, so the surface and the window still get the events that
        // were only listened to here.
        return QObject::eventFilter(watched, event);
    }

private:
    HideMouseView* _view;
};

}  // namespace

ShellWindows::ShellWindows(platform::UserDefaults& defaults, ShellHooks hooks)
    : _defaults(defaults), _hooks(std::move(hooks))
{
    // Made before any window, because createMainWindow registers the main window and its previews
    // with it, and windowWillResize dereferences it without a test.
    _windowManager = std::make_unique<WindowManager>(_defaults);
    _windowManager->setDisplayLinkHooks(_hooks.stopDisplayLink, _hooks.startDisplayLink);
    _windowManager->setPreviewsChanged(_hooks.previewsChanged);
    createMainWindow();
    createControlBox();
    createControlWindow();
    createMediaWindow();
    createParameterPanels();
    createFixedWindows();
    createPresetWindow(std::nullopt);
    createInfoAndMessages();
    placeStartWindows();
    // The menus are given this object, so they come after the windows they act on. setOutputWindow
    // uses them, which is why it can only be called on a finished object.
    _menus = std::make_unique<ShellMenus>(*this, _defaults);
    // The quit hook is copied now, but _openFile is looked up at each drop, since setOpenFile can
    // only be called after construction. Until then a dropped bundle is simply not opened.
    _windowEvents = std::make_unique<WindowEvents>(
        _hooks.quit, [this](const std::string& path) { return _openFile && _openFile(path); });
    // Only the main window takes drops, although the same filter is installed on the media window
    // for its close event.
    _mainWindow->setAcceptDrops(true);
    for (QWidget* window : {static_cast<QWidget*>(_mainWindow.get()), static_cast<QWidget*>(_mediaWindow.get())})
        window->installEventFilter(_windowEvents.get());
    // The panels move with the main window and send it the keys they do not take.
    for (QWidget* child : {static_cast<QWidget*>(_controlWindow.get()), static_cast<QWidget*>(_mediaWindow.get()),
                           static_cast<QWidget*>(_presetWindow.get()), static_cast<QWidget*>(_samplerWindow.get())})
        _mainWindow->addChildWindow(child);
    // Two of the four child windows, control and media, are given the main window as their event
    // window; the preset and sample windows are only attached.
    _controlWindow->setEventWindow(_mainWindow.get());
    _mediaWindow->setEventWindow(_mainWindow.get());
    // Registered last, so that a preference written during set-up does not reach
    // onPreferenceChanged while windows or menus are still missing.
    _observer = _defaults.addObserver([this](const std::string& key) { onPreferenceChanged(key); });
}

ShellWindows::~ShellWindows()
{
    // The observer's callback holds `this`, so it has to go before the members it would use are
    // destroyed.
    _defaults.removeObserver(_observer);
    delete _hideMouseView.data();  // shows the cursor again
}

void ShellWindows::createMainWindow()
{
    _mainWindow = std::make_unique<HUDWindowHorizontal>(QRect(QPoint(0, 0), kMainWindowSize), true);
    _mainWindow->setTitle("Prasket");
    _mainWindow->setWindowTitle("Prasket");
    _mainWindow->addPinWidget();
    // The handler looks up the window when it is called, not when it is set, and goes through the
    // same rule that placeWindowBelow uses.
    _mainWindow->setWillResizeHandler([this](QSize size) { return windowWillResize(_mainWindow.get(), size); });
    auto makePreview = [this](const QString& title) {
        // The content view is the parent and owns the preview; the members hold plain pointers
        // that stay valid as long as the main window does.
        auto* view = new PreviewView(_mainWindow->contentView());
        view->setTitle(title);
        return view;
    };
    _viewA = makePreview("A");
    _outputPreviewView = makePreview("Output");
    _viewB = makePreview("B");
    // The keys tie the deck previews to the cut controls. The output preview gets none.
    _viewA->setControlKey("CutToA");
    _viewB->setControlKey("CutToB");
    _windowManager->setSingleWindow(_mainWindow.get());
    // The order here is A, B, output, not the left-to-right order in which the previews were
    // created.
    _windowManager->setSinglePreviews(_viewA, _viewB, _outputPreviewView);
}

void ShellWindows::createControlWindow()
{
    _controlWindow = std::make_unique<HUDWindowHorizontal>(QRect(QPoint(0, 0), kControlWindowSize), false);
    _controlWindow->setTitle("Control");
    _controlWindow->setWindowTitle("Control");
    _controlWindow->addPinWidget();
    _controlWindow->setFixedSize(kControlWindowSize);
    // Deck A at the left, the output (transition) in the middle, deck B at the right.
    const char* const titles[3] = {"Deck A", "Deck B", "Output"};
    // These arrays are indexed by deck number (0 A, 1 B, 2 output), the index that _tabs and
    // _controlBoxes use everywhere. Only `column` turns it into a place on the screen.
    const char* const tabKeys[3] = {"TabA1Select", "TabB1Select", "TabO1Select"};
    const char* const tabDefaults[3] = {"selTabA1", "selTabB1", "selTabO1"};
    const int column[3] = {0, 2, 1};
    for (int deck = 0; deck < 3; ++deck) {
        // Deck B has index 1 but column 2, so its group starts at kTitleStrip + 641; the output
        // has index 2 and column 1 and starts at kTitleStrip + 321.
        const int x = kTitleStrip + column[deck] * kDeckGroupWidth + 1;
        _tabs[deck] = new RoundedTabs(QRect(x, 4, kTitleStrip, 171), _controlWindow->contentView());
        _controlBoxes[deck] =
            new RoundedBox(QRect(QPoint(x + kTitleStrip + 2, 4), kDeckBoxSize), _controlWindow->contentView());
        _controlBoxes[deck]->setTitle(titles[deck]);
        _tabs[deck]->setUserDefaults(&_defaults);
        _tabs[deck]->setBox(_controlBoxes[deck]);
        _tabs[deck]->setControlKey(tabKeys[deck]);
        // Parked on the tab strip as a Qt property until setDeckViews has added the tabs and hands
        // it over as the preference key.
        _tabs[deck]->setProperty("prasketTabDefault", tabDefaults[deck]);
    }
}

void ShellWindows::createMediaWindow()
{
    // The width is the control window's, and the height follows from it by the slot rule, giving
    // 998 x 52 to begin with.
    const QSize size(kControlWindowSize.width(), mediaWindowHeight(kControlWindowSize.width()));
    _mediaWindow = std::make_unique<HUDWindowHorizontal>(QRect(QPoint(0, 0), size), true);
    _mediaWindow->setTitle("MediaBank");
    _mediaWindow->setWindowTitle("MediaBank");
    _mediaWindow->addPinWidget();
    _mediaWindow->setWillResizeHandler(
        [this](QSize proposed) { return windowWillResize(_mediaWindow.get(), proposed); });
}

void ShellWindows::createParameterPanels()
{
    for (int panel = 0; panel < 3; ++panel) {
        // No Qt parent: each panel is a tool window of its own, owned by the unique_ptr. The
        // layout and the scroll area belong to the window, so _parametersScroll must not delete
        // them.
        auto window = std::make_unique<QWidget>(nullptr, Qt::Tool);
        window->setWindowTitle(kParametersTitles[panel]);
        window->resize(kParametersPanelSize);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(window.get());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->viewport()->setAutoFillBackground(false);
        // The panel is fitted to its view's width, so only the height can exceed the window and
        // need scrolling.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->verticalScrollBar()->setAttribute(Qt::WA_MacSmallSize);
        layout->addWidget(scroll);
        _parametersScroll[panel] = scroll;
        _parametersPanels[panel] = std::move(window);
    }
}

void ShellWindows::createFixedWindows()
{
    _fxSequencerWindow = makeFixedWindow(kFXSequencerView, "FX Sequencer");
    _mixerFXWindow = makeFixedWindow(kMixerFXView, "Mixer FX");
    _samplerWindow = makeFixedWindow(kSamplerView, "Samples");
}

void ShellWindows::createPresetWindow(std::optional<QSize> effectView)
{
    const QSize size = presetWindowSize(effectView.value_or(kPlaceholderPresetView));
    // Runs once with the placeholder size and again from setPresetViews. The window, strip and box
    // are made the first time only; later calls just resize them, so pointers to them stay valid.
    if (!_presetWindow) {
        _presetWindow = std::make_unique<HUDWindowHorizontal>(QRect(QPoint(0, 0), size), false);
        _presetWindow->setHasDoubleTitleBar(false);
        _presetWindow->setTitle("Presets");
        _presetWindow->setWindowTitle("Presets");
        _presetTab = new RoundedTabs(QRect(0, 0, 18, 171), _presetWindow->contentView());
        _presetTab->setUserDefaults(&_defaults);
        _presetTab->setControlKey("TabPresetSelect");
        _presetBox = new RoundedBox(QRect(), _presetWindow->contentView());
        _presetBox->setTitle("");
        _presetTab->setBox(_presetBox);
    }
    _presetWindow->setFixedSize(size);
    // The strip lies at the right edge with 4 points to spare, and the box fills the space up to
    // it. At a width of 340 the box covers x 18 to 318 and the strip 318 to 336.
    _presetTab->setGeometry(size.width() - 22, 4, 18, 171);
    _presetBox->setGeometry(18, 4, size.width() - 40, size.height() - 8);
}

void ShellWindows::createInfoAndMessages()
{
    _infoWindow = std::make_unique<QWidget>(nullptr, Qt::Tool);
    _infoWindow->setWindowTitle("Info");
    _info = std::make_unique<InfoFields>(*_infoWindow);
    // Only noted here. placeFirstFrame has to keep clear of the main stack, which gets its frames
    // later in placeStartWindows.
    _infoNeedsFirstFrame = !restoreWindowFrame(*_infoWindow, _defaults, "InfoWindow");

    _messagesWindow = std::make_unique<QWidget>(nullptr, Qt::Tool);
    _messagesWindow->setWindowTitle("Messages");
    _messagesWindow->resize(420, 260);
    auto* layout = new QVBoxLayout(_messagesWindow.get());
    layout->setContentsMargins(4, 4, 4, 4);
    auto* text = new QPlainTextEdit(_messagesWindow.get());
    text->setReadOnly(true);
    layout->addWidget(text);
    _messages = std::make_unique<MessagesWindowController>(_messagesWindow.get(), _defaults);
    _messages->setMessageView(text);
}

void ShellWindows::restoreFrame(QWidget* window, const std::string& name, std::optional<QSize> fixedSize)
{
    // The on-screen check follows in both cases, since a saved frame may belong to a screen that
    // is no longer connected.
    if (!restoreWindowFrame(*window, _defaults, name, fixedSize)) placeFirstFrame(window);
    checkThatWindowIsOnScreen(window);
}

// A window opened for the first time goes where it covers none of the program's windows placed
// before it (the main stack first), as near the middle of the screen as that allows, and
// within the screen.
void ShellWindows::placeFirstFrame(QWidget* window)
{
    // Counts the main stack and the windows that were placed by this method. A panel that came
    // back at its saved frame is not in the list.
    std::vector<QRect> taken;
    for (QWidget* other : {static_cast<QWidget*>(_mainWindow.get()), static_cast<QWidget*>(_controlWindow.get()),
                           static_cast<QWidget*>(_mediaWindow.get())})
        if (other && other != window) taken.push_back(other->geometry());
    for (const QPointer<QWidget>& other : _firstPlaced)
        if (other && other != window) taken.push_back(other->geometry());
    const QRect area = placementArea();
    const QRect centred = centredFrame(area, window->size());
    setWindowFrame(*window, freeFrame(area, window->size(), taken, centred.topLeft()));
    // Remembered so that the next first-time window avoids this one. The list holds guarded
    // pointers, so a window deleted meanwhile is skipped.
    _firstPlaced.emplace_back(window);
}

void ShellWindows::placeStartWindows()
{
    // The main window and the stack under it.
    const bool mainRestored = restoreWindowFrame(*_mainWindow, _defaults, "MainPreviewWindow");
    if (!mainRestored) centreWindow(*_mainWindow);
    const bool controlRestored = restoreWindowFrame(*_controlWindow, _defaults, "EffectsWindow", kControlWindowSize);
    if (!controlRestored) placeWindowBelow(_controlWindow.get(), _mainWindow.get(), false);
    const bool mediaRestored = restoreWindowFrame(*_mediaWindow, _defaults, "MediaWindow");
    if (!mediaRestored) placeWindowBelow(_mediaWindow.get(), _controlWindow.get(), true);
    // Only when all three are new. If one came back from a saved frame, moving the stack would
    // shift a window that the user had put there.
    if (!mainRestored && !controlRestored && !mediaRestored) keepInStackOnScreen();
    for (QWidget* window : {static_cast<QWidget*>(_mainWindow.get()), static_cast<QWidget*>(_controlWindow.get()),
                            static_cast<QWidget*>(_mediaWindow.get())})
        checkThatWindowIsOnScreen(window);

    for (int panel = 0; panel < 3; ++panel) {
        QWidget* window = _parametersPanels[panel].get();
        // The parameter panels go first among the other windows, so later ones are fitted around
        // them. Unlike restoreFrame, no on-screen check follows here.
        if (!restoreWindowFrame(*window, _defaults, kParametersFrameNames[panel])) placeFirstFrame(window);
    }
    restoreFrame(_fxSequencerWindow.get(), "FXSequencerWindow", _fxSequencerWindow->size());
    restoreFrame(_mixerFXWindow.get(), "MixerFXWindow", _mixerFXWindow->size());
    restoreFrame(_samplerWindow.get(), "SamplerWindow", _samplerWindow->size());
    // The preset window keeps the size its views give it.
    restoreFrame(_presetWindow.get(), "PresetWindow", _presetWindow->size());
    // Comes after the stack and the panels, so that the free place is searched with their final
    // frames.
    if (_infoNeedsFirstFrame) placeFirstFrame(_infoWindow.get());
    if (!platform::savedWindowFrame(_defaults, MessagesWindowController::kFrameName))
        placeFirstFrame(_messagesWindow.get());
    _windowManager->updatePreviewViews();
}

// A first launch on a small screen: the main, control and media windows move up together until
// the media window's bottom is on the screen.
void ShellWindows::keepInStackOnScreen()
{
    const QRect area = placementArea();
    const int overflow = _mediaWindow->geometry().bottom() - area.bottom();
    const int room = _mainWindow->y() - area.top();
    // The shift stops when the main window reaches the top of the screen. With 51 points hanging
    // over and 30 free above, all three move up 30, and the media window keeps 21 below the edge.
    const int shift = std::min(overflow, room);
    // Zero or less means the stack already fits, or there is no room above; moving by a negative
    // amount would push it down.
    if (shift <= 0) return;
    for (QWidget* window : {static_cast<QWidget*>(_mainWindow.get()), static_cast<QWidget*>(_controlWindow.get()),
                            static_cast<QWidget*>(_mediaWindow.get())})
        setWindowFrame(*window, window->geometry().translated(0, -shift));
}

void ShellWindows::setOutputWindow(OutputWindow* window)
{
    // Stored even when null, which is how the window is let go. The other methods test the pointer
    // before use.
    _outputWindow = window;
    if (!window) return;
    if (!restoreWindowFrame(*window, _defaults, "Output")) {
        const QSize main = _windowManager->singleWindow() ? _windowManager->singleWindow()->size() : QSize();
        // The size is set first, because the search for a free place below takes window->size()
        // and must work with the final one.
        window->setGeometry(firstOutputFrame(placementArea(), main));
        // Not half behind the main window: beside it, as near that place as the screen allows.
        const QPoint preferred = window->pos();
        std::vector<QRect> taken;
        for (QWidget* other : {static_cast<QWidget*>(_mainWindow.get()), static_cast<QWidget*>(_controlWindow.get()),
                               static_cast<QWidget*>(_mediaWindow.get())})
            taken.push_back(other->geometry());
        window->setGeometry(freeFrame(placementArea(), window->size(), taken, preferred));
    }
    checkThatWindowIsOnScreen(window);
    _menus->attachOutputWindowMenu(*window);
}

QWidget* ShellWindows::parametersPanel(int panel) const
{
    // An index outside 0 to 2 gives null instead of reading past the array.
    return panel >= 0 && panel < 3 ? _parametersPanels[panel].get() : nullptr;
}

QWidget* ShellWindows::panelWindow(Panel panel) const
{
    switch (panel) {
        case Control:
            return _controlWindow.get();
        case FXSequencer:
            return _fxSequencerWindow.get();
        case MixerFX:
            return _mixerFXWindow.get();
        case Media:
            return _mediaWindow.get();
        case Presets:
            return _presetWindow.get();
        case Sampler:
            return _samplerWindow.get();
        case Overlays:
            // Null until setOverlaysWindow has been called, and again once that window is deleted,
            // so callers have to test the result.
            return _overlaysWindow;
        case kNumPanels:
            break;
    }
    return nullptr;
}

std::array<PreviewView*, 3> ShellWindows::previews() const
{
    return {_windowManager->preview(WindowManager::A), _windowManager->preview(WindowManager::B),
            _windowManager->preview(WindowManager::O)};
}

// --- The views of the other subsystems ---

void ShellWindows::setDeckViews(QWidget* transportA, QWidget* effectA, QWidget* transportB, QWidget* effectB,
                                QWidget* transition, QWidget* effectO)
{
    struct Tab {
        QWidget* view;
        const char* label;
        const char* title;
    };
    // Rows follow the deck index (A, B, output), so row n belongs to _tabs[n]. A null view leaves
    // out its tab along with title and label, which keeps the three lists of the strip in step.
    const std::array<std::array<Tab, 2>, 3> tabs{{
        {{{transportA, "TS", "Deck A"}, {effectA, "FX", "Deck A Effect"}}},
        {{{transportB, "TS", "Deck B"}, {effectB, "FX", "Deck B Effect"}}},
        {{{transition, "TR", "Transition"}, {effectO, "FX", "Output Effect"}}},
    }};
    for (int deck = 0; deck < 3; ++deck) {
        RoundedBox* box = _controlBoxes[deck];
        for (const Tab& tab : tabs[deck]) {
            if (!tab.view) continue;
            _tabs[deck]->addTitle(tab.title);
            _tabs[deck]->addLabel(tab.label);
            _tabs[deck]->addView(tab.view);
            tab.view->setGeometry(0, int(RoundedBox::titleHeight()), box->width(),
                                  box->height() - int(RoundedBox::titleHeight()));
        }
        // Set after the tabs are in, from the property that createControlWindow stored; updateBox
        // then brings the box in line with the strip.
        _tabs[deck]->setUserDefaultKey(_tabs[deck]->property("prasketTabDefault").toString().toStdString());
        _tabs[deck]->updateBox();
    }
}

void ShellWindows::setMediaBankView(QWidget* view)
{
    if (!view) return;
    // Qt hides a widget when its parent changes, so the show() at the end is needed even for a
    // view that was visible before. The setters for the fixed windows do the same.
    view->setParent(_mediaWindow->contentView());
    view->setGeometry(kTitleStrip, 0, _mediaWindow->width() - 2 * kTitleStrip, _mediaWindow->height());
    view->show();
}

void ShellWindows::setParametersView(int panel, QWidget* view)
{
    if (panel < 0 || panel >= 3 || !view) return;
    // The scroll area takes ownership of the view and deletes the one it held. The view keeps its
    // own size, from which the panel is then fitted.
    _parametersScroll[panel]->setWidget(view);
    updateSettingsPanel(panel);
}

void ShellWindows::setFXSequencerView(QWidget* view)
{
    if (!view) return;
    view->setParent(_fxSequencerWindow->contentView());
    view->setGeometry(QRect(QPoint(kTitleStrip, 0), kFXSequencerView));
    view->show();
}

void ShellWindows::setMixerFXView(QWidget* view)
{
    if (!view) return;
    view->setParent(_mixerFXWindow->contentView());
    view->setGeometry(QRect(QPoint(kTitleStrip, 0), kMixerFXView));
    view->show();
}

void ShellWindows::setSamplerView(QWidget* view)
{
    if (!view) return;
    view->setParent(_samplerWindow->contentView());
    view->setGeometry(QRect(QPoint(kTitleStrip, 0), kSamplerView));
    view->show();
}

void ShellWindows::setPresetViews(std::array<QWidget*, 10> views)
{
    static const char* const kTitles[10] = {"Effects",
                                            "Transitions",
                                            "Text Overlays",
                                            "Image Overlays",
                                            "Composition Overlays",
                                            "Video Input Overlays",
                                            "FX Sequences",
                                            "Mixer FX",
                                            "Media Banks",
                                            "Sample Player Set"};
    static const char* const kLabels[10] = {"FX", "Tr", "Tx", "Im", "Co", "Vi", "SQ", "Mx", "MB", "SP"};
    // The window already has its start-up position, so that is kept across the change of size.
    const QPoint origin = _presetWindow->pos();
    // The first view, the effects one, sets the window's size for all ten kinds; without it the
    // placeholder size stays.
    createPresetWindow(views[0] ? std::optional<QSize>(views[0]->size()) : std::nullopt);
    _presetWindow->move(origin);
    for (int kind = 0; kind < 10; ++kind) {
        if (!views[kind]) continue;
        _presetTab->addTitle(kTitles[kind]);
        _presetTab->addLabel(kLabels[kind]);
        // The view is as large as the tab box and covers it, its free top strip over the title.
        _presetTab->addView(views[kind]);
        views[kind]->move(0, 0);
    }
    _presetTab->setUserDefaultKey("selTabPresets");
    _presetTab->updateBox();
}

void ShellWindows::setOverlaysWindow(QWidget* window)
{
    _overlaysWindow = window;
    if (!window) return;
    // Placed here only when nothing is saved under its frame name, and before it can become
    // visible, so it does not jump.
    if (!platform::savedWindowFrame(_defaults, NSOverlaysWindowController::kFrameName)) placeFirstFrame(window);
    _mainWindow->addChildWindow(window);
    window->setVisible(_defaults.boolForKey("overlaysWindowVisible"));
}

void ShellWindows::setupOutputContentView(bool fullScreen)
{
    if (!_outputWindow) return;
    // Done for both modes: leaving full screen needs the cursor back, and entering it twice must
    // not leave an older view and its tracker behind. Deleting null does nothing.
    delete _hideMouseView.data();
    if (!fullScreen) return;
    _hideMouseView = new HideMouseView(_outputWindow);
    _hideMouseView->setGeometry(_outputWindow->rect());
    // The view lets mouse events through to the picture surface, which is why entering and leaving
    // are watched there by the tracker.
    _hideMouseView->setAttribute(Qt::WA_TransparentForMouseEvents);
    _hideMouseView->show();
    // Hidden at once when the pointer is already over the picture, and while it stays there.
    _hideMouseView->addTrackingRect();
    auto* tracker = new CursorTracker(_hideMouseView);
    _outputWindow->outputMixSurface()->installEventFilter(tracker);
    _outputWindow->installEventFilter(tracker);
}

void ShellWindows::applicationWillBecomeActive()
{
    QWidget* principal = _windowManager->principalWindow();
    if (!_overlaysWindow || !_overlaysWindow->isVisible() || !principal) return;
    // The order matters: the principal window is raised last and ends up above the overlays
    // window.
    _overlaysWindow->raise();
    principal->raise();
}

// --- Window operations ---

void ShellWindows::placeWindowBelow(QWidget* window, QWidget* reference, bool matchWidth)
{
    if (!window || !reference) return;
    std::optional<QSize> matched;
    // The proposed width goes through the resize rule, so a media window put under a reference of
    // 998 comes out 998 x 52 rather than with its old height.
    if (matchWidth) matched = windowWillResize(window, QSize(reference->width(), window->height()));
    setWindowFrame(*window, placeBelow(reference->geometry(), window->geometry(), matched));
}

void ShellWindows::checkThatWindowIsOnScreen(QWidget* window)
{
    if (!window) return;
    // Any overlap with a screen's usable area is enough, even a corner; the window is moved only
    // if it meets none.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(window->geometry())) return;
    centreWindow(*window);
}

QSize ShellWindows::windowWillResize(QWidget* window, const QSize& proposed) const
{
    if (_windowManager->handlesWindow(window)) return _windowManager->windowWillResize(window, proposed);
    // Only the width of the proposal counts here: 1200 gives slots of 69 and a height of 61.75,
    // rounded to 62, whatever height was asked for.
    if (window && window == _mediaWindow.get()) return QSize(proposed.width(), mediaWindowHeight(proposed.width()));
    return proposed;
}

void ShellWindows::saveWindowFrames()
{
    // The main window is not in the list below; the window manager, which was given it in
    // createMainWindow, is asked first.
    _windowManager->saveWindowFrames();
    for (QWidget* window :
         {static_cast<QWidget*>(_controlWindow.get()), static_cast<QWidget*>(_mediaWindow.get()),
          static_cast<QWidget*>(_fxSequencerWindow.get()), static_cast<QWidget*>(_mixerFXWindow.get()),
          static_cast<QWidget*>(_samplerWindow.get()), static_cast<QWidget*>(_presetWindow.get()),
          _parametersPanels[0].get(), _parametersPanels[1].get(), _parametersPanels[2].get(), _infoWindow.get()})
        saveWindowFrame(*window, _defaults);
    if (_messages) _messages->saveFrame();
}

void ShellWindows::storeVisibilityDefaults()
{
    const char* const keys[3] = {"parametersWindow1Visible", "parametersWindow2Visible",
                                 "parametersWindowQCOverlayVisible"};
    // Reads what is on screen at this moment, so it has to run before the windows are hidden for
    // quitting, or all would be stored as closed.
    for (int panel = 0; panel < 3; ++panel)
        _defaults.setBool(_parametersPanels[panel]->isVisible(), keys[panel]);
    _defaults.setBool(_infoWindow->isVisible(), "infoScreenVisible");
}

}  // namespace prasket
