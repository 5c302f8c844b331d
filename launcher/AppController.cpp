#include "AppController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdio>

#include "AppIconView.h"
#include "AppPrefsWindowController.h"
#include "HUDWindow.h"
#include "TimeUtilities.h"
#include "ui/CustomNSContentView.h"
#include "platform/UserDefaults.h"
#include "platform/WindowStacking.h"
#include "platform/Workspace.h"

namespace prasket::tarnlet {

namespace {

constexpr double kLaunchInterval = 4.0;
constexpr int kWatchdogIntervalMs = 1000;
const char* const kFrameKey = "NSWindow Frame Tarnlet";
const char* const kProgramName = "prasket";

QString expandTilde(const QString& path)
{
    if (path == "~") return QDir::homePath();
    if (path.startsWith("~/")) return QDir::homePath() + path.mid(1);
    return path;
}

QLabel* makeLabel(QWidget* parent, const QString& text, const QRect& frame)
{
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setGeometry(frame);
    return label;
}

}  // namespace

AppController::AppController(platform::UserDefaults& defaults, Clock clock, std::optional<QString> updateAddress)
    : defaults_(defaults),
      clock_(clock ? std::move(clock) : Clock(secondsNow)),
      updateAddress_(updateAddress.value_or(AppPrefsWindowController::updateAddress())),
      // Taken once: the environment, and so the runtime folder, is the one the started copies get.
      lockPath_(platform::Workspace::instanceLockPath(platform::kPrasketInstanceLock))
{
    registerDefaults(defaults_);
    buildWindow();
    buildMenus();
    frameSaveTimer_.setSingleShot(true);
    frameSaveTimer_.setInterval(500);
    connect(&frameSaveTimer_, &QTimer::timeout, this, [this] { saveWindowFrame(); });
    connect(&_externalLoadTimer, &QTimer::timeout, this, [this] { pollLoadTimer(); });
}

AppController::~AppController()
{
    _externalLoadTimer.stop();
    delete mainWindow_;
}

void AppController::registerDefaults(platform::UserDefaults& defaults)
{
    defaults.registerDefaults({
        {"mainWindowFloats", std::string("NO")},
        {"launchPrasket", std::string("YES")},
        {"pathPrasket", defaultProgramPath(QCoreApplication::applicationDirPath()).toStdString()},
    });
}

QString AppController::defaultProgramPath(const QString& tarnletFolder)
{
    // Installed, both programs share a folder; in the build tree, Tarnlet is built in
    // launcher/ and Prasket in src/.
    if (!tarnletFolder.isEmpty()) {
        for (const QString& candidate :
             {tarnletFolder + "/" + kProgramName, tarnletFolder + "/../src/" + kProgramName}) {
            const QFileInfo program(candidate);
            if (program.isFile() && program.isExecutable()) return program.absoluteFilePath();
        }
    }
    return QStringLiteral(TARNLET_DEFAULT_PRASKET_PATH);
}

QString AppController::settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Prasket/Tarnlet.conf";
}

void AppController::buildWindow()
{
    mainWindow_ = new HUDWindow(QSize(260, 110), defaults_);
    mainWindow_->setTitle("Tarnlet");
    QWidget* content = mainWindow_->contentView();
    const int top = HUDWindow::kTitleBarHeight;
    prasketAppIconView_ = new AppIconView(content);
    prasketAppIconView_->move(12, top + 12);
    makeLabel(content, "Prasket running:", QRect(88, top + 16, 110, 18));
    prasketRunningString_ = makeLabel(content, "NO", QRect(200, top + 16, 50, 18));
    makeLabel(content, "Launches:", QRect(88, top + 40, 110, 18));
    prasketLaunchesString_ = makeLabel(content, "0", QRect(200, top + 40, 50, 18));
    launchErrorString_ = makeLabel(content, "", QRect(12, top + 80, 236, 28));
    launchErrorString_->setWordWrap(true);
    launchErrorString_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = launchErrorString_->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 110, 110));
    launchErrorString_->setPalette(palette);
    mainWindow_->installEventFilter(this);
}

// Without a menu bar, the window's context menu and, where the desktop has one, a tray icon
// are the ways to reach the preferences, to quit, and to bring back a window put away. The
// preferences hold only the update check, so without an update page they are not offered.
void AppController::buildMenus()
{
    QAction* preferences = nullptr;
    if (!updateAddress_.isEmpty()) {
        preferences = new QAction("Preferences…", mainWindow_);
        connect(preferences, &QAction::triggered, this, [this] { openPreferencesWindow(); });
    }
    auto* toggle = new QAction("Show or Hide Tarnlet", mainWindow_);
    connect(toggle, &QAction::triggered, this, [this] { toggleMainWindow(); });
    auto* quit = new QAction("Quit Tarnlet", mainWindow_);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
    mainWindow_->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (preferences) mainWindow_->addAction(preferences);
    mainWindow_->addActions({toggle, quit});

    trayMenu_ = new QMenu(mainWindow_);
    trayMenu_->addAction(toggle);
    if (preferences) trayMenu_->addAction(preferences);
    trayMenu_->addAction(quit);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        trayIcon_ = new QSystemTrayIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload), this);
        trayIcon_->setContextMenu(trayMenu_);
        trayIcon_->setToolTip("Tarnlet");
        connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) toggleMainWindow();
        });
        trayIcon_->show();
    }
    mainWindow_->setCloseAction([this] { putWindowAway(); });
}

