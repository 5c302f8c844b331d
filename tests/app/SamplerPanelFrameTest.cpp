// The sampler panel as the application wires it (SamplerServices with its panel) in whole
// frames: a clip dropped on a pad with real drag data plays over the mix when the pad's control
// triggers it (read back from the output), and the pitch controls set the pads' rates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/SamplerServices.h"
#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "effects/BuiltInTransitions.h"
#include "media/VideoSource.h"
#include "panels/sampler/SamplerMiniSettingsView.h"
#include "panels/sampler/SamplerSettingsEditor.h"
#include "panels/sampler/SamplerSlotView.h"
#include "render/UnitStages.h"
#include "sampler/SampleCompositionFXUnits.h"
#include "sampler/SamplerControls.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/NSCustomKnob.h"

namespace prasket::test {
namespace {

// Puts a SamplerServices and its panel into the fixture's frame loop and drives them from the test
// thread with hand-made Qt drag events and control moves. A drop on a pad gives the manager a
// path, and the source is buffered some time later, so each test waits for it before it triggers
// the pad. A control move is written into its definition and then applied by an explicit poll, so
// its effect on the pad can be checked at once. The picture is different: it needs stepped frames,
// and is judged by the colour at the centre of the output.
class SamplerPanelFrameTest : public FrameLoopFixture {
protected:
    // The pitch control of pad 0; pad n has 73 + n, so the third pad, index 2, listens to 75.
    static constexpr ControlEnum kPitchControl = 73;

    // Two seconds of flat colour with green 0xE0 (224) and 0x20 (32) in both other channels, far
    // from the limits sampleShown tests. Tests call this again to compare paths, so the fixture's
    // name and arguments must stay the same between calls.
    static std::string greenClip()
    {
        return mediaFixture("sample-green.mp4", {"-f", "lavfi", "-i", "color=c=0x20E020:s=64x48:r=25:d=2", "-c:v",
                                                 "libx264", "-pix_fmt", "yuv420p", "-crf", "4"})
            .string();
    }

    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        FrameLoopFixture::SetUp();
        VideoSource::load();
        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInTransitions(*units);
        UnitSources sources;
        sources.builtInUnits = units;
        sources.sampleCompositionUnits = [] { return std::make_unique<SampleCompositionFXUnits>(); };
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
        // The definitions exist before the manager that hands them out, and TearDown frees them
        // only after that manager is gone.
        createControlDefinitions();
        controls = std::make_unique<ControlManager>();
        sampler = std::make_unique<SamplerServices>(loop, nullptr, TempHome::path().string());
        // Plugged in before setParts, so that the parts the loop receives already carry the
        // sampler's services.
        sampler->plugInto(parts.mixer.services);
        loop.setParts(parts);
        view = sampler->createView();
    }

    void TearDown() override
    {
        // Null when SetUp returned early: gtest runs TearDown even then.
        if (sampler) sampler->ejectAll();
        sampler.reset();
        controls.reset();
        freeControlDefinitions();
        FrameLoopFixture::TearDown();
    }

    SamplerManager& manager() { return sampler->manager(); }

    // Drags the data over the pad and drops it there, as Qt delivers a drag: the drop goes to
    // the widget that accepted the drag.
    bool dragAndDrop(uint32_t pad, const QMimeData& data)
    {
        // The Qt events keep only a pointer to the data, so the caller's QMimeData must outlive
        // both sends.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->pad(pad), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->pad(pad), &drop);
        return drop.isAccepted();
    }
    // A file dragged from a file manager.
    bool dropFile(uint32_t pad, const std::string& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        return dragAndDrop(pad, data);
    }

