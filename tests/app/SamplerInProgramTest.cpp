// The sampler panel in the running program (the application controller launched in-process on
// the test run's X server): the panel sits in the "Samples" window, a clip dropped on pad 1 with
// real drag data plays over the output when the pad's control is switched on (read back from the
// output), a pad dragged onto another plays from there, and the pitch controls set the pads'
// rates. Quit saves what the panel set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PumpEvents.h"
#include "app/AppController.h"
#include "app/PreferencesWindowServices.h"
#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "core/DebugLogger.h"
#include "effects/EdgeEffects.h"
#include "media/MediaSourceBuffer.h"
#include "ui/NSCustomButton.h"
#include "panels/sampler/SamplerSlotView.h"
#include "panels/sampler/SamplerView.h"
#include "platform/StandardPaths.h"
#include "render/TransitionUtils.h"
#include "sampler/SamplerManager.h"
#include "shell/ShellWindows.h"
#include "support/MediaFixtures.h"
#include "support/ProgramLog.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "support/PlatraSimulator.h"
#include "ui/ControlMapHelper.h"
#include "ui/PanelWindow.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

class SamplerInProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        AppController::initialize();
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
        test::PlatraSimulator::useLinkEnvironment();
        controller = std::make_unique<AppController>();
        controller->awakeFromNib();
        ASSERT_TRUE(controller->applicationDidFinishLaunching());
        ASSERT_TRUE(controller->shellWindows());
        view =
            static_cast<SamplerView*>(controller->shellWindows()->samplerWindow()->findChild<QWidget*>("SamplerView"));
        ASSERT_TRUE(view) << "the panel is in the Samples window";
        ASSERT_TRUE(view->samplerManager());
    }
    void TearDown() override
    {
        if (controller) controller->applicationWillTerminate();
        controller.reset();
    }

    SamplerManager& sampler() { return *view->samplerManager(); }
    const SamplerSettings& settings(uint32_t pad) { return *sampler().currentSamplerBank().samplerSettings(pad); }

    // Pads do not loop unless told, and a busy machine may take seconds from the trigger to a
    // still of the output: the clip plays for longer than any of the tests waits.
    static std::string greenClip()
    {
        return test::mediaFixture("sample-green-60s.mp4", {"-f", "lavfi", "-i", "color=c=0x20E020:s=64x48:r=25:d=60",
                                                           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "4"})
            .string();
    }

    // Drags the data over the pad and drops it there, as Qt delivers a drag (the drop goes to the
    // widget that accepted the drag); true when the pad took it.
    bool dragAndDrop(uint32_t pad, const QMimeData& data)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->pad(pad), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->pad(pad), &drop);
        return drop.isAccepted();
    }
    bool dropFile(uint32_t pad, const std::string& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        return dragAndDrop(pad, data);
    }
    bool waitFor(const std::function<bool()>& condition) { return test::pumpUntil(condition, 30s); }
    bool loaded(uint32_t pad)
    {
        return waitFor([&] { return sampler().bufferedMediaSource(pad) != nullptr; });
    }

    // A control source moves a control; the program's poll applies it.
    static void moveControl(ControlEnum number, double value)
    {
        ControlManager* controls = ControlMapHelperManager::sharedControlMapHelperManager().controlManager();
        ASSERT_TRUE(controls);
        controls->lockControlDefinitions();
        setControlDefinitionValue(controlDefinitionAt(number), value);
        touchControlDefinition(controlDefinitionAt(number));
        controls->unlockControlDefinitions();
    }

    // Whether the centre of the output picture shows the green sample.
    bool outputShowsTheSample()
    {
        const QImage picture = controller->shellWindows()->hooks().captureOutput(QSize(64, 48));
        if (picture.isNull()) return false;
        const QColor centre = picture.pixelColor(32, 24);
        return centre.green() > 180 && centre.red() < 80 && centre.blue() < 80;
    }

    std::unique_ptr<AppController> controller;
    SamplerView* view = nullptr;
};

