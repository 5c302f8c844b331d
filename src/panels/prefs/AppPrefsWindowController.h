// AppPrefsWindowController: the preferences window. A toolbar switches between the panes
// General, Display, Transition, Plug-ins, Advanced and, when the program can share its frames,
// Frame Sharing. Every control is bound to its user default (PreferenceBinder): a change is
// stored at once, and the application's handlers, which observe the store, apply it to the
// running program. The window also shows the three tables the application builds its menus and
// random transitions from (random transitions, effect order, transition order), records the
// auto-fade hot key, and gives the MIDI-mappable check boxes and sliders their control keys.
//
// Each showing reads every control's default again, reloads the tables and shows the stored
// hot key.
//
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class QStackedWidget;
class QToolBar;
class QWidget;

namespace prasket {

namespace platform {
class UserDefaults;
}

class AutofadeHotKeyRecorder;
class PluginOrderList;
class PluginOrderTableView;
class PreferenceBinder;
class RandomTransitionTable;
class RandomTransitionTableView;

// What the window shows besides the user defaults; a missing table leaves its place empty.
struct PrefsWindowParts {
    RandomTransitionTable* randomTransitions = nullptr;
    PluginOrderList* effectList = nullptr;
    PluginOrderList* transitionList = nullptr;
    bool frameSharingAvailable = true;              // the output plug-in can publish frames
    std::function<void()> configureAdvancedOutput;  // shows the projection mapping editor
};

class AppPrefsWindowController {
public:
    AppPrefsWindowController(platform::UserDefaults& defaults, PrefsWindowParts parts);
    ~AppPrefsWindowController();
    AppPrefsWindowController(const AppPrefsWindowController&) = delete;
    AppPrefsWindowController& operator=(const AppPrefsWindowController&) = delete;

    QWidget* window() const;
    // Reads every control's default again (setupToolbar) and brings the window to the front.
    void showWindow();
    void setupToolbar();

    QStringList paneLabels() const;
    void selectPane(const QString& label);
    QString selectedPane() const;

    // The control bound to a user default (its object name is the key); nothing for none.
    QWidget* controlForKey(const std::string& key) const;
    RandomTransitionTableView* randomTransitionTableView() const { return _randomTable; }
    PluginOrderTableView* effectPluginTable() const { return _effectTable; }
    PluginOrderTableView* transitionPluginTable() const { return _transitionTable; }
    AutofadeHotKeyRecorder* autofadeHotKeyControl() const { return _hotKeyRecorder; }

    // The delay compensation in milliseconds as the window shows it in seconds ("0.12").
    static QString delayCompensationText(double milliseconds);

private:
    void addPane(QWidget* pane, const QString& label);
    QWidget* buildGeneralPane();
    QWidget* buildDisplayPane();
    QWidget* buildTransitionPane();
    QWidget* buildPluginsPane();
    QWidget* buildAdvancedPane();
    QWidget* buildFrameSharingPane();
    QWidget* buildAutoFadeGroup();
    QWidget* buildFaderGroup();
    void showStoredHotKey();
    void autofadeHotKeyChanged(int16_t keyCode, uint32_t frameworkFlags);

    platform::UserDefaults& _defaults;
    PrefsWindowParts _parts;
    std::unique_ptr<QWidget> _window;
    PreferenceBinder* _binder = nullptr;
    QToolBar* _toolbar = nullptr;
    QStackedWidget* _panes = nullptr;
    RandomTransitionTableView* _randomTable = nullptr;
    PluginOrderTableView* _effectTable = nullptr;
    PluginOrderTableView* _transitionTable = nullptr;
    AutofadeHotKeyRecorder* _hotKeyRecorder = nullptr;
};

}  // namespace prasket