    // Handles Qt events between looks, for at most 20 seconds, and steps no frame meanwhile; false
    // means the source never came.
    bool waitForSource(uint32_t pad)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
            if (manager().bufferedMediaSource(pad)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // A control source moves the control, then the main-thread poll applies it.
    void moveControl(ControlEnum number, double value)
    {
        // Value and touch are set under one lock, so that no other holder of the lock sees the one
        // without the other.
        controls->lockControlDefinitions();
        ControlDefinition* definition = controls->controlDefinition(number);
        setControlDefinitionValue(definition, value);
        touchControlDefinition(definition);
        controls->unlockControlDefinitions();
        sampler->pollTick(controls.get());
    }

    bool sampleShown()
    {
        const RGBA colour = centre();
        return colour[1] > 180 && colour[2] < 60;
    }

    // Answers at the first frame that matches, so with false and nothing showing it returns after
    // one step. Each miss sleeps 2 ms: 200 misses allow at least 400 ms besides the drawing.
    bool stepUntilShown(bool shown, int frames = 200)
    {
        for (int frame = 0; frame < frames; ++frame) {
            step();
            if (sampleShown() == shown) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::unique_ptr<ControlManager> controls;
    std::unique_ptr<SamplerServices> sampler;
    SamplerView* view = nullptr;
};

TEST_F(SamplerPanelFrameTest, AClipDroppedOnPadOnePlaysWhenItsControlTriggersIt)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    // The decks' own mix must not pass for the sample, or the later checks would prove nothing.
    ASSERT_FALSE(sampleShown());

    ASSERT_TRUE(dropFile(0, greenClip()));
    EXPECT_EQ(manager().mediaPath(0), greenClip());
    ASSERT_TRUE(waitForSource(0));
    EXPECT_TRUE(stepUntilShown(false, 10)) << "a loaded pad shows nothing until triggered";

    moveControl(control::SampleStart, 1.0);
    EXPECT_TRUE(view->pad(0)->isPlaying()) << "the pad lights with its sample";
    ASSERT_TRUE(stepUntilShown(true));
    // Accepts 212 to 236, closer than sampleShown's 180, with room for lossy encoding and colour
    // conversion.
    EXPECT_NEAR(centre()[1], 0xE0, 12);

    moveControl(control::SampleStopStart, 1.0);
    EXPECT_FALSE(view->pad(0)->isPlaying());
    EXPECT_TRUE(stepUntilShown(false));
}

TEST_F(SamplerPanelFrameTest, APadDraggedOntoAnotherPlaysFromThere)
{
    ASSERT_TRUE(loadBothDecks());
    ASSERT_TRUE(stepUntilBothPrepared());
    ASSERT_TRUE(dropFile(0, greenClip()));
    ASSERT_TRUE(waitForSource(0));
    // No QDrag takes this data over, so the test owns it and keeps it alive through the drop.
    const std::unique_ptr<QMimeData> drag(view->pad(0)->dragData());
    ASSERT_TRUE(dragAndDrop(3, *drag));
    ASSERT_TRUE(waitForSource(3));
    // The drag moves the clip rather than copying it: the first pad is left without a path.
    EXPECT_FALSE(manager().mediaPath(0));

    moveControl(control::SampleStart + 3, 1.0);
    EXPECT_TRUE(stepUntilShown(true));
}

TEST_F(SamplerPanelFrameTest, ThePitchControlSetsThePadsRate)
{
    ASSERT_TRUE(dropFile(2, greenClip()));
    ASSERT_TRUE(waitForSource(2));
    SamplerMiniSettingsView& settings = *view->settingsButton(2);
    // Opened before the control moves, so that the knob has to follow a change made elsewhere.
    settings.openPopup();
    ASSERT_TRUE(settings.playRateKnob());

    moveControl(kPitchControl + 2, 1.0);
    EXPECT_DOUBLE_EQ(manager().currentSamplerBank().samplerSettings(2)->_playRate, 1.08);
    EXPECT_DOUBLE_EQ(manager().samplerChannel(2)->playRate(), 1.08);
    EXPECT_DOUBLE_EQ(settings.playRateKnob()->normalisedDoubleValue(), 1.0) << "the open knob follows the control";

    // A tempo-synced pad keeps its rate until its next trigger; the setting still changes.
    manager().changeSamplerSettings(2, [](SamplerSettings& s) { s._playRateMode = kSamplePlayRateSyncToBPM; });
    moveControl(kPitchControl + 2, 0.0);
    EXPECT_DOUBLE_EQ(manager().currentSamplerBank().samplerSettings(2)->_playRate, 0.92);
    // Still the 1.08 of the first move, although the setting beside it now reads 0.92.
    EXPECT_DOUBLE_EQ(manager().samplerChannel(2)->playRate(), 1.08);
    EXPECT_DOUBLE_EQ(manager().currentSamplerBank().samplerSettings(1)->_playRate, 1.0) << "only its own pad";
}

}  // namespace
}  // namespace prasket::test
