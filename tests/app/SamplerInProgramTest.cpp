// The sampler panel in the running program (the application controller launched in-process on
// the test run's X server): the panel sits in the "Samples" window, a clip dropped on pad 1 with
// real drag data plays over the output when the pad's control is switched on (read back from the
// output), a pad dragged onto another plays from there, and the pitch controls set the pads'
// rates. Quit saves what the panel set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <thread>

#include "PumpEvents.h"
#include "app/AppController.h"
#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "effects/EdgeEffects.h"
#include "panels/sampler/SamplerSlotView.h"
#include "panels/sampler/SamplerView.h"
#include "platform/StandardPaths.h"
#include "render/TransitionUtils.h"
#include "sampler/SamplerManager.h"
#include "shell/ShellWindows.h"
#include "support/MediaFixtures.h"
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

}  // namespace
}  // namespace prasket
