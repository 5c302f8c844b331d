// The offline render manager's own rules, on the real renderer (EGL) over a small recording:
// when it waits for media, when it loads, and when it stops. The decks are stand-ins whose
// source can be told how many frames it prepares; the clock is the test's.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "recording/FramePacking.h"
#include "recording/OfflineRenderManager.h"
#include "recording/OutputDataReader.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderAttributes.h"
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
