#include "shell/ShellMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "effects/BlendModeNames.h"
#include "platform/UserDefaults.h"
#include "shell/ShellGeometry.h"
#include "shell/ShellWindows.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/OutputWindow.h"
#include "ui/PanelWindow.h"

namespace prasket::shell {

namespace {

struct KeyEquivalent {
    const char* menu;
    const char* title;
    const char* key;
};

constexpr KeyEquivalent kKeyEquivalents[] = {
    {"Prasket", "Preferences...", ","}, {"Window", "Full Screen", "F"},
    {"Window", "Prasket", "1"},         {"Window", "Output", "2"},
    {"Window", "Control", "3"},         {"Window", "MediaBank", "4"},
    {"Window", "Overlays", "5"},        {"Window", "Parameters 1", "6"},
    {"Window", "Parameters 2", "7"},    {"Window", "MIDI", "8"},
    {"Window", "Messages", "9"},        {"Window", "Info", "0"},
};

struct ControlSource {
    const char* title;
    uint32_t tags[3];  // deck A, deck B, output
};

constexpr ControlSource kControlSources[] = {
    {"Manual", {0, 0, 0}}, {"Position", {1, 5, 32}}, {"Velocity", {2, 6, 33}},
    {"Bass", {9, 10, 34}}, {"Grid", {13, 14, 35}},
};

// The program's version without its dots (2.1.3 gives 213), as the version page wants it.
std::string versionDigits()
{
    std::string digits = QCoreApplication::applicationVersion().toStdString();
    std::erase(digits, '.');
    return digits.empty() ? "0" : digits;
}

}  // namespace

std::vector<HelpItem> helpItems(const std::string& versionPage, const std::string& pluginPage)
{
    std::vector<HelpItem> items;
    if (!versionPage.empty()) items.push_back({"Check for Updates...", versionPage + versionDigits()});
    if (!pluginPage.empty()) items.push_back({"Get More Plug-Ins...", pluginPage});
    return items;
}

std::vector<HelpItem> helpItems()
{
    return helpItems(PRASKET_UPDATES_PAGE, PRASKET_PLUGINS_PAGE);
}

ShellMenus::ShellMenus(ShellWindows& windows, platform::UserDefaults& defaults) : _windows(windows), _defaults(defaults)
{
    buildMenus();
    addMenuItems();
    // An action's key equivalent answers only while a window that holds it shows. The menu bar is
    // in the main window and the performer may hide it, and the output window too: every window
    // of the program holds the actions, so the keys that bring those back stay in reach.
    qApp->installEventFilter(this);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) reachWindow(*window);
}

ShellMenus::~ShellMenus()
{
    if (qApp) qApp->removeEventFilter(this);
}

bool ShellMenus::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) reachWindow(*widget);
    }
    return false;
}

void ShellMenus::reachWindow(QWidget& window)
{
    const Qt::WindowType type = window.windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || qobject_cast<QMenu*>(&window)) return;
    // A modal dialog holds the program until it is answered; a window shown before without
    // modality and now run as one gives the actions back.
    const bool modal = window.isModal();
    // One action held by many windows is still one shortcut: a key fires it once.
    const QList<QAction*> held = window.actions();
    for (QMenu* menu : _menus)
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            if (modal && held.contains(action)) window.removeAction(action);
            if (!modal && !held.contains(action)) window.addAction(action);
        }
}

QAction* ShellMenus::addItem(QMenu* menu, const QString& title, std::function<void()> action)
{
    QAction* item = menu->addAction(title);
    // Key equivalents reach the program from any of its windows.
    item->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(item, &QAction::triggered, this, [action = std::move(action)] {
        if (action) action();
    });
    return item;
}

