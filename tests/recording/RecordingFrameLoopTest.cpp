// A scripted performance recorded through the real frame loop (real decks, renderer, effects and
// display link stepped by hand), read back and looked up at the times of the recorded frames:
// the answers are the states the frame loop rendered.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/EffectsServices.h"
#include "app/OverlayServices.h"
#include "app/RecordingFrameAdapter.h"
#include "composition/CompositionSource.h"
#include "control/ControlManager.h"
#include "effects/EdgeEffects.h"
#include "platform/UserDefaults.h"
#include "recording/OutputDataReader.h"
#include "recording/RecordingManager.h"
#include "render/OverlayAttributes.h"
#include "render/OverlayChangeEvents.h"
#include "render/RenderAttributes.h"
#include "support/ControlWriting.h"
#include "support/FrameLoopFixture.h"
#include "RecordedFrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

constexpr ControlEnum kFXO1Select = 130, kFXO1Mix = 131;

class RecordingFrameLoopTest : public test::RecordedFrameLoopFixture {
protected:
    // One frame; keeps a copy of the state it rendered (its time already made relative).
    void recordedStep()
    {
        step();
        displayLock.lock();
        const RenderAttributes* rendered = loop.lastRenderAttributes();
        auto copy = std::make_unique<RenderAttributes>(int32_t(rendered->numChannels()));
        copy->copyAttributesFrom(rendered);
        displayLock.unlock();
        frames.push_back(std::move(copy));
    }

    std::vector<std::unique_ptr<RenderAttributes>> frames;
};

TEST_F(RecordingFrameLoopTest, AScriptedPerformanceReadsBackAsTheFrameLoopRenderedIt)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const std::string path = (test::TempHome::path() / "show.PrasketPerformance").string();
    overlays.state().setText("Opening");
    overlays.state().setTextEnabled(true);
    manager.startRecording(path);

    for (int index = 0; index < 30; ++index) {  // a crossfade while both decks play
        deckManager.setSmoothedMix(float(index) / 30.0f);
        recordedStep();
    }
    const double closingTime = frames.back()->transitionAttributes()->renderTime + 1.0 / 60.0;
    overlays.state().setText("Closing");
    test::writeControl(controls, kFXO1Select, 1.0 / 29.0);
    test::writeControl(controls, kFXO1Mix, 0.75);
    for (int index = 0; index < 10; ++index)
        recordedStep();
    test::writeControl(controls, kFXO1Mix, 0.25);
    recordedStep();
    const double ejectTime = frames.back()->transitionAttributes()->renderTime + 1.0 / 60.0;
    decks[1]->ejectMedia();
    for (int index = 0; index < 10; ++index)
        recordedStep();
    manager.stopRecording();
    EXPECT_EQ(manager.status(), std::nullopt);

    ASSERT_EQ(manager.readDataFromFile(path), std::nullopt);
    OutputDataReader& reader = *manager.reader();
    EXPECT_LT(reader.snapshotCount(), frames.size());  // the steady stretches were thinned
    EXPECT_EQ(reader.session()->width, uint32_t(kWidth));
    EXPECT_NEAR(frames.front()->transitionAttributes()->renderTime, 0.0, 1e-9);
    bool sawEffect = false;
    for (const auto& frame : frames) {
        const double time = frame->transitionAttributes()->renderTime;
        SCOPED_TRACE(time);
        auto state = reader.renderAttributesForTime(time);
        ASSERT_NE(state, nullptr);
        EXPECT_NEAR(state->transitionAttributes()->mix, frame->transitionAttributes()->mix, 0.002);
        EXPECT_EQ(state->transitionAttributes()->transitionTag, frame->transitionAttributes()->transitionTag);
        const RenderEffectAttributes& live = frame->transitionAttributes()->transitionEffect;
        const RenderEffectAttributes& read = state->transitionAttributes()->transitionEffect;
        EXPECT_EQ(read.effectTag, live.effectTag);
        EXPECT_NEAR(read.mix, live.mix, 0.002);
        sawEffect = sawEffect || live.effectTag != 0;
        for (uint32_t deck = 0; deck < 2; ++deck) {
            EXPECT_NEAR(state->channelAttributes(deck)->mediaTime, frame->channelAttributes(deck)->mediaTime, 0.011);
            EXPECT_NEAR(state->channelAttributes(deck)->mix, frame->channelAttributes(deck)->mix, 0.002);
        }
    }
    EXPECT_TRUE(sawEffect);
    EXPECT_NE(reader.mediaPathForTime(0.0, 1).find("tint-blue"), std::string::npos);
    EXPECT_EQ(reader.mediaPathForTime(ejectTime + 0.05, 1), "");
    EXPECT_NE(reader.mediaPathForTime(ejectTime + 0.05, 0).find("tint-red"), std::string::npos);
    // The overlays' snapshots came along with every frame; only their changes are in the file.
    ASSERT_NE(reader.textChangeEventForTime(0.0), nullptr);
    EXPECT_EQ(reader.textChangeEventForTime(0.0)->textString(), "Opening");
    EXPECT_EQ(reader.textChangeEventForTime(closingTime + 0.005)->textString(), "Closing");
    EXPECT_EQ(reader.textChangeEventForTime(closingTime - 0.02)->textString(), "Opening");
    ASSERT_NE(reader.textOverlayAttributesForTime(1.0), nullptr);
    EXPECT_EQ(reader.textOverlayAttributesForTime(1.0)->_textOverlayEnabled, 1u);
}

