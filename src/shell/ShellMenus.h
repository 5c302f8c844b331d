// The program's menus: the menu bar of the main window (application, File, MIDI, Window and,
// when the build names the project's web pages, Help menus), the same commands in the output window's right-click menu
// (that window never takes the keyboard), the Window menu's key equivalents and their switching off, and the pop-up
// menus that the panels fill from tables: transitions, effects, blend modes, control sources and DJ-software
// interfaces.
//
// Key equivalents use Ctrl where the original used Command, and work from every top-level window
// of the program, also while the main and output windows are hidden: each window is given the
// menus' actions when it is first shown. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace prasket {

namespace platform {
class UserDefaults;
}
class ControlManager;
class NSCustomPopUpButton;
class OutputWindow;
class ShellWindows;

namespace shell {

// An item of the Help menu: its title and the web page it opens.
struct HelpItem {
    std::string title;
    std::string address;
};
// "Check for Updates..." (the version page, the program's version digits appended) and "Get
// More Plug-Ins..." for the pages that have an address; none for an empty one.
std::vector<HelpItem> helpItems(const std::string& versionPage, const std::string& pluginPage);
// The items for the addresses this build was given (PRASKET_UPDATES_PAGE, PRASKET_PLUGINS_PAGE).
std::vector<HelpItem> helpItems();

class ShellMenus : public QObject {
public:
    ShellMenus(ShellWindows& windows, platform::UserDefaults& defaults);
    ~ShellMenus() override;

    QMenuBar* menuBar() const { return _menuBar; }
    QMenu* windowMenu() const { return _windowMenu; }
    // The item of a menu (the application menu is "Prasket") by title; null when missing.
    QAction* item(const QString& menu, const QString& title) const;

    // Inserts "Sample Player", "Mixer FX", "FX Sequencer" and "Presets" before "Overlays" in
    // the Window menu; nothing when the menu or "Overlays" is missing.
    void addMenuItems();
    void enableMenuKeyboardShortcuts();
    void disableMenuKeyboardShortcuts();
    // The right-click menu of the output window: the menus as submenus, then Quit.
    void attachOutputWindowMenu(OutputWindow& window);
    void updateMappingItem(bool on);
    // Gives the window the menus' actions, so that their key equivalents answer while it is the
    // active one; nothing for menus, tool tips and modal dialogs, which take their own keys.
    void reachWindow(QWidget& window);

    // --- Pop-up menus filled from tables ---
    static constexpr int kBlendModeCount = 18;
    // The blend modes 0-11 and 16-21 with their names.
    static void addFXBlendModesToMenu(NSCustomPopUpButton* popUp);
    // The control sources of an effect slot (0 deck A, 1 deck B, 2 output).
    static void addFXControlToMenu(unsigned slot, NSCustomPopUpButton* popUp);
    // Empties the pop-up and adds the enabled tags with their titles; `fallback` when none is enabled.
    static void fillMenuFromTags(NSCustomPopUpButton* popUp, const std::vector<uint32_t>& enabledTags,
                                 const std::function<std::string(uint32_t)>& titleForTag, uint32_t fallback);
    // Appends one item per DJ-software interface and selects the current one.
    static void setupExternalControllerMenu(NSCustomPopUpButton* popUp, const std::vector<std::string>& titles,
                                            int selected);
    // A stepping control walks through its menu and wraps around: steps = the item count.
    static void setControlSteps(ControlManager& controls, uint32_t control, int itemCount);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(QMenu* menu, const QString& title, std::function<void()> action);
    void buildMenus();
    void fillScreenMenu();

    ShellWindows& _windows;
    platform::UserDefaults& _defaults;
    QMenuBar* _menuBar = nullptr;
    QMenu* _applicationMenu = nullptr;
    QMenu* _windowMenu = nullptr;
    QMenu* _screenMenu = nullptr;
    QAction* _mappingItem = nullptr;
    std::vector<QMenu*> _menus;
};

}  // namespace shell
}  // namespace prasket