TEST_F(SamplerInProgramTest, AClipDroppedOnPadOnePlaysWhenItsControlTriggersIt)
{
    const std::string clip = greenClip();
    ASSERT_TRUE(dropFile(0, clip));
    ASSERT_TRUE(loaded(0)) << "the clip loads";
    EXPECT_FALSE(outputShowsTheSample()) << "a loaded pad shows nothing until triggered";

    moveControl(49, 1.0);  // "Sample1"
    ASSERT_TRUE(waitFor([&] { return view->pad(0)->isPlaying(); })) << "the poll applies it and lights the pad";
    EXPECT_TRUE(waitFor([&] { return outputShowsTheSample(); })) << "the sample is laid over the output";

    moveControl(73, 1.0);  // "SamplePitch1"
    ASSERT_TRUE(waitFor([&] { return settings(0)._playRate == 1.08; }));
    EXPECT_DOUBLE_EQ(sampler().samplerChannel(0)->playRate(), 1.08) << "a pitch pad takes the rate at once";

    moveControl(57, 1.0);  // "SampleStop1"
    EXPECT_TRUE(waitFor([&] { return !view->pad(0)->isPlaying(); }));
    EXPECT_TRUE(waitFor([&] { return !outputShowsTheSample(); }));

    // Quit saves the pad and its pitch.
    controller->applicationWillTerminate();
    controller.reset();
    SamplerManager reloaded;
    ASSERT_TRUE(reloaded.loadSettings(platform::settingsFolder() + "/MediaSamplePlayerSettings.xml"));
    EXPECT_EQ(reloaded.mediaPath(0), clip);
    EXPECT_DOUBLE_EQ(reloaded.currentSamplerBank().samplerSettings(0)->_playRate, 1.08);
    reloaded.samplerChannel(0)->ejectMedia();
}

TEST_F(SamplerInProgramTest, APadDraggedOntoAnotherPlaysFromThere)
{
    ASSERT_TRUE(dropFile(0, greenClip()));
    ASSERT_TRUE(loaded(0));
    const std::unique_ptr<QMimeData> drag(view->pad(0)->dragData());
    ASSERT_TRUE(dragAndDrop(3, *drag));
    ASSERT_TRUE(loaded(3));
    EXPECT_FALSE(sampler().mediaPath(0));
    EXPECT_EQ(view->pad(3)->mediaPath(), greenClip());

    moveControl(52, 1.0);  // "Sample4"
    EXPECT_TRUE(waitFor([&] { return outputShowsTheSample(); }));
}

TEST_F(SamplerInProgramTest, ATempoSyncedPadKeepsItsRateUntilItsNextTrigger)
{
    ASSERT_TRUE(dropFile(2, greenClip()));
    ASSERT_TRUE(loaded(2));
    sampler().changeSamplerSettings(2, [](SamplerSettings& s) { s._playRateMode = kSamplePlayRateSyncToBPM; });
    const double before = sampler().samplerChannel(2)->playRate();
    moveControl(75, 0.0);  // "SamplePitch3"
    ASSERT_TRUE(waitFor([&] { return settings(2)._playRate == 0.92; }));
    EXPECT_DOUBLE_EQ(sampler().samplerChannel(2)->playRate(), before);
    EXPECT_DOUBLE_EQ(settings(1)._playRate, 1.0) << "only its own pad";
}

