// The assembled program in-process on the test run's X server, through its windows: a
// composition played on a deck reaches the output, the previews show the decks and the output,
// a still of the output lands in the captures folder, and full screen with its hidden cursor
// comes and goes with frames running.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QDropEvent>
#include <QMouseEvent>
#include <QUrl>
#include <QScreen>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/AppController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/EffectsServices.h"
#include "app/FrameLoop.h"
#include "effects/TransitionManager.h"
#include "render/OpenGLRenderer.h"
#include "render/OpenGLRendererPresenter.h"
#include "effects/EdgeEffects.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "media/TimeSource.h"
#include "shell/ShellMenus.h"
#include "WindowPictures.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "support/MediaFixtures.h"
#include "support/ProgramLog.h"
#include "support/TempHome.h"
#include "CountingContext.h"
#include "LaunchedController.h"
#include "support/WidgetTestApp.h"
#include "ui/MessagesWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomIndicator.h"
#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "ui/OutputWindow.h"
#include "ui/PreviewGLSurface.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"
#include "support/PrivateXServer.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::pumpUntil;

using test::grab;
using test::mostlyColour;

class AppControllerShellTest : public test::LaunchedController {
protected:
    void SetUp() override
    {
        test::LaunchedController::SetUp();
        if (IsSkipped()) return;
        launch();
        shell = controller ? controller->shellWindows() : nullptr;
        ASSERT_TRUE(shell);
    }
    // A composition that paints its whole picture red, on deck A with the crossfader on deck A.
    void playRedOnDeckA()
    {
        const fs::path file = test::TempHome::path() / "red.fs";
        std::ofstream(file) << "/*{}*/\nvoid main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
        controller->deckManager()->setMix(0.0);
        controller->deckManager()->deck(0)->loadMedia(file.string());
    }

    ShellWindows* shell = nullptr;
};

TEST_F(AppControllerShellTest, ACompositionOnADeckReachesTheOutputAndThePreviews)
{
    playRedOnDeckA();
    // The output, read back as the still capture reads it.
    QImage output;
    ASSERT_TRUE(pumpUntil(
        [&] {
            output = controller->shellWindows()->hooks().captureOutput(QSize(64, 48));
            return mostlyColour(output, Qt::red);
        },
        30s))
        << "the composition never reached the output";

    // The previews of deck A and of the output show it too; deck B shows nothing of it.
    const std::array<PreviewView*, 3> previews = shell->previews();
    for (int channel : {0, 2}) {
        QImage preview;
        EXPECT_TRUE(pumpUntil(
            [&] {
                preview = grab(previews[channel]->glWindow());
                return mostlyColour(preview, Qt::red);
            },
            10s))
            << "preview " << channel;
    }
    EXPECT_FALSE(mostlyColour(grab(previews[1]->glWindow()), Qt::red));

    // The screen as the performer sees it, for a reviewer.
    const fs::path gallery = fs::path(PRASKET_TEST_BINARY_DIR) / "gallery";
    fs::create_directories(gallery);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString((gallery / "running.png").string()));
}

TEST_F(AppControllerShellTest, TheSeparatePreviewWindowsTakeOverThePicturesAndGiveThemBack)
{
    playRedOnDeckA();
    ASSERT_TRUE(pumpUntil([&] { return mostlyColour(shell->hooks().captureOutput(QSize(32, 24)), Qt::red); }, 30s));
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* layout : {"1", "0"}) {
        defaults.setString(layout, "windowLayoutMode");
        PreviewView* deckA = shell->previews()[0];
        EXPECT_EQ(deckA->window()->isVisible(), true) << "layout " << layout;
        EXPECT_TRUE(pumpUntil([&] { return mostlyColour(grab(deckA->glWindow()), Qt::red); }, 10s))
            << "layout " << layout;
    }
    EXPECT_EQ(shell->previews()[0], shell->mainPreviews()[0]);
}

