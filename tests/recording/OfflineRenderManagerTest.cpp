// The offline render manager's own rules, on the real renderer (EGL) over a small recording:
// when it waits for media, when it loads, and when it stops. The decks are stand-ins whose
// source can be told how many frames it prepares; the clock is the test's.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "recording/FramePacking.h"
#include "recording/OfflineRenderManager.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "recording/RecordingSession.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderAttributes.h"
#include "render/RenderSampleAttributes.h"
#include "StubMediaChannels.h"
#include "support/DeckRecording.h"
#include "support/GLTestUtils.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using test::StubChannels;

// Where the preview is drawn: the test's context with a framebuffer of its own.
class PreviewTarget : public RenderContext {
public:
    explicit PreviewTarget(RenderContext& context) : context_(context), view(32, 24) {}
    bool makeCurrent() override
    {
        const bool current = context_.makeCurrent();
        view.bind();
        return current;
    }
    void doneCurrent() override
    {
        test::RectFramebuffer::unbind();
        context_.doneCurrent();
    }
    void swapBuffers() override { ++swaps; }

    RenderContext& context_;
    test::RectFramebuffer view;
    int swaps = 0;
};

class OfflineRenderManagerTest : public test::GLTest {
protected:
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override
    {
        GLTest::SetUp();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
        renderer = std::make_unique<OpenGLRenderer>();
        writeRecording();
        ASSERT_EQ(reader.readFile(recordingPath), std::nullopt);

        const Rect exportRect{0, 0, kWidth, kHeight};
        manager = OfflineRenderManager::create(std::shared_ptr<RenderContext>(&context(), [](RenderContext*) {}),
                                               exportRect, RGBATo2yuvFilter::outputRectForInputRect(exportRect));
        ASSERT_NE(manager, nullptr);
        manager->setDataReader(&reader);
        manager->setDecks(&decks);
        manager->setSampler(&sampler);
        manager->setOpenGLRenderer(renderer.get());
        manager->setExportStartTime(0.0, 1.0);
        manager->setClock([this] { return now; },
                          [this](double seconds) {
                              now += seconds;
                              if (seconds == OfflineRenderManager::kThreadedSourcePoll) {
                                  waitedForSource += seconds;
                                  if (onSourceWait) onSourceWait();
                              }
                          });
        manager->startWorking();
    }

    void TearDown() override
    {
        manager.reset();
        context().makeCurrent();
        renderer.reset();
        GLTest::TearDown();
    }

    // One second of deck A playing "clip.stub", its media time from -0.5 s to 0.5 s.
    void writeRecording()
    {
        recordingPath = (test::TempHome::path() / "stub.PrasketPerformance").string();
        test::writeDeckRecording(recordingPath, "clip.stub", 1.0, kWidth, kHeight, -0.5);
    }

    std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kWidth) * 2 * kHeight);
    std::unique_ptr<OpenGLRenderer> renderer;
    std::string recordingPath;
    OutputDataReader reader;
    StubChannels decks{2};
    StubChannels sampler{8};
    std::unique_ptr<OfflineRenderManager> manager;
    double now = 1000.0;
    double waitedForSource = 0.0;  // seconds slept waiting for a threaded source's picture
    std::function<void()> onSourceWait;
};

TEST_F(OfflineRenderManagerTest, ASourceWithoutFramesHoldsTheFrameForFourSecondsOnly)
{
    const double started = now;
    int attempts = 0;
    while (!manager->renderForTime(0.75, frame.data()) && attempts < 100)
        ++attempts;
    EXPECT_GE(attempts, 39);  // 0.1 s waits until 4 s have passed
    EXPECT_NEAR(waitedForSource, attempts * OfflineRenderManager::kThreadedSourceSleep, 1e-6);
    EXPECT_GE(now - started, OfflineRenderManager::kMediaPatience);
    EXPECT_LT(now - started, OfflineRenderManager::kMediaPatience + 0.2);
    EXPECT_EQ(decks.loads, 1);  // loaded once; the same path later loads nothing
    EXPECT_EQ(decks.paths[0], "clip.stub");
    EXPECT_EQ(decks.paths[1], "");
}