// The border fill, the composition overlay's settings and its generated controls are recorded
// from the frames in which they changed, and each reads back as it was on either side.
TEST_F(RecordingFrameLoopTest, BorderFillAndCompositionOverlayChangesReadBackAtTheirTimes)
{
    const std::string composition = (test::TempHome::path() / "controls.fs").string();
    std::ofstream(composition) << R"(/*{"ISFVSN": "2", "INPUTS": [
  {"NAME": "strobe", "TYPE": "bool"},
  {"NAME": "level", "TYPE": "float", "MIN": 0.0, "MAX": 10.0, "DEFAULT": 1.0}
]}*/
void main() { gl_FragColor = vec4(level / 10.0, strobe ? 1.0 : 0.0, 0.0, 1.0); }
)";
    // The border fill is recorded by the edge effect's title.
    EdgeEffectUtils::cleanEdgeEffectUtils();
    EdgeEffectGroup::defaultPluginGroup();
    OverlayStateModel& state = overlays.state();
    state.setCompositionPath(composition);
    state.setCompositionEnabled(true);
    state.setCompositionOpacity(1.0);
    state.setBorderFill(true, 1);
    step();  // the frame loads the composition
    auto source = std::dynamic_pointer_cast<CompositionSource>(overlays.compositionOverlay());
    ASSERT_NE(source, nullptr);
    const std::string path = (test::TempHome::path() / "controls.PrasketPerformance").string();
    manager.startRecording(path);
    for (int index = 0; index < 10; ++index)
        recordedStep();
    const double changeTime = frames.back()->transitionAttributes()->renderTime + 1.0 / 60.0;
    state.setBorderFill(true, 3);
    state.setCompositionOpacity(0.5);
    state.setCompositionBlendMode(2);
    ASSERT_TRUE(source->setNamedValue("level", 7.5));
    ASSERT_TRUE(source->setNamedValue("strobe", 1.0));
    for (int index = 0; index < 10; ++index)
        recordedStep();
    manager.stopRecording();
    ASSERT_EQ(manager.status(), std::nullopt);

    ASSERT_EQ(manager.readDataFromFile(path), std::nullopt);
    OutputDataReader& reader = *manager.reader();
    const struct {
        double time;
        int32_t edgeEffect;
        double opacity;
        uint8_t blendMode;
        float level;
        int8_t strobe;
    } cases[] = {{0.0, 1, 1.0, 0, 0.1f, 0},
                 {changeTime - 0.01, 1, 1.0, 0, 0.1f, 0},
                 {changeTime + 0.005, 3, 0.5, 2, 0.75f, 1},
                 {frames.back()->transitionAttributes()->renderTime, 3, 0.5, 2, 0.75f, 1}};
    const uint32_t overlayChannel = reader.mediaChannels();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.time);
        const BorderFillAttributes* borderFill = reader.borderFillAttributesForTime(entry.time);
        ASSERT_NE(borderFill, nullptr);
        EXPECT_EQ(borderFill->_enabled, 1);
        EXPECT_EQ(borderFill->_selectTag, entry.edgeEffect);
        const QuartzCompositionOverlayAttributes* settings =
            reader.quartzCompositionOverlayAttributesForTime(entry.time);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->_quartzCompositionOverlayEnabled, 1u);
        EXPECT_DOUBLE_EQ(settings->_quartzCompositionOverlayOpacity, entry.opacity);
        EXPECT_EQ(settings->_quartzCompositionBlendMode, entry.blendMode);
        double start = 0.0, end = 0.0;
        ASSERT_TRUE(reader.qcOverlayCutPoints(entry.time, overlayChannel, &start, &end));
        const QuartzCompositionInputAttributes* controls =
            reader.quartzCompositionInputAttributesForTime(entry.time, overlayChannel, start, end);
        ASSERT_NE(controls, nullptr);
        EXPECT_NEAR(controls->_sliders[0], entry.level, 1e-4);  // kept in 16 bits
        EXPECT_EQ(controls->_buttons[0], entry.strobe);
    }
    // The decks play clips, not compositions: nothing is recorded for them.
    double start = 0.0, end = 0.0;
    reader.mediaCutPoints(0.1, 0, &start, &end);
    EXPECT_EQ(reader.quartzCompositionInputAttributesForTime(0.1, 0, start, end), nullptr);
    EdgeEffectUtils::cleanEdgeEffectUtils();
}