void AppController::awakeFromNib()
{
    if (defaults_.boolForKey("mainWindowFloats")) mainWindow_->setFloating(true);
    mainWindow_->setWindowOpacity(0.75);
    // Only the place is restored: the window's size is fixed by its layout.
    const QStringList saved = QString::fromStdString(defaults_.stringForKey(kFrameKey)).split(' ');
    if (saved.size() == 4) {
        const QRect frame(saved[0].toInt(), saved[1].toInt(), mainWindow_->width(), mainWindow_->height());
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().intersects(frame)) {
                mainWindow_->move(frame.topLeft());
                return;
            }
        }
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainWindow_->geometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainWindow_->move(frame.topLeft());
    }
}

void AppController::applicationDidFinishLaunching()
{
    prasketLaunches_ = 0;
    lastLaunchTime = 0;
    prasketLaunchesString_->setText("0");
    configuredPath_ = expandTilde(QString::fromStdString(defaults_.stringForKey("pathPrasket")));
    prasketAppIconView_->setAppPath(configuredPath_);
    prasketAppIconView_->setAction([this] { appPathChanged(); });
    // Qt timers keep firing while menus, drags and modal windows run their own loops.
    _externalLoadTimer.setInterval(kWatchdogIntervalMs);
    _externalLoadTimer.setSingleShot(false);
    _externalLoadTimer.start();
}

bool AppController::prasketRuns(const std::vector<platform::RunningApplication>& applications) const
{
    // Each Prasket holds a lock in its login's runtime folder while it runs: that is this login's
    // copy, wherever it was started from, and not a copy of another login of the same user.
    switch (platform::Workspace::instanceLockState(lockPath_)) {
        case platform::Workspace::LockState::held:
            return true;
        case platform::Workspace::LockState::free:
            return false;
        case platform::Workspace::LockState::unknown:
            break;
    }
    // Without a usable runtime folder Prasket runs without its lock: only the configured program
    // among this user's processes can tell. The kernel names a process's executable with every
    // link resolved, so the configured path is resolved too.
    const QString path = prasketAppIconView_->appPath();
    if (path.isEmpty()) return false;
    const std::string executable = platform::Workspace::resolvedPath(path.toStdString());
    return std::any_of(applications.begin(), applications.end(),
                       [&](const auto& application) { return application.executablePath == executable; });
}

void AppController::pollLoadTimer()
{
    const auto applications = platform::Workspace::runningApplications();
    if (applications.empty()) return;
    const bool enabled = defaults_.boolForKey("launchPrasket");
    const QString path = prasketAppIconView_->appPath();
    // A copy started while another one runs quits at once ("already running"): it holds no lock,
    // and the one that does counts, so no copy is started every few seconds beside it.
    const bool running = prasketRuns(applications);
    prasketRunningString_->setText(running ? "YES" : "NO");
    if (running) showLaunchError({});
    if (running || !enabled) return;

    if (path.isEmpty()) {
        showLaunchError(configuredPath_.isEmpty() ? QStringLiteral("no program chosen")
                                                  : "no program at " + configuredPath_);
        return;
    }
    const double now = clock_();
    if (!(now - lastLaunchTime > kLaunchInterval)) return;
    // Whatever the outcome, the next try waits its 4 seconds, so a program that dies at once
    // or a path the system refuses does not make Tarnlet spin.
    lastLaunchTime = now;
    const auto result = platform::Workspace::launchApplication(path.toStdString());
    if (!result.launched) {
        showLaunchError(QString::fromStdString(result.errorText));
        return;
    }
    showLaunchError({});
    ++prasketLaunches_;
    prasketLaunchesString_->setText(QString::number(prasketLaunches_));
}

void AppController::showLaunchError(const QString& error)
{
    if (error.isEmpty()) {
        launchErrorString_->clear();
        launchErrorString_->setToolTip({});
        lastLaunchError_.clear();
        return;
    }
    const QString path = prasketAppIconView_->appPath();
    const QString name = path.isEmpty() ? QString(kProgramName) : QFileInfo(path).fileName();
    launchErrorString_->setText("Could not start " + name + ": " + error);
    launchErrorString_->setToolTip(path.isEmpty() ? QStringLiteral("Drop Prasket or its .desktop file on the icon.")
                                                  : path);
    if (error != lastLaunchError_) {
        std::fprintf(stderr, "Tarnlet: could not start %s: %s\n",
                     (path.isEmpty() ? name : path).toLocal8Bit().constData(), error.toLocal8Bit().constData());
        lastLaunchError_ = error;
    }
}

void AppController::appPathChanged()
{
    const QString path = prasketAppIconView_->appPath();
    if (!path.isEmpty()) defaults_.setString(path.toStdString(), "pathPrasket");
}

void AppController::putWindowAway()
{
    // Hidden, the window can only come back through the tray; without one it is minimised.
    if (trayIcon_) {
        mainWindow_->hide();
    } else {
        mainWindow_->showMinimized();
    }
}

void AppController::toggleMainWindow()
{
    if (mainWindow_->isVisible() && !mainWindow_->isMinimized()) {
        putWindowAway();
        return;
    }
    mainWindow_->showNormal();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void AppController::openPreferencesWindow()
{
    if (updateAddress_.isEmpty()) return;
    if (!preferencesWindow_) preferencesWindow_ = std::make_unique<AppPrefsWindowController>(updateAddress_);
    platform::bringToFront(*preferencesWindow_, true);  // out of its minimised state too
}

void AppController::saveWindowFrame()
{
    const QRect frame = mainWindow_->geometry();
    defaults_.setString(
        QString("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()).toStdString(),
        kFrameKey);
}

bool AppController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mainWindow_) {
        if (event->type() == QEvent::Move) frameSaveTimer_.start();
        // Closing the window (not the close widget, which only puts it away) quits Tarnlet.
        if (event->type() == QEvent::Close) {
            saveWindowFrame();
            QCoreApplication::quit();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace prasket::tarnlet