TEST_F(OfflineRenderManagerTest, FramesComeAtOnceBeforeTheMediaStartsAndOnceTheSourceDelivers)
{
    EXPECT_TRUE(manager->renderForTime(0.1, frame.data()));  // media time -0.4 s
    decks.source->framesPrepared = 1;
    EXPECT_TRUE(manager->renderForTime(0.75, frame.data()));
    EXPECT_EQ(waitedForSource, 0.0);
    EXPECT_NEAR(manager->progress(), 0.75, 1e-9);
    // The packed frame of a deck without a picture is black: Cb 128, Y 16, Cr 128, Y 16.
    EXPECT_NEAR(frame[0], 128, 1);
    EXPECT_NEAR(frame[1], 16, 1);
}

// The wait for a threaded source ends as soon as its picture is there, and the frame asked for
// again renders at once.
TEST_F(OfflineRenderManagerTest, TheWaitForAThreadedSourceEndsWhenItsPictureArrives)
{
    int polls = 0;
    onSourceWait = [&] {
        if (++polls == 3) decks.source->framesPrepared = 1;
    };
    EXPECT_FALSE(manager->renderForTime(0.75, frame.data()));
    EXPECT_EQ(polls, 3);
    EXPECT_LT(waitedForSource, OfflineRenderManager::kThreadedSourceSleep / 2);
    EXPECT_TRUE(manager->renderForTime(0.75, frame.data()));
    EXPECT_EQ(polls, 3);
}

TEST_F(OfflineRenderManagerTest, AnEmptyRangeStopsTheExportForGood)
{
    manager->setExportStartTime(0.5, 0.5);
    EXPECT_FALSE(manager->renderForTime(0.5, frame.data()));
    EXPECT_TRUE(manager->shouldStop());
    manager->setExportStartTime(0.0, 1.0);
    decks.source->framesPrepared = 1;
    EXPECT_FALSE(manager->renderForTime(0.5, frame.data()));
    EXPECT_FALSE(manager->setOutputArrangement(kOutputArrangementDecks));
    EXPECT_TRUE(manager->setOutputArrangement(kOutputArrangementDeckB));
}

// One second in which deck A holds `deckClip` and pad 1 and pad 2 hold `pressedPad` and
// `idlePad`; pad 1 is shown (pressed) from 0.5 s, pad 2 never.
void writePadRecording(const std::string& path, const std::string& deckClip, const std::string& pressedPad,
                       const std::string& idlePad)
{
    OutputDataRecorder recorder;
    recorder.beginRecordingToFile(path);
    auto session = std::make_shared<RecordingSessionGlobalData>();
    session->numChannels = 2;
    session->numSampleChannels = 8;
    session->width = 64;
    session->height = 48;
    recorder.addObjectToQueue(session);
    const double origin = 100.0;
    for (int frame = 0; frame <= 60; ++frame) {
        const double time = origin + frame / 60.0;
        auto state = std::make_shared<RenderAttributes>(2);
        state->transitionAttributes()->renderTime = time;
        state->channelAttributes(0)->mix = 1.0f;
        recorder.addObjectToQueue(state);
        auto pads = std::make_shared<RenderSampleChannelsAttributes>(8);
        pads->_renderTime = time;
        pads->sampleChannelAttributes(0)->_display = frame >= 30 ? 1 : 0;
        recorder.addObjectToQueue(std::shared_ptr<TimedEvent>(pads));
        recorder.setMediaPath(deckClip, 0, time);
        recorder.setSamplePath(pressedPad, 0, time);
        recorder.setSamplePath(idlePad, 1, time);
    }
    recorder.finishRecording();
}

