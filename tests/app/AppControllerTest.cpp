// The application controller run in-process on the test run's X server: launch, full screen on
// and off with frames running, and quit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QScreen>
#include <QSettings>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "ExportPerformer.h"
#include "TestMediaSources.h"
#include "app/AppController.h"
#include "media/MediaSource.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/ExportWindows.h"
#include "core/DebugLogger.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "effects/EdgeEffects.h"
#include "render/TransitionUtils.h"
#include "platform/RootGLContext.h"
#include "platform/WindowFrames.h"
#include "support/ChildProcess.h"
#include "support/DeckRecording.h"
#include "support/MediaFixtures.h"
#include "LaunchedController.h"
#include "PumpEvents.h"
#include "support/ProgramLog.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "shell/RecordingWindows.h"
#include "ui/OutputWindow.h"
#include "ui/PreviewView.h"
#include "support/PrivateXServer.h"

// Last: Xlib's macros (None, Bool) would break the Qt headers above.
#include <X11/Xlib.h>

namespace prasket {
namespace {

using namespace std::chrono_literals;

using test::pumpUntil;

// A launched controller, quit at the end of the test as the application quits.
class AppControllerTest : public test::LaunchedController {
protected:
    void SetUp() override
    {
        test::LaunchedController::SetUp();
        if (IsSkipped()) return;
        // The store of a test program stays at the first test's file: start from the defaults.
        for (const char* key :
             {"useSwapInterval1", "linkXFaderToXFader", "linkXFaderToAutofade", "outputQuality", "WindowFrame Output"})
            defaults().removeObjectForKey(key);
    }
    static platform::UserDefaults& defaults() { return platform::UserDefaults::standardUserDefaults(); }
};

TEST(AppControllerMediaKinds, EveryMediaKindIsRegisteredInOrderOfFirstMatch)
{
    AppController::initialize();
    std::vector<std::string> names;
    // Other tests of this program register stand-ins of their own, named Test...
    for (const MediaSourceClass* kind : MediaSource::registeredClasses())
        if (std::string(kind->name()).rfind("Test", 0) != 0) names.push_back(kind->name());
    const std::vector<std::string> expected = {"VideoSource",    "CompositionSource", "DVInputSource",
                                               "ImageSource",    "AlbumArtMP3Source", "AlbumArtM4ASource",
                                               "DVScratchSource"};
    EXPECT_EQ(names, expected);
    const struct {
        const char* path;
        const char* kind;
    } cases[] = {{"/m/a.mov", "VideoSource"},
                 {"/m/a.png", "ImageSource"},
                 {"/m/a.GIF", "ImageSource"},
                 {"/m/a.mp3", "AlbumArtMP3Source"},
                 {"/m/a.m4a", "AlbumArtM4ASource"},
                 {"/live/camera.DVInputStream", "DVInputSource"},
                 {"/live/camera.DVScratchStream", "DVScratchSource"}};
    for (const auto& c : cases) {
        const MediaSourceClass* kind = MediaSource::_mediaSourceClassForFile(c.path);
        ASSERT_TRUE(kind) << c.path;
        EXPECT_STREQ(kind->name(), c.kind) << c.path;
    }
    EXPECT_TRUE(MediaSource::isAudioOnlyFile("/m/a.mp3"));
}

// Full screen covers the whole screen: on a server of its own, away from other test programs.
using AppControllerFullScreen = test::OwnXServer<AppControllerTest>;

TEST_F(AppControllerFullScreen, TenFullScreenTogglesWithFramesRunningThenQuitSavesTheSettings)
{
    launch();
    const QRect windowed = controller->outputWindow()->geometry();
    for (int round = 0; round < 10; ++round) {
        controller->doFullscreen();
        EXPECT_EQ(controller->isFullScreen(), round % 2 == 0);
        EXPECT_TRUE(framesAdvance()) << "round " << round;
    }
    EXPECT_EQ(controller->outputWindow()->geometry(), windowed);
    controller->applicationWillTerminate();
    EXPECT_TRUE(std::filesystem::exists(test::TempHome::path() / "Videos/Prasket/Control Mappings/_AUTOSAVE.xml"));
    for (const char* presets : {"PresetFX.xml", "PresetTransitions.xml", "PresetFXSequences.xml", "PresetMixerFX.xml",
                                "PresetMediaBanks.xml", "PresetSampleBanks.xml"})
        EXPECT_TRUE(std::filesystem::exists(test::TempHome::path() / "Videos/Prasket" / presets)) << presets;
    // The output window comes back where it was at the next launch.
    const auto saved = platform::savedWindowFrame(defaults(), AppController::kOutputFrameName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, windowed);
}

TEST_F(AppControllerTest, LaunchAppliesTheStoredOutputAndMixerPreferences)
{
    defaults().setBool(false, "useSwapInterval1");
    defaults().setBool(false, "linkXFaderToXFader");
    defaults().setBool(true, "linkXFaderToAutofade");
    defaults().setString("0", "outputQuality");  // used to end every launch
    const QRect saved(300, 200, 400, 300);
    platform::saveWindowFrame(defaults(), AppController::kOutputFrameName, saved);
    EXPECT_FALSE(TransitionUtils::sharedTransitionUtilsExists());

    launch();
    EXPECT_EQ(controller->outputWindow()->geometry(), saved);
    EXPECT_EQ(controller->outputWindow()->outputMixSurface()->format().swapInterval(), 0);
    EXPECT_TRUE(controller->autofadeLinked());
    // Made on the main thread before the first frame, which reads it.
    EXPECT_TRUE(TransitionUtils::sharedTransitionUtilsExists());
    // The border-fill selection stored as 0 is None.
    EdgeEffectUtils& edgeEffects = EdgeEffectUtils::sharedEdgeEffectUtils();
    EXPECT_EQ(edgeEffects.getTitleForTag(0), "None");
    EXPECT_EQ(edgeEffects.getMaxTag(), 4);

    controller->applicationWillTerminate();
    EXPECT_FALSE(TransitionUtils::sharedTransitionUtilsExists());
    EXPECT_EQ(edgeEffects.getMaxTag(), -1) << "the next launch numbers the edge effects from 0 again";
}

TEST_F(AppControllerTest, WithoutASavedFrameTheOutputWindowIsCentred)
{
    platform::saveWindowFrame(defaults(), AppController::kOutputFrameName, QRect(-5000, -5000, 320, 240));
    launch();  // the saved frame is on no screen
    const QRect frame = controller->outputWindow()->geometry();
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(controller->outputWindow()->outputMixSurface()->format().swapInterval(), 1);
    EXPECT_FALSE(controller->autofadeLinked());
}

// A hand-edited output frame far larger than the screens would take memory for its pixels until
// the system ends the program: the window comes up within the screens instead.
TEST_F(AppControllerTest, AHugeSavedOutputFrameIsKeptWithinTheScreens)
{
    defaults().setString("10 10 1000000000 1000000000", "WindowFrame Output");
    launch();
    const QRect frame = controller->outputWindow()->geometry();
    EXPECT_TRUE(platform::screensArea().contains(frame))
        << frame.x() << " " << frame.y() << " " << frame.width() << " x " << frame.height();
    EXPECT_TRUE(framesAdvance());
}

// Asks the quit question with `answer` ready: the button is clicked once the question shows and
// frames have gone on under it. Answers whether to quit; `asked` tells whether it showed.
bool quitAnswering(AppController& controller, const QString& answer, bool& asked)
{
    asked = false;
    uint64_t framesWhenShown = 0;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (!asked) {
            asked = true;
            EXPECT_EQ(box->text(), "Media playing is still playing");
            framesWhenShown = controller.framesRendered();
            return;
        }
        if (controller.framesRendered() < framesWhenShown + 3) return;  // the mix runs on meanwhile
        for (QAbstractButton* button : box->buttons())
            if (button->text() == answer) button->click();
    });
    answerer.start();
    return controller.applicationShouldTerminate();
}

