/*
 * Builds the preferences window once, in the constructor, and keeps it for the life of the
 * controller; showing it again only refreshes it. The binder comes first, then the panes, each
 * paired with a toolbar action that switches the stack to it. Before the window comes to the
 * front, the controls, tables and hot key are read again, so changes made elsewhere appear. The
 * window's frame is saved on hiding and on destruction, and restored if it still lies on a screen.
 * The user defaults are held by reference and must outlive the controller.
 */
#include "panels/prefs/AppPrefsWindowController.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include "panels/prefs/AutofadeHotKeyRecorder.h"
#include "panels/prefs/PluginOrderTableView.h"
#include "panels/prefs/PreferenceBinder.h"
#include "panels/prefs/RandomTransitionTableView.h"
#include "platform/HotKeyCenter.h"
#include "platform/HotKeyManager.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "platform/WindowStacking.h"

namespace prasket {

namespace {

constexpr const char* kFrameName = "Preferences";

// Saves the window's frame each time it is hidden.
class FrameKeeper : public QObject {
public:
    // The window is the parent and deletes the filter with itself, so nobody else has to keep the
    // pointer.
    FrameKeeper(platform::UserDefaults& defaults, QWidget* window) : QObject(window), _defaults(defaults) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            if (auto* window = qobject_cast<QWidget*>(watched))
                platform::saveWindowFrame(_defaults, kFrameName, window->geometry());
        // The event is only observed; returning true would keep it from the window.
        return false;
    }

private:
    platform::UserDefaults& _defaults;
};

}  // namespace

AppPrefsWindowController::AppPrefsWindowController(platform::UserDefaults& defaults, PrefsWindowParts parts)
    : _defaults(defaults), _parts(parts), _window(std::make_unique<QWidget>(nullptr, Qt::Window))
{
    _window->setWindowTitle(QStringLiteral("Preferences"));
    _window->setObjectName(QStringLiteral("Preferences"));
    // Must precede the build methods, which dereference it.
    _binder = new PreferenceBinder(_defaults, _window.get());
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 8);
    _toolbar = new QToolBar(_window.get());
    _toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _panes = new QStackedWidget(_window.get());
    layout->addWidget(_toolbar);
    layout->addWidget(_panes, 1);
    auto* group = new QActionGroup(_toolbar);
    group->setExclusive(true);
    addPane(buildGeneralPane(), QStringLiteral("General"));
    addPane(buildDisplayPane(), QStringLiteral("Display"));
    addPane(buildTransitionPane(), QStringLiteral("Transition"));
    addPane(buildPluginsPane(), QStringLiteral("Plug-ins"));
    addPane(buildAdvancedPane(), QStringLiteral("Advanced"));
    if (_parts.frameSharingAvailable) addPane(buildFrameSharingPane(), QStringLiteral("Frame Sharing"));
    // The actions join the exclusive group once the panes are in place, so just one label is
    // checked at a time.
    for (QAction* action : _toolbar->actions())
        group->addAction(action);
    selectPane(QStringLiteral("General"));
    // The size for a first run; a saved frame replaces it below.
    _window->resize(820, 640);
    // Back where it was left, whenever it is closed.
    if (const std::optional<QRect> saved = platform::savedWindowFrame(_defaults, kFrameName);
        saved && platform::frameIsOnAScreen(*saved))
        _window->setGeometry(*saved);
    _window->installEventFilter(new FrameKeeper(_defaults, _window.get()));
}

AppPrefsWindowController::~AppPrefsWindowController()
{
    // Catches a move or resize since the last hide. The body runs before the members are
    // destroyed, so the window still exists.
    platform::saveWindowFrame(_defaults, kFrameName, _window->geometry());
}

QWidget* AppPrefsWindowController::window() const
{
    return _window.get();
}

// The label names both pane and action: selectPane matches the action's text, selectedPane returns
// the pane's name. No preference key may equal a label, or controlForKey could find the pane
// instead.
void AppPrefsWindowController::addPane(QWidget* pane, const QString& label)
{
    pane->setObjectName(label);
    const int index = _panes->addWidget(pane);
    QAction* action = _toolbar->addAction(label);
    action->setCheckable(true);
    action->setObjectName(label);
    QObject::connect(action, &QAction::triggered, _panes, [this, index] { _panes->setCurrentIndex(index); });
}

QStringList AppPrefsWindowController::paneLabels() const
{
    QStringList labels;
    for (QAction* action : _toolbar->actions())
        labels << action->text();
    return labels;
}

// Triggers the action as a click would, which checks it and switches the stack; an unknown label
// changes nothing.
void AppPrefsWindowController::selectPane(const QString& label)
{
    for (QAction* action : _toolbar->actions())
        if (action->text() == label) action->trigger();
}

QString AppPrefsWindowController::selectedPane() const
{
    const QWidget* pane = _panes->currentWidget();
    return pane ? pane->objectName() : QString();
}

QWidget* AppPrefsWindowController::controlForKey(const std::string& key) const
{
    return _window->findChild<QWidget*>(QString::fromStdString(key));
}

void AppPrefsWindowController::setupToolbar()
{
    _binder->refreshAll();
    if (_randomTable) _randomTable->tableModel()->reload();
    if (_effectTable) _effectTable->tableModel()->reload();
    if (_transitionTable) _transitionTable->tableModel()->reload();
    showStoredHotKey();
}

void AppPrefsWindowController::showWindow()
{
    setupToolbar();
    // Out of its minimised state too: the menu item and Ctrl+, are how the performer gets it back.
    platform::bringToFront(*_window, true);
}

QString AppPrefsWindowController::delayCompensationText(double milliseconds)
{
    // Two decimals: 120 gives "0.12", 1000 gives "1.00".
    return QString::asprintf("%0.02f", milliseconds * 0.001);
}

void AppPrefsWindowController::showStoredHotKey()
{
    if (!_hotKeyRecorder) return;
    const auto hotKey = platform::HotKeyManager::sharedHotKeyManager().hotKeyWithIdentifier(
        platform::HotKeyManager::kAutofadeIdentifier);
    if (!hotKey) {
        // With no hot key registered, -1 stands in for the key code.
        _hotKeyRecorder->showCombination(-1, 0);
        return;
    }
    const platform::KeyCombo combo = hotKey->keyCombo();
    // The stored combination has Carbon modifiers, while the recorder works with framework flags.
    _hotKeyRecorder->showCombination(combo.code,
                                     platform::HotKeyManager::frameworkModifiersFromCarbon(combo.modifiers));
}

void AppPrefsWindowController::autofadeHotKeyChanged(int16_t keyCode, uint32_t frameworkFlags)
{
    platform::HotKeyManager& manager = platform::HotKeyManager::sharedHotKeyManager();
    const std::string identifier = platform::HotKeyManager::kAutofadeIdentifier;
    // The old combination goes before the new one is registered under the same identifier; saving
    // comes last, so that the new state is what gets written.
    manager.unregisterHotKey(identifier);
    manager.registerHotKey(identifier, keyCode, frameworkFlags);
    manager.saveHotKeys();
}

}  // namespace prasket