// A pad whose file cannot be played says so as a deck does: in the log, in the messages window,
// with the warning button lit; a press says it again and does not light the pad. The files: an
// H.264 clip cut short (its index, written at the end, is gone), one whose container opens but
// whose video cannot be decoded (its decoder set-up damaged), a letter named as a movie, and a
// picture too large to open.
TEST_F(SamplerInProgramTest, APadThatCannotPlayItsFileSaysWhyAndIsNotLit)
{
    const std::string whole =
        test::mediaFixture("sample-whole-10s.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=10", "-c:v",
                                                    "libx264", "-pix_fmt", "yuv420p"})
            .string();
    const std::string large =
        test::mediaFixture("too-large-9000x8000.png",
                           {"-f", "lavfi", "-i", "color=c=red:s=9000x8000", "-frames:v", "1", "-pix_fmt", "rgb24"})
            .string();
    ASSERT_FALSE(whole.empty() || large.empty());
    const auto bytes = std::filesystem::file_size(whole);
    ASSERT_GT(bytes * 3 / 10, 65536u);
    const auto home = test::TempHome::path();
    const auto cut = [&](const char* name, uintmax_t keep) {
        const std::string path = (home / name).string();
        EXPECT_EQ(test::runProgram({"sh", "-c", "head -c \"$0\" \"$1\" > \"$2\"", std::to_string(keep), whole, path}),
                  0);
        return path;
    };
    const std::string letter = (home / "bad.mp4").string();
    std::ofstream(letter) << "Dear DJ, this is a letter and not a movie.\n";
    const struct {
        uint32_t pad;
        std::string file;
        std::string reason;
    } cases[] = {
        {0, cut("cut to 30 percent.mp4", bytes * 3 / 10), "the file is truncated or damaged"},
        {5, cut("first 64 KB.mp4", 65536), "the file is truncated or damaged"},
        {2, test::damagedCodecSetUp(whole, home / "undecodable.mp4").string(), "the file is truncated or damaged"},
        {3, letter, "the file is not a video"},
        {4, large, "the picture is 9000 x 8000 pixels, too large to open"},
    };
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home
    ShellWindows& shell = *controller->shellWindows();
    shell.onMessages();  // the window open with its view
    const auto* messages = shell.messagesWindow()->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(messages);
    const auto shows = [&](const std::string& text) {
        return messages->toPlainText().contains(QString::fromStdString(text));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string onPad = c.file + " on sample pad " + std::to_string(c.pad + 1) + ": " + c.reason;
        ASSERT_TRUE(dropFile(c.pad, c.file));
        EXPECT_TRUE(waitFor([&] { return shows("Cannot load " + onPad); })) << messages->toPlainText().toStdString();
        EXPECT_TRUE(shell.mediaWarningButton()->isVisible());
        const std::vector<std::string> log = test::programLogMessages();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind("Cannot load " + onPad, 0) == 0;
        })) << "not in the log";
        EXPECT_EQ(messages->toPlainText().count(QString::fromStdString("Cannot load " + onPad)), 1) << "told once";

        moveControl(ControlEnum(49 + c.pad), 1.0);  // "Sample<n>", in the default play-all mode
        EXPECT_TRUE(waitFor([&] { return shows("Cannot play " + onPad); }));
        EXPECT_FALSE(sampler().samplerChannel(c.pad)->isPlaying());
        EXPECT_FALSE(view->pad(c.pad)->isPlaying()) << "the pad is lit with nothing to play";
    }
    EXPECT_FALSE(messages->toPlainText().contains("Decompression")) << "a decoder's error number is no reason";
}

// Decks and pads share the frame cache preference: together they hold no more than it, a pad
// taking no more than the few frames ahead that it plays.
TEST(PadFrameCache, DecksAndPadsTogetherStayWithinThePreference)
{
    constexpr uint64_t kGB = 1ull << 30;
    const struct {
        long requested;
        uint64_t memory;
        uint32_t deck, pad;
        long stored;
    } cases[] = {
        {1000, 24 * kGB, 376, 31, 1000},     // the default: eight pads hold 248 MB
        {0, 24 * kGB, 0, 0, 0},              // caching off
        {100, 24 * kGB, 38, 3, 100},         // a small cache: the pads keep their share of it
        {20000, 24 * kGB, 9856, 36, 20000},  // a large one: a pad needs no more than it plays
        {30000, 8 * kGB, 3577, 36, 7442},    // lowered to the memory less 750 MB
    };
    for (const auto& c : cases) {
        long stored = -1;
        const FrameCacheShares shares = frameCacheShares(c.requested, c.memory, &stored);
        EXPECT_EQ(shares.perDeck, c.deck) << c.requested;
        EXPECT_EQ(shares.perPad, c.pad) << c.requested;
        EXPECT_EQ(stored, c.stored) << c.requested;
        EXPECT_EQ(frameCacheMBPerDeck(c.requested, c.memory), c.deck);
    }
    for (const uint64_t memory : {2 * kGB, 8 * kGB, 24 * kGB})
        for (long requested = 0; requested <= 40000; requested += 37) {
            long stored = 0;
            const FrameCacheShares shares = frameCacheShares(requested, memory, &stored);
            ASSERT_LE(2 * long(shares.perDeck) + long(SamplerManager::kNumChannels) * long(shares.perPad), stored)
                << requested << " MB on " << memory / kGB << " GB";
            ASSERT_GE(shares.perDeck, shares.perPad) << requested;
        }

    // What a 1080p pad holds with the default share: pictures as decoded, 4:2:0.
    MediaSourceBuffer ring;
    ring.setCacheSize(frameCacheShares(1000, 24 * kGB).perPad);
    ring.scaleForSize(1920 * 1080 * 3 / 2);
    EXPECT_EQ(ring.bufferSize(), 10);
    EXPECT_FALSE(ring.hasWarning());
}

}  // namespace
}  // namespace prasket
