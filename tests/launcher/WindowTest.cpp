/*
 * Drives Tarnlet's window, icon view and preferences through their own methods and through
 * synthetic Qt events, and checks the widgets and the stored defaults afterwards. The fixture's
 * start() builds a controller from the defaults, so a test that needs a setting stores it first.
 * Values then travel both ways: defaults shape the window at start, and a click on the pin or a
 * drop on the icon view writes back to them. The update check is tested with controllers made
 * directly, each given its own address, and the opened page goes to a URL handler instead of a
 * browser.
 */
#include <QDesktopServices>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "TarnletFixture.h"
#include "launcher/AppIconView.h"
#include "launcher/AppPrefsWindowController.h"
#include "launcher/HUDWindow.h"
#include "ui/CustomNSContentView.h"

using prasket::tarnlet::AppIconView;
using prasket::tarnlet::AppPrefsWindowController;
using prasket::test::TarnletTest;

namespace {

// A .desktop file's Exec value that names `program` quoted, as desktop files escape it.
std::string quotedExec(const std::string& program)
{
    // A desktop file's Exec value is unescaped twice, first as a string and then as a quoted
    // argument, so two backslashes go before a special character. The path a$b is written "a\\$b",
    // which reads as "a\$b" after the first pass and as a$b after the second. The surrounding
    // quotes keep a path with spaces in one piece.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

std::filesystem::path writeDesktopFile(const std::filesystem::path& path, const std::string& body)
{
    // The stream is a temporary that closes at the end of this statement, so the body is on disk
    // before the path is returned. An existing file is replaced, which lets a loop reuse one name.
    std::ofstream(path) << body;
    return path;
}

}  // namespace

TEST_F(TarnletTest, TheWindowShowsTitleStateAndCountOverItsOwnBackground)
{
    start();
    auto* window = controller->mainWindow();
    window->show();
    EXPECT_EQ(window->windowTitle(), "Tarnlet");
    EXPECT_EQ(runningText(), "NO");
    EXPECT_EQ(launchesText(), "0");
    // The tolerance is one step of an 8-bit opacity, as the value may be rounded to such a step
    // when it is stored.
    EXPECT_NEAR(window->windowOpacity(), 0.75, 1.0 / 255);
    EXPECT_FALSE(window->isFloating());
    EXPECT_FALSE(window->contentView()->isResizable());
    EXPECT_EQ(controller->prasketAppIconView()->toolTip().toStdString(), standIn->path().string());

    // grab() renders the widget itself rather than the screen, so the 0.75 opacity does not mix
    // the desktop into these colours and they can be compared exactly. The sample points are in
    // widget coordinates, which match the image's pixels at a scale factor of 1.
    const QImage shot = window->grab().toImage();
    EXPECT_EQ(shot.pixelColor(30, 10), QColor(64, 64, 64));                                   // title bar
    EXPECT_EQ(shot.pixelColor(window->width() - 4, window->height() - 12), QColor(0, 0, 0));  // body
}

TEST_F(TarnletTest, TheCloseWidgetPutsTheWindowAwayAndToggleBringsItBack)
{
    start();
    auto* window = controller->mainWindow();
    window->show();
    window->closeWidget()->click();
    // Being hidden and being minimised both count as put away. The toggle has to undo whichever of
    // the two the close widget did.
    EXPECT_TRUE(!window->isVisible() || window->isMinimized());
    controller->toggleMainWindow();
    EXPECT_TRUE(window->isVisible() && !window->isMinimized());
    controller->toggleMainWindow();
    EXPECT_TRUE(!window->isVisible() || window->isMinimized());
}

TEST_F(TarnletTest, TheFloatingLevelComesFromTheDefaultsAndThePinStoresIt)
{
    // Stored before start(), because the window must already float when the controller has
    // finished starting.
    defaults->setBool(true, "mainWindowFloats");
    start();
    auto* window = controller->mainWindow();
    EXPECT_TRUE(window->isFloating());
    window->addPinWidget();
    ASSERT_NE(window->pinWidget(), nullptr);
    EXPECT_EQ(window->pinWidget()->geometry(), window->pinFrame());
    // The click takes the level from floating to normal, and onPin() below takes it back. Both
    // directions must reach the defaults, where true is stored as the text "YES".
    window->pinWidget()->click();
    EXPECT_FALSE(window->isFloating());
    EXPECT_FALSE(defaults->boolForKey("mainWindowFloats"));
    window->onPin();
    EXPECT_TRUE(window->isFloating());
    EXPECT_EQ(defaults->stringForKey("mainWindowFloats"), "YES");
}

TEST_F(TarnletTest, TheWindowReturnsToItsSavedPlaceOrIsCentred)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The saved text begins with left and top, so "300 200 260 129" must put the corner at (300,
    // 200). The case without a saved frame has to come first, since the rounds share one defaults
    // object and a stored frame would stay for the next round.
    const struct {
        const char* saved;
        bool centred;
        QPoint place;
    } cases[] = {
        {nullptr, true, {}},
        {"300 200 260 129", false, {300, 200}},
        {"9000 9000 260 129", true, {}},  // on a screen no longer there
    };
    for (const auto& testCase : cases) {
        if (testCase.saved) defaults->setString(testCase.saved, "NSWindow Frame Tarnlet");
        // Each round replaces the controller, so the window is placed afresh from what the
        // defaults hold now.
        start();
        const QRect frame = controller->mainWindow()->geometry();
        if (testCase.centred) {
            // QRect::center() rounds to whole pixels, so a centred window may be off by one on
            // each axis, two in all.
            EXPECT_LE((frame.center() - screen.center()).manhattanLength(), 2)
                << (testCase.saved ? testCase.saved : "");
        } else {
            EXPECT_EQ(frame.topLeft(), testCase.place);
        }
    }
}

TEST_F(TarnletTest, DropsOfOneProgramOrDesktopFileAreAcceptedAndRemembered)
{
    // No path is stored beforehand, so the pathPrasket checked at the end comes from the drop.
    start(false);
    const auto folder = standIn->folder();
    const std::string program = standIn->path().string();
    const auto plainFile = folder / "notes.txt";
    std::ofstream(plainFile) << "text";
    // The entry tests three things at once: a suffix in capitals, a quoted program path, and a
    // trailing %U that must not become part of the path.
    const auto desktop =
        writeDesktopFile(folder / "Prasket.DESKTOP", "[Desktop Entry]\nName=P\nExec=" + quotedExec(program) + " %U\n");

    const struct {
        const char* what;
        QList<QUrl> urls;
        bool accepted;
    } cases[] = {
        {"a program", {QUrl::fromLocalFile(QString::fromStdString(program))}, true},
        {"a desktop file, suffix in capitals", {QUrl::fromLocalFile(QString::fromStdString(desktop.string()))}, true},
        {"two programs",
         {QUrl::fromLocalFile(QString::fromStdString(program)), QUrl::fromLocalFile(QString::fromStdString(program))},
         false},
        {"a folder", {QUrl::fromLocalFile(QString::fromStdString(folder.string()))}, false},
        {"a file that is no program", {QUrl::fromLocalFile(QString::fromStdString(plainFile.string()))}, false},
        {"no file", {QUrl("https://example.org/prasket")}, false},
    };
    AppIconView* view = controller->prasketAppIconView();
    for (const auto& drop : cases) {
        QMimeData data;
        data.setUrls(drop.urls);
        // The event keeps a pointer to data without owning it, so data must outlive the event.
        // sendEvent delivers at once, which is why the answer can be read on the next line.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        EXPECT_EQ(enter.isAccepted(), drop.accepted) << drop.what;
    }

    // Dropping the desktop file sets the program it names and stores it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(desktop.string()))});
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropped);
    // The view, the defaults and the tooltip must hold the program from the Exec line, not the
    // path of the desktop file that was dropped.
    EXPECT_EQ(view->appPath().toStdString(), program);
    EXPECT_EQ(defaults->stringForKey("pathPrasket"), program);
    EXPECT_EQ(view->toolTip().toStdString(), program);
}

