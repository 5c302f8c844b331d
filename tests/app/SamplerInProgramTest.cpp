// The sampler panel in the running program (the application controller launched in-process on
// the test run's X server): the panel sits in the "Samples" window, a clip dropped on pad 1 with
// real drag data plays over the output when the pad's control is switched on, and the pad's
// pitch control sets its rate. Quit saves what the panel set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <thread>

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
#include "ui/ControlMapHelper.h"
#include "ui/PanelWindow.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

template <class Predicate>
bool pumpUntil(Predicate done, std::chrono::milliseconds limit = 30s)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class SamplerInProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        AppController::initialize();
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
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

    // A control source switches a control; the program's poll applies it.
    static void moveControl(ControlEnum number, double value)
    {
        ControlManager* controls = ControlMapHelperManager::sharedControlMapHelperManager().controlManager();
        ASSERT_TRUE(controls);
        controls->lockControlDefinitions();
        setControlDefinitionValue(controlDefinitionAt(number), value);
        touchControlDefinition(controlDefinitionAt(number));
        controls->unlockControlDefinitions();
    }

    // The green of the output picture's centre.
    QColor outputCentre()
    {
        const QImage picture = controller->shellWindows()->hooks().captureOutput(QSize(64, 48));
        return picture.isNull() ? QColor() : picture.pixelColor(32, 24);
    }

    std::unique_ptr<AppController> controller;
    SamplerView* view = nullptr;
};

TEST_F(SamplerInProgramTest, AClipDroppedOnPadOnePlaysWhenItsControlTriggersIt)
{
    const std::string clip =
        test::mediaFixture("sample-green.mp4", {"-f", "lavfi", "-i", "color=c=0x20E020:s=64x48:r=25:d=2", "-c:v",
                                                "libx264", "-pix_fmt", "yuv420p", "-crf", "4"})
            .string();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(clip))});
    SamplerSlotView& pad = *view->pad(0);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pad, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pad, &drop);
    ASSERT_TRUE(drop.isAccepted());
    ASSERT_TRUE(pumpUntil([&] { return sampler().bufferedMediaSource(0) != nullptr; })) << "the clip loads";

    auto green = [&] {
        const QColor centre = outputCentre();
        return centre.green() > 180 && centre.red() < 80 && centre.blue() < 80;
    };
    EXPECT_FALSE(green()) << "a loaded pad shows nothing until triggered";
    moveControl(49, 1.0);  // "Sample1"
    ASSERT_TRUE(pumpUntil([&] { return pad.isPlaying(); })) << "the poll applies the control and lights the pad";
    EXPECT_TRUE(pumpUntil(green, 20s)) << "the sample is laid over the output";

    moveControl(73, 1.0);  // "SamplePitch1"
    ASSERT_TRUE(pumpUntil([&] { return sampler().currentSamplerBank().samplerSettings(0)->_playRate == 1.08; }));
    EXPECT_DOUBLE_EQ(sampler().samplerChannel(0)->playRate(), 1.08);

    moveControl(57, 1.0);  // "SampleStop1"
    EXPECT_TRUE(pumpUntil([&] { return !pad.isPlaying(); }));

    // Quit saves the pad and its pitch.
    controller->applicationWillTerminate();
    controller.reset();
    SamplerManager reloaded;
    ASSERT_TRUE(reloaded.loadSettings(platform::settingsFolder() + "/MediaSamplePlayerSettings.xml"));
    EXPECT_EQ(reloaded.mediaPath(0), clip);
    EXPECT_DOUBLE_EQ(reloaded.currentSamplerBank().samplerSettings(0)->_playRate, 1.08);
    reloaded.samplerChannel(0)->ejectMedia();
}

}  // namespace
}  // namespace prasket