TEST_F(AppControllerTest, QuitAsksOnlyWhileADeckPlays)
{
    test::registerTestSources();
    launch();
    bool asked = false;
    EXPECT_TRUE(quitAnswering(*controller, "No", asked));
    EXPECT_FALSE(asked);

    Deck& deck = *controller->deckManager()->deck(0);
    deck.loadMedia(std::string("/media/playing.tready"));
    ASSERT_TRUE(pumpUntil([&] { return deck.mediaSource() != nullptr; }, 10s));
    deck.play(true, true);
    EXPECT_FALSE(quitAnswering(*controller, "No", asked));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(framesAdvance());
    EXPECT_TRUE(quitAnswering(*controller, "Yes", asked));
    EXPECT_TRUE(asked);
}

// Every settings file the quit cannot write is logged with its path and why (a folder stands
// where each file should go: no save can replace it, whoever runs the test).
TEST_F(AppControllerTest, SettingsThatCannotBeSavedAtQuitAreLoggedWithPathAndReason)
{
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    launch();
    const std::string folder = platform::settingsFolder();
    const char* const files[] = {"FXA1Presets",        "FXB1Presets",    "FXO1Presets", "TransitionO1Presets",
                                 "ImageFX1Presets",    "TextFX1Presets", "LinkLibrary", "VideoInput.xml",
                                 "AdvancedOutput.xml", "MediaBank.xml"};
    for (const char* file : files) {
        std::filesystem::remove_all(folder + "/" + file);
        std::filesystem::create_directories(folder + "/" + file + "/kept");
    }
    controller->applicationWillTerminate();
    const std::vector<std::string> lines = test::programLogMessages();
    for (const char* file : files) {
        const std::string expected = "Could not save " + folder + "/" + file + ": Is a directory";
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
}

TEST_F(AppControllerTest, AFileStillOpeningAtQuitLogsBeforeTheClosingLine)
{
    // One keyframe in 150 frames: opening the file logs a warning from the opening thread.
    const auto clip =
        test::mediaFixture("one-keyframe.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=5", "-c:v", "libx264",
                                                "-g", "1000", "-bf", "0", "-pix_fmt", "yuv420p"});
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    launch();
    for (unsigned deck = 0; deck < 2; ++deck)
        controller->deckManager()->deck(deck)->loadMedia(clip.string());
    controller->applicationWillTerminate();  // while both files are still opening

    const auto lines = test::programLogMessages();
    const auto closing = std::find(lines.begin(), lines.end(), "Closing Prasket");
    ASSERT_NE(closing, lines.end());
    EXPECT_EQ(std::count(lines.begin(), closing, "Warning: Keyframe distances are large (max: 150, min: 150)"), 2);
    EXPECT_TRUE(std::none_of(closing, lines.end(), [](const std::string& line) {
        return line.rfind("Warning", 0) == 0;
    })) << "a load wrote to the log after the closing line";
}