// The export names the media it could not load only where the recording played them: a deck's
// file from the time the deck held it, a pad's file once the pad is pressed, and never a pad's
// file that was not pressed in the recording.
TEST_F(OfflineRenderManagerTest, OnlyMediaThatPlayedAreNamedAsNotLoaded)
{
    struct Case {
        const char* name;
        std::string deckClip;
        std::vector<std::string> namedBeforeThePress, namedAfter;
    } cases[] = {
        {"the deck's clip loads", "clip.stub", {}, {"pressed.stub"}},
        {"the deck's clip does not", "gone.stub", {"gone.stub"}, {"gone.stub", "pressed.stub"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (test::TempHome::path() / "pads.PrasketPerformance").string();
        writePadRecording(path, c.deckClip, "pressed.stub", "idle.stub");
        OutputDataReader padReader;
        ASSERT_EQ(padReader.readFile(path), std::nullopt);
        decks = StubChannels(2);
        sampler = StubChannels(8);
        decks.source->framesPrepared = 1;
        decks.refused = {"gone.stub"};
        sampler.refused = {"pressed.stub", "idle.stub"};
        // A manager of the case's own: what failed to load is remembered for the whole export.
        manager.reset();
        const Rect exportRect{0, 0, kWidth, kHeight};
        manager = OfflineRenderManager::create(std::shared_ptr<RenderContext>(&context(), [](RenderContext*) {}),
                                               exportRect, RGBATo2yuvFilter::outputRectForInputRect(exportRect));
        ASSERT_NE(manager, nullptr);
        OfflineRenderManager* exporting = manager.get();
        exporting->setDataReader(&padReader);
        exporting->setDecks(&decks);
        exporting->setSampler(&sampler);
        exporting->setOpenGLRenderer(renderer.get());
        exporting->setExportStartTime(0.0, 1.0);
        exporting->startWorking();
        EXPECT_TRUE(exporting->renderForTime(0.1, frame.data()));
        EXPECT_EQ(exporting->unloadableMedia(), c.namedBeforeThePress);
        const int padLoads = sampler.loads;
        EXPECT_GT(padLoads, 0);
        for (const double time : {0.3, 0.6, 0.9}) {
            EXPECT_TRUE(exporting->renderForTime(time, frame.data()));
            EXPECT_EQ(exporting->unloadableMedia(), time < 0.5 ? c.namedBeforeThePress : c.namedAfter) << "at " << time;
        }
        EXPECT_EQ(sampler.loads, padLoads) << "a pad's file that failed is not tried again";
    }
}

// Frames read back through the pixel buffers come out in the order begun, each the same bytes
// as the same time read back at once; no more are begun than the read-back holds.
TEST_F(OfflineRenderManagerTest, FramesReadBackInFlightMatchThoseReadAtOnceInOrder)
{
    decks.source->framesPrepared = 1;
    // The second frame shows the deck's picture (red below, green above), the others black.
    const double times[] = {0.7, 0.75, 0.8};
    auto render = [&](int index, bool inFlight) {
        decks.source->showsPicture = index == 1;
        return inFlight ? manager->beginFrame(times[index]) : manager->renderForTime(times[index], frame.data());
    };
    std::vector<std::vector<uint8_t>> atOnce;
    for (int index = 0; index < 3; ++index) {
        ASSERT_TRUE(render(index, false));
        atOnce.push_back(frame);
    }
    ASSERT_NE(atOnce[0], atOnce[1]);
    ASSERT_EQ(manager->framesInFlight(), 2);
    EXPECT_FALSE(manager->takeFrame(frame.data()));  // none begun
    ASSERT_TRUE(render(0, true));
    ASSERT_TRUE(render(1, true));
    EXPECT_FALSE(render(2, true));  // both buffers hold a frame
    for (int index = 0; index < 2; ++index) {
        std::fill(frame.begin(), frame.end(), uint8_t(7));
        ASSERT_TRUE(manager->takeFrame(frame.data()));
        EXPECT_EQ(frame, atOnce[size_t(index)]) << "frame " << index;
    }
    // As the export runs: each frame is taken once the next is begun, picture and black frames
    // alternate (a frame read from the wrong framebuffer shows the other), and a frame rendered at
    // once in between (a failed read-back rendered again) leaves the frame in flight alone.
    const int order[] = {1, 0, 1, 2, 1, 0};
    size_t takenCount = 0;
    auto takeOne = [&] {
        std::fill(frame.begin(), frame.end(), uint8_t(7));
        ASSERT_TRUE(manager->takeFrame(frame.data()));
        EXPECT_EQ(frame, atOnce[size_t(order[takenCount])]) << "frame " << takenCount;
        ++takenCount;
    };
    for (size_t step = 0; step < std::size(order); ++step) {
        ASSERT_TRUE(render(order[step], true));
        if (step == 0) continue;
        takeOne();
        if (step == 3) {
            ASSERT_TRUE(render(1, false));
            EXPECT_EQ(frame, atOnce[1]);
        }
    }
    takeOne();
    EXPECT_EQ(takenCount, std::size(order));
    EXPECT_FALSE(manager->takeFrame(frame.data()));

    // A new pass forgets the frames not taken.
    ASSERT_TRUE(render(1, true));
    manager->resetForNewPass();
    EXPECT_FALSE(manager->takeFrame(frame.data()));
    ASSERT_TRUE(render(2, true));
    ASSERT_TRUE(manager->takeFrame(frame.data()));
    EXPECT_EQ(frame, atOnce[2]);
}

// The picture is shown in the preview after its read-back, at most every quarter second, and the
// renderer lets go of the preview when the export stops.
TEST_F(OfflineRenderManagerTest, ThePreviewShowsTheMixAtMostFourTimesASecond)
{
    manager->stopWorking();
    context().makeCurrent();
    auto preview = std::make_shared<PreviewTarget>(context());
    manager->setPreview(preview, [] { return Size{32, 24}; });
    manager->startWorking();
    decks.source->framesPrepared = 1;
    decks.source->showsPicture = true;
    for (int index = 0; index < 10; ++index) {
        EXPECT_TRUE(manager->renderForTime(0.6 + index * 0.01, frame.data()));
        now += 0.1;
    }
    EXPECT_EQ(preview->swaps, 4);  // at 0, 0.3, 0.6 and 0.9 s
    context().makeCurrent();
    preview->view.bind();
    // The deck's picture, upright and not packed: red below, green above.
    const test::RGBA below = preview->view.pixel(16, 6), above = preview->view.pixel(16, 18);
    EXPECT_GT(below[0], 200);
    EXPECT_LT(below[1], 40);
    EXPECT_GT(above[1], 200);
    EXPECT_LT(above[0], 40);
    test::RectFramebuffer::unbind();

    manager->stopWorking();
    manager.reset();
    EXPECT_EQ(preview.use_count(), 1) << "the renderer keeps no preview after the export";
}

// The export draws with the live renderer: while it runs, the live previews of the decks and the
// mix are not drawn; after it, they are drawn again.
TEST_F(OfflineRenderManagerTest, TheLivePreviewsComeBackAfterTheExport)
{
    manager->stopWorking();
    context().makeCurrent();
    std::array<std::shared_ptr<RenderContext>, 3> live;
    for (auto& preview : live)
        preview = std::make_shared<PreviewTarget>(context());
    renderer->setPreviewContext(live[0], 0);
    renderer->setPreviewContext(live[1], 1);
    renderer->setPreviewContextForMix(live[2], 0);
    auto exportPreview = std::make_shared<PreviewTarget>(context());
    manager->setPreview(exportPreview, [] { return Size{32, 24}; });

    manager->startWorking();
    EXPECT_EQ(renderer->previewContext(0), nullptr);
    EXPECT_EQ(renderer->previewContext(1), nullptr);
    EXPECT_EQ(renderer->previewContextForMix(), exportPreview);
    manager->stopWorking();
    EXPECT_EQ(renderer->previewContext(0), live[0]);
    EXPECT_EQ(renderer->previewContext(1), live[1]);
    EXPECT_EQ(renderer->previewContextForMix(), live[2]);
    // The previews' framebuffers go with the test's context current.
    context().makeCurrent();
    manager.reset();
    renderer.reset();
}

}  // namespace
}  // namespace prasket