void ShellMenus::buildMenus()
{
    _menuBar = new QMenuBar(_windows.mainWindow());
    _menuBar->setNativeMenuBar(false);
    // Its text colours are the theme's, from the application's palette; it has no face of its
    // own, so its strip and titles lie on the main window's face in every theme.
    _menuBar->setStyleSheet(
        "QMenuBar { font-size: 11px; background: transparent; } QMenuBar::item { padding: 2px 8px; }");
    const ShellHooks& hooks = _windows.hooks();
    ShellWindows& w = _windows;

    _applicationMenu = _menuBar->addMenu("Prasket");
    QAction* preferences = addItem(_applicationMenu, "Preferences...", hooks.showPreferences);
    preferences->setEnabled(bool(hooks.showPreferences));
    _applicationMenu->addSeparator();
    QAction* quit = addItem(_applicationMenu, "Quit Prasket", hooks.quit);
    quit->setShortcut(QKeySequence::Quit);

    QMenu* file = _menuBar->addMenu("File");
    QAction* newRecording = addItem(file, "New Recording...", hooks.newRecording);
    QAction* exportRecording = addItem(file, "Export a Recording...", hooks.exportRecording);
    // Neither while a recording runs: the Recording window stops it, and an export would take its
    // decks and frames.
    QObject::connect(file, &QMenu::aboutToShow, newRecording,
                     [newRecording, exportRecording, can = hooks.canStartRecording] {
                         newRecording->setEnabled(!can || can());
                         exportRecording->setEnabled(!can || can());
                     });
    file->addSeparator();
    addItem(file, "Capture Output Still", [&w] { w.captureTransitionImage(); });

    QMenu* midi = _menuBar->addMenu("MIDI");
    _mappingItem = addItem(midi, "MIDI Mapping", [this, &w] { w.onMIDIMappingButton(_mappingItem->isChecked()); });
    _mappingItem->setCheckable(true);
    addItem(midi, "MIDI Settings...", [&w] {
        if (w.showMIDISettings()) w.showMIDISettings()();
    });

    _windowMenu = _menuBar->addMenu("Window");
    addItem(_windowMenu, "Full Screen", hooks.toggleFullScreen);
    _screenMenu = _windowMenu->addMenu("Output Screen");
    QObject::connect(_screenMenu, &QMenu::aboutToShow, this, [this] { fillScreenMenu(); });
    addItem(_windowMenu, "Advanced Output...", [&w] {
        if (w.showAdvancedOutput()) w.showAdvancedOutput()();
    });
    _windowMenu->addSeparator();
    addItem(_windowMenu, "Prasket", [&w] { w.showHideMainWindow(); });
    addItem(_windowMenu, "Output", [&w] { w.showHideOutputWindow(); });
    addItem(_windowMenu, "Control", [&w] { w.showHidePanel(ShellWindows::Control); });
    addItem(_windowMenu, "MediaBank", [&w] { w.showHidePanel(ShellWindows::Media); });
    addItem(_windowMenu, "Overlays", [&w] { w.showHidePanel(ShellWindows::Overlays); });
    addItem(_windowMenu, "Parameters 1", [&w] { w.showHideParameters(0); });
    addItem(_windowMenu, "Parameters 2", [&w] { w.showHideParameters(1); });
    addItem(_windowMenu, "Overlay Parameters", [&w] { w.showHideParameters(2); });
    addItem(_windowMenu, "MIDI", [&w] {
        if (w.showMIDIMessages()) w.showMIDIMessages()();
    });
    addItem(_windowMenu, "Messages", [&w] { w.onMessages(); });
    addItem(_windowMenu, "Info", [&w] { w.showHideInfoWindow(); });
    _windowMenu->addSeparator();
    addItem(_windowMenu, "Float Panels", [&w] { w.toggleFloatingWindows(true); });

    _menus = {_applicationMenu, file, midi, _windowMenu};
    // Only pages that exist: without addresses there is no Help menu at all.
    const std::vector<HelpItem> pages = helpItems();
    if (!pages.empty()) {
        QMenu* help = _menuBar->addMenu("Help");
        for (const HelpItem& page : pages)
            addItem(help, QString::fromStdString(page.title), [&w, address = page.address] { w.openWebPage(address); });
        _menus.push_back(help);
    }

    // A row of its own over the previews, between the title strip and the control box.
    _menuBar->setGeometry(kMenuBarX, 0, _windows.mainWindow()->width() - kMenuBarX - kControlArea, kMenuBarHeight);
}

void ShellMenus::fillScreenMenu()
{
    _screenMenu->clear();
    const ShellHooks& hooks = _windows.hooks();
    if (!hooks.outputScreens) return;
    const std::vector<std::string> screens = hooks.outputScreens();
    const int selected = hooks.selectedOutputScreen ? hooks.selectedOutputScreen() : -1;
    auto* group = new QActionGroup(_screenMenu);
    for (int index = 0; index < int(screens.size()); ++index) {
        QAction* item = _screenMenu->addAction(QString::fromStdString(screens[index]));
        item->setCheckable(true);
        item->setChecked(index == selected);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, this, [select = hooks.selectOutputScreen, index] {
            if (select) select(index);
        });
    }
}