// Two clicks at the middle of the output picture, through the X server and Qt's whole input
// path. They are sent to the picture's own window rather than made with the shared pointer, so
// that tests running at once on the same X server neither take nor give each other clicks.
void doubleClickInto(QWindow& surface)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const QPoint local(surface.width() / 2, surface.height() / 2);
    const QPoint global = surface.mapToGlobal(local);
    static Time time = 1000;
    for (int click = 0; click < 2; ++click) {
        for (const bool press : {true, false}) {
            XEvent event{};
            XButtonEvent& button = event.xbutton;
            button.type = press ? ButtonPress : ButtonRelease;
            button.display = display;
            button.window = Window(surface.winId());
            button.root = DefaultRootWindow(display);
            button.time = time += 50;  // a hand is not faster
            button.x = local.x();
            button.y = local.y();
            button.x_root = global.x();
            button.y_root = global.y();
            button.state = press ? 0 : Button1Mask;
            button.button = Button1;
            button.same_screen = True;
            XSendEvent(display, button.window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
        }
    }
    XFlush(display);
    XCloseDisplay(display);
    time += 1000;  // the next pair is a double click of its own
}

TEST_F(AppControllerFullScreen, DoubleClickInTheOutputTogglesFullScreen)
{
    launch();
    QWindow& surface = *controller->outputWindow()->outputMixSurface();
    doubleClickInto(surface);
    EXPECT_TRUE(pumpUntil([&] { return controller->isFullScreen(); }, 10s));
    EXPECT_TRUE(framesAdvance());
    doubleClickInto(surface);
    EXPECT_TRUE(pumpUntil([&] { return !controller->isFullScreen(); }, 10s));
    EXPECT_TRUE(framesAdvance());
}