// A preview set is drawn every fourth frame at rate tag 3 and handed to the presenter, which shows
// it or, when it still waits as the next set comes (a presenter held off for three frames, as on a
// busy machine), drops it: the sets handed over follow the rate, and each set shown swaps the
// output preview once.
TEST_F(AppControllerShellTest, PreviewsAreDrawnAtThePreviewUpdateRate)
{
    PreviewView* output = shell->previews()[2];
    auto counting = std::make_shared<test::CountingContext>(output->openGLContext(nullptr, nullptr));
    controller->stopDisplayLink();
    controller->renderer()->setPreviewContextForMix(counting, 0);
    controller->frameLoop()->renderSettings().previewUpdateRateTag.store(3);  // every 4th frame
    controller->startDisplayLink();
    const PreviewPresenter* presenter = controller->renderer()->previewPresenter();
    ASSERT_TRUE(presenter);
    ASSERT_TRUE(framesAdvance());
    struct Counts {
        double frames, swaps, shown, dropped;
    };
    auto counts = [&] {
        return Counts{double(controller->framesRendered()), double(counting->swaps.load()),
                      double(presenter->framesShown()), double(presenter->framesDropped())};
    };
    const Counts first = counts();
    ASSERT_TRUE(pumpUntil([&] { return controller->framesRendered() >= first.frames + 80; }, 60s));
    controller->stopDisplayLink();
    const Counts last = counts();
    controller->startDisplayLink();
    const double frames = last.frames - first.frames, swaps = last.swaps - first.swaps;
    const double shown = last.shown - first.shown, handedOver = shown + last.dropped - first.dropped;
    // A set may be on its way at either end: handed over but not yet shown, or swapped but not
    // yet counted.
    EXPECT_NEAR(handedOver, frames / 4.0, 2.0) << frames << " frames, " << shown << " sets shown";
    EXPECT_NEAR(swaps, shown, 1.0);
    EXPECT_GT(swaps, 0.0);
}

TEST_F(AppControllerShellTest, APlugInDroppedOnTheMainWindowIsInstalledForTheNextLaunch)
{
    const fs::path bundle = test::TempHome::path() / "Downloads" / "Glow.plugin";
    fs::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents" / "Info.plist") << "<plist/>";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(bundle.string()))});
    QWidget* main = shell->mainWindow();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main, &drop);
    EXPECT_TRUE(
        fs::exists(fs::path(platform::settingsFolder()) / "Plug-Ins" / "Glow.plugin" / "Contents" / "Info.plist"));
    EXPECT_TRUE(shell->messagesWindow()->isVisible()) << "the installation is said in the messages window";
}

// What went wrong anywhere reaches the messages window and lights the warning button: a deck's
// failed load, a failed save, and the media buffer's warning of a file whose keyframes are far
// apart. The info window shows the deck's buffer and media size, and the DJ-software light says
// what it is connected to.
TEST_F(AppControllerShellTest, ProblemsReachTheMessagesWindowAndTheWarningButton)
{
    const fs::path clip =
        test::mediaFixture("one-keyframe.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=5", "-c:v", "libx264",
                                                "-g", "1000", "-bf", "0", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty());
    const fs::path damaged = test::TempHome::path() / "damaged.png";
    std::ofstream(damaged) << "not a picture";
    shell->onMessages();  // the window open with its view
    shell->infoWindow()->show();
    const auto* view = shell->messagesWindow()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(view);
    const auto shows = [&](const std::string& text) {
        return view->toPlainText().contains(QString::fromStdString(text));
    };

    controller->deckManager()->deck(1)->loadMedia(damaged.string());
    EXPECT_TRUE(pumpUntil([&] { return shows("Cannot load " + damaged.string() + ": "); }, 10s))
        << view->toPlainText().toStdString();
    EXPECT_TRUE(shell->mediaWarningButton()->isVisible());

    reportSaveFailure("/settings/FXA1Presets", "No space left on device");
    EXPECT_TRUE(pumpUntil([&] { return shows("Could not save /settings/FXA1Presets: No space left on device"); }, 10s));

    controller->deckManager()->deck(0)->loadMedia(clip.string());
    EXPECT_TRUE(
        pumpUntil([&] { return shows("Warning: Distance between keyframes is greater than recommended."); }, 30s))
        << view->toPlainText().toStdString();
    const auto infoShows = [&](const QString& text) {
        for (const QLabel* label : shell->infoWindow()->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    };
    EXPECT_TRUE(pumpUntil([&] { return infoShows("64 x 48"); }, 10s)) << "deck A's media size";

    const NSCustomIndicator* light = shell->connectionIndicator();
    ASSERT_TRUE(light);
    EXPECT_TRUE(light->isVisible());
    EXPECT_EQ(light->toolTip(), "Not Connected") << "an interface is selected, no DJ software runs";
    EXPECT_LT(light->indicatorLevel(), 1.0) << "not lit as connected";

    // The button as the performer sees it, for a reviewer.
    const fs::path gallery = fs::path(PRASKET_TEST_BINARY_DIR) / "gallery";
    fs::create_directories(gallery);
    shell->mediaWarningButton()->parentWidget()->grab().save(
        QString::fromStdString((gallery / "warning-button.png").string()));
    shell->infoWindow()->grab().save(QString::fromStdString((gallery / "info-window.png").string()));
    shell->messagesWindow()->grab().save(QString::fromStdString((gallery / "messages-window.png").string()));
}

TEST_F(AppControllerShellTest, StillCapturesOfTheOutputGoToTheCapturesFolderOneAfterTheOther)
{
    playRedOnDeckA();
    ASSERT_TRUE(pumpUntil([&] { return mostlyColour(shell->hooks().captureOutput(QSize(32, 24)), Qt::red); }, 30s));
    const fs::path folder = ShellWindows::capturesFolder();
    EXPECT_FALSE(fs::exists(folder)) << "made only when a still is saved";
    shell->captureTransitionImage();
    shell->captureTransitionImage();
    const QImage first(QString::fromStdString((folder / "transitionImage.jpg").string()));
    const QImage second(QString::fromStdString((folder / "transitionImage 2.jpg").string()));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.size(), shell->previews()[2]->size()) << "the output preview's size";
    EXPECT_TRUE(mostlyColour(first, Qt::red));
}