TEST_F(TarnletTest, ADesktopFileStandsForTheProgramOfItsExecLine)
{
    PRASKET_REQUIRE_WIDGETS();
    const auto folder = standIn->folder();
    const std::string program = standIn->path().string();
    const auto plainProgram = prasket::test::TempHome::path() / "bin" / "prasket-plain";
    std::filesystem::create_directories(plainProgram.parent_path());
    std::filesystem::copy_file(standIn->path(), plainProgram);
    // The expected path is looked up here because sh lies in different folders on different
    // systems. absoluteFilePath() does not resolve links, so the name stays sh even where that is
    // a link to another shell.
    const QString shell = QFileInfo(QStandardPaths::findExecutable("sh")).absoluteFilePath();

    // An empty result means that the desktop file names nothing to launch. An Exec key counts only
    // inside [Desktop Entry], and spaces around its equals sign are ignored.
    const struct {
        const char* what;
        std::string body;
        QString expected;
    } cases[] = {
        {"quoted with escapes", "[Desktop Entry]\nExec=" + quotedExec(program) + " %F\n",
         QString::fromStdString(program)},
        {"plain, with arguments", "[Desktop Entry]\nExec=" + plainProgram.string() + " --full-screen %u\n",
         QString::fromStdString(plainProgram.string())},
        {"looked up in PATH", "[Desktop Entry]\nExec = sh -c true\n", shell},
        {"a program that is missing", "[Desktop Entry]\nExec=/nowhere/prasket\n", ""},
        {"Exec only in another group", "[Desktop Action New]\nExec=" + plainProgram.string() + "\n", ""},
        {"no Exec", "[Desktop Entry]\nName=Prasket\n", ""},
    };
    for (const auto& testCase : cases) {
        const auto file = writeDesktopFile(folder / "entry.desktop", testCase.body);
        EXPECT_EQ(AppIconView::launchableExecutable(QString::fromStdString(file.string())), testCase.expected)
            << testCase.what;
    }
}