QAction* ShellMenus::item(const QString& menu, const QString& title) const
{
    for (QMenu* each : _menus) {
        if (each->title() != menu) continue;
        for (QAction* action : each->actions())
            if (action->text() == title) return action;
    }
    return nullptr;
}

void ShellMenus::addMenuItems()
{
    if (!_windowMenu) return;
    QAction* before = item("Window", "Overlays");
    if (!before) return;
    ShellWindows& w = _windows;
    struct Added {
        const char* title;
        ShellWindows::Panel panel;
    };
    // Each goes before the one made before it, so the menu reads Sample Player, Mixer FX,
    // FX Sequencer, Presets, Overlays.
    for (const Added& added :
         {Added{"Presets", ShellWindows::Presets}, Added{"FX Sequencer", ShellWindows::FXSequencer},
          Added{"Mixer FX", ShellWindows::MixerFX}, Added{"Sample Player", ShellWindows::Sampler}}) {
        auto* action = new QAction(added.title, _windowMenu);
        QObject::connect(action, &QAction::triggered, this, [&w, panel = added.panel] { w.showHidePanel(panel); });
        _windowMenu->insertAction(before, action);
        before = action;
    }
}

void ShellMenus::enableMenuKeyboardShortcuts()
{
    for (const KeyEquivalent& key : kKeyEquivalents)
        if (QAction* action = item(key.menu, key.title)) action->setShortcut(QKeySequence(QString("Ctrl+") + key.key));
}

void ShellMenus::disableMenuKeyboardShortcuts()
{
    for (const KeyEquivalent& key : kKeyEquivalents)
        if (QAction* action = item(key.menu, key.title)) action->setShortcut(QKeySequence());
}

void ShellMenus::attachOutputWindowMenu(OutputWindow& window)
{
    auto* menu = new QMenu(&window);
    for (QMenu* each : _menus)
        if (each != _applicationMenu) menu->addMenu(each);
    menu->addSeparator();
    if (QAction* quit = item("Prasket", "Quit Prasket")) {
        menu->addAction(quit);
        window.addAction(quit);
    }
    // The key equivalents work while the output window is the active one.
    for (QMenu* each : _menus)
        window.addActions(each->actions());
    window.setContextMenu(menu);
}

void ShellMenus::updateMappingItem(bool on)
{
    if (_mappingItem && _mappingItem->isChecked() != on) _mappingItem->setChecked(on);
}

void ShellMenus::addFXBlendModesToMenu(NSCustomPopUpButton* popUp)
{
    if (!popUp) return;
    for (uint32_t mode = 0; mode <= 21; ++mode) {
        if (mode >= 12 && mode <= 15) continue;  // the light and hard-mix modes are not offered
        popUp->addItem(stringForBlendMode(mode), int32_t(mode));
    }
}

void ShellMenus::addFXControlToMenu(unsigned slot, NSCustomPopUpButton* popUp)
{
    if (!popUp || slot > 2) return;
    for (const ControlSource& source : kControlSources)
        popUp->addItem(source.title, int32_t(source.tags[slot]));
}

void ShellMenus::fillMenuFromTags(NSCustomPopUpButton* popUp, const std::vector<uint32_t>& enabledTags,
                                  const std::function<std::string(uint32_t)>& titleForTag, uint32_t fallback)
{
    if (!popUp) return;
    popUp->removeAllItems();
    const std::vector<uint32_t> tags = enabledTags.empty() ? std::vector<uint32_t>{fallback} : enabledTags;
    for (uint32_t tag : tags)
        popUp->addItem(QString::fromStdString(titleForTag(tag)), int32_t(tag));
}

void ShellMenus::setupExternalControllerMenu(NSCustomPopUpButton* popUp, const std::vector<std::string>& titles,
                                             int selected)
{
    if (!popUp) return;
    for (size_t index = 0; index < titles.size(); ++index)
        popUp->addItem(QString::fromStdString(titles[index]), int32_t(index));
    popUp->selectItemWithTag(selected);
}

void ShellMenus::setControlSteps(ControlManager& controls, uint32_t control, int itemCount)
{
    controls.lockControlDefinitions();
    if (ControlDefinition* cdef = controls.controlDefinition(control)) {
        setControlDefinitionSteps(cdef, uint32_t(std::max(1, itemCount)));
        setControlDefinitionWrap(cdef, true);
    }
    controls.unlockControlDefinitions();
}

}  // namespace prasket::shell
