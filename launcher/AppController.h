// Tarnlet's controller: it builds the launcher window, and once a second looks whether the
// program it keeps running (Prasket) runs as a process of this user; when it does not and
// relaunching is on (`launchPrasket`), it starts it from the icon view's path, at most once
// every 4 seconds. The window shows "YES" or "NO", the number of launches since Tarnlet
// started and, when the system refuses a launch, why. A refused launch is not counted.
//
// "Running" means that this login's Prasket runs: the process that holds Prasket's single-instance
// lock in this login's runtime folder, whatever path it was started from. A copy of another
// login of the same user (another runtime folder) does not count. Only where that folder cannot
// be used (and Prasket runs without its lock) is it a process of this user whose executable is
// the configured program, both with every symbolic link resolved. Without a usable program path
// nothing is started, and the window says why.
//
// Main thread only; the watchdog is a timer of the main event loop. The clock is injected
// so that tests can step time without waiting.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace prasket::platform {
class UserDefaults;
struct RunningApplication;
}  // namespace prasket::platform

namespace prasket::tarnlet {

class AppIconView;
class AppPrefsWindowController;
class HUDWindow;

class AppController : public QObject {
public:
    using Clock = std::function<double()>;

    // Registers Tarnlet's defaults in `defaults` and builds the window (not yet shown).
    // `updateAddress`: the update page's (the build's setting when not given); without one the
    // menus offer no preferences, whose only pane is the update check.
    explicit AppController(platform::UserDefaults& defaults, Clock clock = {},
                           std::optional<QString> updateAddress = std::nullopt);
    ~AppController() override;

    static void registerDefaults(platform::UserDefaults& defaults);
    // The program started when none is chosen: the `prasket` installed beside Tarnlet (in
    // `tarnletFolder`), else the one built beside it in the build tree, else the install path.
    static QString defaultProgramPath(const QString& tarnletFolder);
    // The settings file of Tarnlet's own domain: <config>/Prasket/Tarnlet.conf.
    static QString settingsFilePath();

    // Window level, transparency and the saved place of the window.
    void awakeFromNib();
    // Resets the count, takes the program's path from the defaults and starts the watchdog.
    void applicationDidFinishLaunching();

    // One watchdog tick.
    void pollLoadTimer();
    // The icon view's action: remembers its path.
    void appPathChanged();

    void toggleMainWindow();
    void openPreferencesWindow();

    HUDWindow* mainWindow() const { return mainWindow_; }
    QLabel* prasketRunningString() const { return prasketRunningString_; }
    QLabel* prasketLaunchesString() const { return prasketLaunchesString_; }
    QLabel* launchErrorString() const { return launchErrorString_; }
    AppIconView* prasketAppIconView() const { return prasketAppIconView_; }
    // The tray icon's menu (built also where the desktop has no tray).
    QMenu* trayMenu() const { return trayMenu_; }
    AppPrefsWindowController* preferencesWindow() const { return preferencesWindow_.get(); }
    uint32_t prasketLaunches() const { return prasketLaunches_; }
    QTimer& externalLoadTimer() { return _externalLoadTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool prasketRuns(const std::vector<platform::RunningApplication>& applications) const;
    void buildWindow();
    void buildMenus();
    void putWindowAway();
    void showLaunchError(const QString& error);
    void saveWindowFrame();

    platform::UserDefaults& defaults_;
    Clock clock_;
    HUDWindow* mainWindow_ = nullptr;  // owned
    QLabel* prasketRunningString_ = nullptr;
    QLabel* prasketLaunchesString_ = nullptr;
    QLabel* launchErrorString_ = nullptr;
    AppIconView* prasketAppIconView_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* trayMenu_ = nullptr;  // owned by the window
    QString updateAddress_;
    std::unique_ptr<AppPrefsWindowController> preferencesWindow_;  // made on first use
    uint32_t prasketLaunches_ = 0;
    double lastLaunchTime = 0;
    QTimer _externalLoadTimer;
    QTimer frameSaveTimer_;
    QString lastLaunchError_;  // logged once until it changes
    QString configuredPath_;   // as stored, even when it names no program
    std::string lockPath_;     // Prasket's single-instance lock in this login's runtime folder
};

}  // namespace prasket::tarnlet