namespace {

// QDesktopServices calls its handler by method name, so open must stay a slot taking a QUrl. The
// class is declared in a .cpp file, which is why the moc output is included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

}  // namespace

TEST(TarnletPreferences, TheUpdatePageIsTheAddressFollowedByTheVersionWithoutDots)
{
    // The version is appended with no separator, so the address must bring its own ending, such as
    // a slash or "?v=". Here "1.2.3" becomes 123.
    EXPECT_EQ(AppPrefsWindowController::updateUrl("https://x.example/u/", "1.2.3"), QUrl("https://x.example/u/123"));
    EXPECT_EQ(AppPrefsWindowController::updateUrl("https://x.example/u?v=", "2"), QUrl("https://x.example/u?v=2"));
    // The build names its update page, or none (the project has none of its own).
    EXPECT_EQ(AppPrefsWindowController::updateAddress(), QString(TARNLET_UPDATE_ADDRESS));
}

// The update check is offered, in the window's right-click menu and the tray's, only when there
// is an update page (the build's, or one given); then it opens that page for this version.
TEST_F(TarnletTest, PreferencesAndTheUpdateCheckAreOfferedOnlyWithAnUpdateAddress)
{
    const auto texts = [](const QList<QAction*>& actions) {
        QStringList shown;
        for (const QAction* action : actions)
            if (!action->isSeparator()) shown.push_back(action->text());
        return shown;
    };
    // An address of nullopt means the build's own, while an empty QString means none even if the
    // build names one. The page field is what should result from either.
    struct Case {
        const char* name;
        std::optional<QString> address;
        QString page;  // the address in effect
    };
    for (const Case& c : {Case{"as built", std::nullopt, QString(TARNLET_UPDATE_ADDRESS)},
                          Case{"with an address", "https://x.example/u/", "https://x.example/u/"},
                          Case{"with none", QString(), QString()}}) {
        SCOPED_TRACE(c.name);
        const bool offered = !c.page.isEmpty();
        // Made directly rather than by start(), so the menus must be complete once the constructor
        // returns. The clock stays empty because this test makes no ticks.
        prasket::tarnlet::AppController launcher(*defaults, {}, c.address);
        EXPECT_EQ(texts(launcher.mainWindow()->actions()).contains("Preferences…"), offered);
        ASSERT_NE(launcher.trayMenu(), nullptr);
        EXPECT_EQ(texts(launcher.trayMenu()->actions()).contains("Preferences…"), offered);
        EXPECT_TRUE(texts(launcher.trayMenu()->actions()).contains("Quit Tarnlet"));

        launcher.openPreferencesWindow();
        AppPrefsWindowController* preferences = launcher.preferencesWindow();
        // Without an address the pointer may be null, which counts as not visible.
        EXPECT_EQ(preferences && preferences->isVisible(), offered);
        if (!preferences) {
            // A window made without an address has nothing to open either.
            AppPrefsWindowController bare(QString{});
            EXPECT_EQ(bare.checkButton(), nullptr);
            continue;
        }
        // Minimised, it comes back by the same item.
        preferences->showMinimized();
        ASSERT_TRUE(preferences->isMinimized());
        launcher.openPreferencesWindow();
        EXPECT_TRUE(preferences->isVisible() && !preferences->isMinimized());

        // Caught whatever the page's scheme, so that no browser opens.
        const QString scheme = QUrl(c.page).scheme();
        // Declared inside the loop so that each round starts with an empty list. The handler is
        // removed after the click, while the catcher still exists, since QDesktopServices keeps a
        // pointer to it.
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        ASSERT_NE(preferences->checkButton(), nullptr);
        preferences->checkButton()->click();
        QDesktopServices::unsetUrlHandler(scheme);
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened.front(), QUrl(c.page + QString(PRASKET_VERSION).remove('.')));
        preferences->hide();
    }
}

#include "WindowTest.moc"