// With the main window and its previews hidden nothing reads the mix after a frame, so the
// frames draw it straight into the view and keep no picture of it; a still asks for one.
TEST_F(AppControllerShellTest, AStillOfTheOutputIsSavedWhileNoPreviewIsShown)
{
    playRedOnDeckA();
    ASSERT_TRUE(pumpUntil([&] { return mostlyColour(shell->hooks().captureOutput(QSize(32, 24)), Qt::red); }, 30s));
    shell->windowManager().principalWindow()->hide();
    ASSERT_TRUE(framesAdvance());
    shell->captureTransitionImage();
    const QImage still(QString::fromStdString(ShellWindows::capturesFolder() + "/transitionImage.jpg"));
    ASSERT_FALSE(still.isNull()) << "no still was saved";
    EXPECT_TRUE(mostlyColour(still, Qt::red));
}

// A clip of one colour, decoded as any clip the performer plays.
fs::path colourClip(const std::string& colour)
{
    return test::mediaFixture(
        "colour-" + colour + ".mp4",
        {"-f", "lavfi", "-i", "color=c=" + colour + ":s=64x48:r=25:d=20", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

// Hiding the output window stops only its own picture: the previews and a still of the output
// still follow the decks, whichever way the window went.
TEST_F(AppControllerShellTest, WithTheOutputHiddenThePreviewsAndAStillGetNewPictures)
{
    const fs::path red = colourClip("red"), lime = colourClip("lime"), blue = colourClip("blue");
    ASSERT_FALSE(red.empty() || lime.empty() || blue.empty());
    controller->deckManager()->setMix(0.0);
    Deck* deckA = controller->deckManager()->deck(0);
    PreviewView* outputPreview = shell->previews()[2];
    deckA->loadMedia(red.string());
    ASSERT_TRUE(pumpUntil([&] { return mostlyColour(grab(outputPreview->glWindow()), Qt::red); }, 30s));

    const fs::path folder = ShellWindows::capturesFolder();
    const struct {
        const char* gesture;
        std::function<void()> hide;
        fs::path clip;
        QColor colour;
        const char* still;
    } cases[] = {
        {"the Output toggle", [&] { shell->showHideOutputWindow(); }, lime, QColor(0, 255, 0), "transitionImage.jpg"},
        {"closing the window", [&] { controller->outputWindow()->close(); }, blue, Qt::blue, "transitionImage 2.jpg"},
    };
    OutputMixSurface* surface = controller->outputWindow()->outputMixSurface();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        c.hide();
        ASSERT_TRUE(pumpUntil([&] { return !surface->isExposed(); }, 10s));
        ASSERT_TRUE(framesAdvance(10s)) << "no frames while the output is hidden";
        deckA->loadMedia(c.clip.string());
        EXPECT_TRUE(pumpUntil([&] { return mostlyColour(grab(outputPreview->glWindow()), c.colour); }, 30s))
            << "the output preview kept its old picture";
        shell->captureTransitionImage();
        EXPECT_TRUE(mostlyColour(QImage(QString::fromStdString((folder / c.still).string())), c.colour))
            << "the still is not the new picture";
        shell->showHideOutputWindow();
        ASSERT_TRUE(controller->outputWindow()->isVisible());
        ASSERT_TRUE(pumpUntil([&] { return surface->isExposed(); }, 10s));
    }
}

// The average red of the middle of a picture as the screen shows it: the stored colours, whatever
// the alpha beside them (a window's own pixels are stored premultiplied).
int middleRed(const QImage& picture)
{
    if (picture.isNull()) return -1;
    long sum = 0, count = 0;
    for (int y = picture.height() / 3; y < picture.height() * 2 / 3; ++y)
        for (int x = picture.width() / 3; x < picture.width() * 2 / 3; ++x, ++count)
            sum += qRed(picture.pixel(x, y));
    return count ? int(sum / count) : -1;
}

// A deck dimmed by its upfader is dimmed once in a still of the output, as on the screen.
TEST_F(AppControllerShellTest, AStillOfADimmedDeckIsAsBrightAsTheOutput)
{
    const fs::path grey = colourClip("0xBEBEBE");  // 190
    ASSERT_FALSE(grey.empty());
    controller->deckManager()->setMix(0.0);
    controller->deckManager()->setUpfader(0.5, 0);
    // One picture a frame: blended neighbours of a dimmed deck would not hold still.
    controller->frameLoop()->renderSettings().enableFrameBlending = false;
    controller->deckManager()->deck(0)->loadMedia(grey.string());
    int shown = -1;
    ASSERT_TRUE(pumpUntil(
        [&] {
            shown = middleRed(grab(controller->outputWindow()->outputMixSurface()));
            return shown > 80 && shown < 120;  // about half of 190
        },
        30s))
        << "the output reads " << shown;
    shell->captureTransitionImage();
    const int still =
        middleRed(QImage(QString::fromStdString(ShellWindows::capturesFolder() + "/transitionImage.jpg")));
    EXPECT_NEAR(still, shown, 6);
}

// Moving or resizing the windowed output by its content view outlines its picture while the
// button is down, so the performer sees the output's edges.
TEST_F(AppControllerShellTest, ResizingTheOutputWindowOutlinesItsPicture)
{
    playRedOnDeckA();
    OutputWindow* output = controller->outputWindow();
    QWidget* view = output->contentView();
    // Red inside, and the edge column white (the outline) or not.
    auto outlined = [&](bool wanted) {
        const QImage picture = grab(output->outputMixSurface());
        if (picture.isNull() || !mostlyColour(picture, Qt::red)) return false;
        const QColor edge = picture.pixelColor(0, picture.height() / 2);
        const bool white = edge.red() > 200 && edge.green() > 200 && edge.blue() > 200;
        return white == wanted;
    };
    ASSERT_TRUE(pumpUntil([&] { return outlined(false); }, 30s));
    const QPointF grip(view->width() - 4, view->height() - 4);
    QMouseEvent press(QEvent::MouseButtonPress, grip, view->mapToGlobal(grip), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    EXPECT_TRUE(pumpUntil([&] { return outlined(true); }, 10s)) << "no outline while resizing";
    QMouseEvent release(QEvent::MouseButtonRelease, grip, view->mapToGlobal(grip), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
    EXPECT_TRUE(pumpUntil([&] { return outlined(false); }, 10s)) << "the outline stayed";
}

// A settings folder that cannot be written is said in an alert that leaves the frames running:
// a copy restarted during a show draws its output at once.
using UnusableSettingsFolder = test::LaunchedController;

TEST_F(UnusableSettingsFolder, TheAlertLeavesTheOutputRunning)
{
    const fs::path folder = test::TempHome::path() / "Videos/Prasket";
    fs::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file where the folder should be";
    // Looks for a modal window once the launch has had time to put one up; stops with the test.
    bool blocked = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            blocked = true;
            modal->close();
        }
    });
    guard.start(3000);
    test::PlatraSimulator::useLinkEnvironment();
    controller = std::make_unique<AppController>();
    ASSERT_TRUE(controller->applicationWillFinishLaunching());
    EXPECT_FALSE(blocked) << "the alert held the launch until it was answered";
    controller->awakeFromNib();
    ASSERT_TRUE(controller->applicationDidFinishLaunching());
    EXPECT_TRUE(framesAdvance(30s));
    // The alert is still up when the guard has looked.
    ASSERT_TRUE(pumpUntil([&] { return !guard.isActive(); }, 60s));
    EXPECT_FALSE(blocked);
    const auto alerts = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(), [](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        return box && box->isVisible() && box->text().contains("cannot write its settings folder");
    })) << "the alert is not shown";
}