// "Export a Recording..." from start to end as a performer goes through it: the recording is
// chosen in the open dialog, its missing clip is
// relocated, the Export window's button asks where to write, the Exporting window shows the
// picture while the movie is written with the output and panel windows out of the way, and the
// live output and the windows come back afterwards. A clip that still cannot be loaded is said.
TEST_F(AppControllerTest, ARecordingIsExportedThroughItsWindowsAndTheLiveOutputComesBack)
{
    launch();
    const std::filesystem::path folder = test::TempHome::path() / "export-run";
    std::filesystem::create_directories(folder);
    const std::string clip = (folder / "clip.mov").string(), recording = (folder / "show.PrasketPerformance").string();
    ASSERT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=2", "-c:v",
                                "mjpeg", "-q:v", "3", clip}),
              0);
    const std::string gone = (folder / "gone/clip.mov").string(), stillGone = (folder / "also-gone/clip.mov").string();
    RecordingWindows& recordingWindows = *controller->recordingWindows();
    // The windows the export puts aside, by title, that are shown: the info window is shown
    // here, the media window stays hidden as at launch.
    const std::set<std::string> putAside = {"Master Output", "Control", "MediaBank", "Presets", "Info"};
    const auto shownTitles = [&] {
        std::set<std::string> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && putAside.contains(widget->windowTitle().toStdString()))
                shown.insert(widget->windowTitle().toStdString());
        return shown;
    };
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == "Info") widget->show();
    ASSERT_EQ(shownTitles(), (std::set<std::string>{"Control", "Info", "Master Output"}));

    struct Case {
        const char* name;
        const std::string& recordedClip;
        std::optional<std::string> relocatedTo;
        bool clipInMovie;
    };
    const Case cases[] = {{"the clip where it was", clip, std::nullopt, true},
                          {"the clip relocated", gone, clip, true},
                          {"the clip relocated to a file that is gone too", gone, stillGone, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string movie = (folder / (std::string(c.name) + ".mov")).string();
        test::writeDeckRecording(recording, c.recordedClip, 1.0, 64, 48);
        std::filesystem::remove(recording + ".relocatedFiles.xml");
        std::vector<std::string> askedToRelocate;
        recordingWindows.setRelocateFunction([&](const std::vector<std::string>& missing) {
            askedToRelocate = missing;
            return std::optional<std::vector<std::string>>(std::vector<std::string>{*c.relocatedTo});
        });
        const std::set<std::string> before = shownTitles();

        bool previewShown = false;
        std::set<std::string> shownDuringExport;
        std::string alert;
        test::ExportPerformer performer(recording, movie, [&](QWidget* widget) {
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                alert = box->text().toStdString();
                box->accept();
            } else if (auto* exporting = dynamic_cast<ExportingWindow*>(widget)) {
                if (exporting->preview()->glWindow() && exporting->preview()->glWindow()->hasPicture())
                    previewShown = true;
                for (const std::string& title : shownTitles())
                    shownDuringExport.insert(title);
            }
        });
        performer.start();
        controller->exportARecording();
        performer.stop();

        EXPECT_TRUE(performer.exportClicked());
        if (c.relocatedTo) {
            EXPECT_EQ(askedToRelocate, std::vector<std::string>{gone});
            EXPECT_TRUE(std::filesystem::exists(recording + ".relocatedFiles.xml"));
        } else {
            EXPECT_EQ(askedToRelocate, std::vector<std::string>{});
            // The first dialog opens in the Videos folder, the next where the user last chose a file.
            EXPECT_EQ(performer.dialogFolders(),
                      (std::vector<std::string>{(test::TempHome::path() / "Videos").string(), folder.string()}));
        }
        if (c.clipInMovie)
            EXPECT_EQ(alert, "");
        else
            EXPECT_NE(alert.find("could not be loaded"), std::string::npos) << alert;
        EXPECT_TRUE(previewShown) << "the Exporting window showed the picture";
        EXPECT_EQ(shownDuringExport, std::set<std::string>{});
        EXPECT_EQ(shownTitles(), before) << "the windows did not come back as they were";
        ASSERT_TRUE(std::filesystem::exists(movie));
        EXPECT_EQ(test::processOutput({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                       "-show_entries", "stream=width,height,nb_read_frames", "-of", "csv=p=0", movie}),
                  "64,48,30\n");
        EXPECT_TRUE(framesAdvance()) << "the live output runs again";
    }
}

// No export while a recording runs: it would take the decks and stop the frames under it.
TEST_F(AppControllerTest, NoExportStartsWhileARecordingRuns)
{
    launch();
    RecordingWindows& recordingWindows = *controller->recordingWindows();
    bool asked = false;
    recordingWindows.setLoadPanelFunction([&]() -> std::optional<std::string> {
        asked = true;
        return std::nullopt;
    });
    recordingWindows.showRecordWindow((test::TempHome::path() / "running.PrasketPerformance").string());
    recordingWindows.onRecord();
    ASSERT_TRUE(recordingWindows.isRecording());
    controller->exportARecording();
    EXPECT_FALSE(asked);
    EXPECT_TRUE(recordingWindows.isRecording());
    recordingWindows.onStopRecording();
    controller->exportARecording();
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace prasket