// The frame loop asks whether a new recording needs its session header before it takes the
// manager's lock, then queues the frame under it, while the performer starts and stops
// recordings on the main thread: no question may meet a recorder being released (the thread
// sanitizer sees the unguarded look; a plain build may crash on the freed recorder).
TEST(RecordingFrameAdapterTest, StoppingWhileTheFrameThreadQueuesReleasesNoRecorderInUse)
{
    RecordingManager manager;
    RecordingFrameAdapter adapter{manager};
    const std::string path = (test::TempHome::path() / "stops.PrasketPerformance").string();
    std::atomic<bool> done{false};
    std::atomic<int> framesQueued{0};
    std::thread frameThread([&] {
        while (!done) {
            if (!adapter.isRecording()) {
                std::this_thread::yield();
                continue;
            }
            const bool startsRecording = adapter.needsSessionHeader();  // as the overlays ask, unlocked
            adapter.lock();
            if (adapter.hasOutputDataRecorder()) {
                if (adapter.needsSessionHeader() || startsRecording) {
                    RecordingSessionHeader header;
                    header.numChannels = 2;
                    adapter.addSessionHeader(header);
                }
                auto attributes = std::make_shared<RenderAttributes>(2);
                attributes->transitionAttributes()->renderTime = double(framesQueued.load()) / 60.0;
                adapter.addObjectToQueue(attributes);
                adapter.setMediaPath(std::string("/clips/a.mov"), 0, 0.0);
                ++framesQueued;
            }
            adapter.unlock();
        }
    });
    for (int recording = 0; recording < 40; ++recording) {
        const int before = framesQueued.load();
        manager.startRecording(path);
        // Each recording sees frames, however slowly the machine runs.
        const auto started = std::chrono::steady_clock::now();
        while (framesQueued.load() < before + 3 && std::chrono::steady_clock::now() - started < 20s)
            std::this_thread::yield();
        manager.stopRecording();
    }
    done = true;
    frameThread.join();
    EXPECT_GE(framesQueued.load(), 40 * 3);
    OutputDataReader reader;
    EXPECT_EQ(reader.readFile(path), std::nullopt);
}

}  // namespace
}  // namespace prasket