// Full screen and the pointer belong to the whole server: on a server of its own.
using AppControllerShellFullScreen = test::OwnXServer<AppControllerShellTest>;

TEST_F(AppControllerShellFullScreen, FullScreenTenTimesWithFramesRunningHidesTheCursorOverThePicture)
{
    // The screen chosen in the Window menu's screen list.
    const std::vector<std::string> screens = shell->hooks().outputScreens();
    ASSERT_FALSE(screens.empty());
    shell->hooks().selectOutputScreen(0);
    const QRect screen = QGuiApplication::screens().at(0)->geometry();
    DebugLogger::cleanUpDebugLogger();  // the log of this test's home
    // The log line gives the previews' own sizes, not the screen's.
    const std::array<PreviewView*, 3> previews = shell->previews();
    QString sizes;
    for (const PreviewView* preview : previews)
        sizes += QString("%1%2 x %3").arg(sizes.isEmpty() ? "" : ", ").arg(preview->width()).arg(preview->height());
    const std::string expected = QString("Entering full-screen mode (Output: %1 x %2, Pipeline: ")
                                     .arg(screen.width())
                                     .arg(screen.height())
                                     .toStdString();
    const std::string previewPart = "Preview (A, B, O): " + sizes.toStdString() + ")";
    for (int round = 0; round < 10; ++round) {
        controller->doFullscreen();
        ASSERT_TRUE(controller->isFullScreen());
        EXPECT_TRUE(pumpUntil([&] { return controller->outputWindow()->geometry() == screen; }, 5s))
            << "round " << round << " covers the chosen screen";
        ASSERT_TRUE(framesAdvance(30s)) << "round " << round;
        HideMouseView* view = shell->hideMouseView();
        ASSERT_TRUE(view) << "round " << round;
        QCursor::setPos(controller->outputWindow()->geometry().center());
        EXPECT_TRUE(pumpUntil(
            [&] {
                view->addTrackingRect();
                return view->hidesCursor();
            },
            5s))
            << "round " << round;
        controller->doFullscreen();
        ASSERT_FALSE(controller->isFullScreen());
        EXPECT_FALSE(shell->hideMouseView());
        EXPECT_FALSE(QGuiApplication::overrideCursor()) << "the cursor shows again";
        ASSERT_TRUE(framesAdvance(30s)) << "round " << round;
    }
    const std::vector<std::string> lines = test::programLogMessages();
    const auto entering =
        std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(expected, 0) == 0; });
    ASSERT_NE(entering, lines.end());
    EXPECT_NE(entering->find(previewPart), std::string::npos) << *entering << " / " << previewPart;
}

// A double click on the main window's output preview switches full screen on, and a second one off.
TEST_F(AppControllerShellFullScreen, ADoubleClickOnTheOutputPreviewSwitchesFullScreen)
{
    PreviewView* output = shell->mainPreviews()[2];
    ASSERT_TRUE(output);
    const auto doubleClick = [&] {
        const QPointF centre = QRectF(output->rect()).center();
        QMouseEvent event(QEvent::MouseButtonDblClick, centre, output->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(output, &event);
    };
    doubleClick();
    EXPECT_TRUE(controller->isFullScreen());
    ASSERT_TRUE(framesAdvance(30s));
    doubleClick();
    EXPECT_FALSE(controller->isFullScreen());
    ASSERT_TRUE(framesAdvance(30s));
}

// Several files dropped together on deck B's preview: each media file among them takes deck B's
// effect settings as its own; the file no media source takes is passed over, and nothing loads.
TEST_F(AppControllerShellTest, SeveralFilesDroppedOnADeckPreviewTakeThatDecksEffectSettings)
{
    const fs::path folder = test::TempHome::path() / "drops";
    fs::create_directories(folder);
    const std::vector<fs::path> files = {folder / "one.fs", folder / "notes.txt", folder / "two.fs"};
    for (const fs::path& file : files)
        std::ofstream(file) << "/*{}*/\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";
    QMimeData data;
    QList<QUrl> urls;
    for (const fs::path& file : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    data.setUrls(urls);
    PreviewView* deckB = shell->mainPreviews()[1];
    ASSERT_TRUE(deckB);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(deckB, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(deckB, &drop);
    EXPECT_TRUE(drop.isAccepted());

    FXManager& fx = controller->effects()->fxManager(1);
    for (const fs::path& file : {files[0], files[2]}) {
        const std::optional<std::string> settings = fx.effectSettingPathFor(file.string());
        ASSERT_TRUE(settings) << file;
        EXPECT_TRUE(fs::exists(*settings)) << file;
    }
    const std::optional<std::string> skipped = fx.effectSettingPathFor(files[1].string());
    EXPECT_FALSE(skipped && fs::exists(*skipped));
    EXPECT_FALSE(controller->deckManager()->deck(1)->mediaPath()) << "several files load nothing";
}

// A crossfader contour, set before the launch and removed after the test (the store of a test
// program outlives its tests).
class FullScreenWithContour : public test::OwnXServer<test::LaunchedController> {
protected:
    void TearDown() override
    {
        test::OwnXServer<test::LaunchedController>::TearDown();
        for (const char* key : {"contourEnable", "contourX"})
            platform::UserDefaults::standardUserDefaults().removeObjectForKey(key);
    }
};

// The Background transitions fade a full-screen output into the desktop as far as the picture's
// mix has gone: the mix the frame drew (here bent by the crossfader's contour), not the fader.
TEST_F(FullScreenWithContour, TheBackgroundTransitionsFadeTheWindowWithTheFramesMix)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    defaults.setBool(true, "contourEnable");
    defaults.setFloat(0.8f, "contourX");
    launch();
    controller->effects()->transitionManager().SAFEUpdateSelect(27);  // Background Left
    controller->deckManager()->setMix(0.25);
    controller->doFullscreen();
    ASSERT_TRUE(controller->isFullScreen());
    ASSERT_TRUE(framesAdvance());
    // Until the smoothed mix has settled and the poll has applied the last frame's opacity. The
    // frame's mix is read between two frames; the display lock is not held while events run (the
    // DJ link's reconnect timer, among others, takes it on this thread).
    double frameMix = -1.0, opacity = -1.0;
    EXPECT_TRUE(pumpUntil(
        [&] {
            controller->stopDisplayLink();
            const double mix = controller->frameLoop()->lastMixerFrame().mix;
            controller->startDisplayLink();
            const bool settled = std::fabs(mix - frameMix) < 1e-3;
            frameMix = mix;
            opacity = controller->outputWindow()->windowOpacity();
            return settled && std::fabs(mix - 0.25) > 0.05 && std::fabs(opacity - mix) < 0.01;
        },
        30s))
        << "the frame's mix " << frameMix << ", the window's opacity " << opacity;
    EXPECT_GT(std::fabs(frameMix - 0.25), 0.05) << "the contour bends the mix";
    EXPECT_NEAR(opacity, frameMix, 0.01);
    controller->doFullscreen();
    EXPECT_TRUE(pumpUntil([&] { return controller->outputWindow()->windowOpacity() == 1.0; }, 5s));
}

// Quit Prasket from the menu while media play: the performer is asked once, answers Yes, and the
// program ends (closing its windows on the way out is no second request to quit).
TEST_F(AppControllerShellTest, QuitWhileMediaPlayAsksOnceAndEnds)
{
    const fs::path clip = test::mediaFixture("quit-question.mp4", {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=25:d=4",
                                                                   "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.empty());
    controller->deckManager()->deck(0)->loadMedia(clip.string());
    ASSERT_TRUE(pumpUntil(
        [&] {
            const TimeSource* clock = controller->deckManager()->deck(0)->timeSource();
            return clock && std::fabs(clock->velocity()) > 0.2;
        },
        30s))
        << "deck A never played";
    QAction* quit = shell->menus().item("Prasket", "Quit Prasket");
    ASSERT_TRUE(quit);

    int questions = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        ++questions;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == "Yes") button->click();
    });
    answer.start(20);
    QTimer::singleShot(0, quit, &QAction::trigger);
    // A program that never ends. The timer ends with the test: fired later, the exit would end
    // every event loop of this process from then on, later tests' alerts included.
    QTimer neverEnds;
    neverEnds.setSingleShot(true);
    QObject::connect(&neverEnds, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    neverEnds.start(30000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(questions, 1);
}

}  // namespace
}  // namespace prasket
