// One sample channel on its own: a composition made on the display thread and completed on the
// main thread, the play-from time that waits for the next rewind, and the cache size that reaches
// the channel's pixel-buffer pool and its source.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <fstream>
#include <thread>

#include "composition/CompositionSource.h"
#include "core/PerformerProblems.h"
#include "media/MediaSource.h"
#include "media/MediaSourceBuffer.h"
#include "media/PixelBufferAllocator.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"
#include "render/OpenGLInfo.h"
#include "sampler/SamplerChannel.h"
#include "support/GLTestUtils.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

class SamplerChannelTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        test::ensureEventLoop();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
        VideoSource::load();
        CompositionSource::load();
        channel.setSizeProvider([] { return Size{16, 8}; });
        channel.setEjectAction([this](SamplerChannel&) { ++ejects; });
        channel.setCompleteLoadAction([this](SamplerChannel&) { ++completes; });
    }
    void TearDown() override
    {
        channel.ejectMedia();
        GLTest::TearDown();
    }

    std::string composition()
    {
        const std::string path = (test::TempHome::path() / "Blue.fs").string();
        std::ofstream(path) << "/*{}*/\nvoid main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";
        return path;
    }

    // Loads a decoded clip and lets the load poll run until the complete-load action has.
    bool loadClip()
    {
        const std::string clip =
            test::mediaFixture("sample-channel-grey.mp4", {"-f", "lavfi", "-i", "color=c=gray:s=64x48:r=25:d=4", "-c:v",
                                                           "libx264", "-pix_fmt", "yuv420p"})
                .string();
        channel.loadMedia(clip);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (completes == 0 && std::chrono::steady_clock::now() < limit) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return completes == 1 && channel.timeSource();
    }

    SamplerChannel channel{3};
    int ejects = 0, completes = 0;
};

TEST_F(SamplerChannelTest, CompositionIsMadeOnTheDisplayThreadAndCompletedOnTheMainThread)
{
    const std::string path = composition();
    channel.loadMedia(path);
    EXPECT_TRUE(channel.isLoadedInDisplayThread());
    EXPECT_TRUE(channel.needsDisplayThreadLoad());
    EXPECT_FALSE(channel.needsDisplayThreadLoadCompletion());
    EXPECT_EQ(channel.mediaSource(), nullptr) << "not made on the main thread";
    EXPECT_EQ(channel.mediaPath(), path);

    channel.completeDisplayThreadLoad();  // nothing to complete yet
    EXPECT_EQ(completes, 0);

    // The frame loop's turn, with the renderer's context current.
    channel.doDisplayThreadLoad();
    EXPECT_FALSE(channel.needsDisplayThreadLoad());
    EXPECT_TRUE(channel.needsDisplayThreadLoadCompletion());
    ASSERT_NE(channel.mediaSource(), nullptr);
    EXPECT_EQ(completes, 0) << "the complete-load action runs on the main thread";

    channel.completeDisplayThreadLoad();
    EXPECT_FALSE(channel.needsDisplayThreadLoadCompletion());
    EXPECT_EQ(completes, 1);
    channel.completeDisplayThreadLoad();
    EXPECT_EQ(completes, 1) << "once per load";

    channel.loadMedia(std::nullopt);
    EXPECT_EQ(ejects, 1);
    EXPECT_EQ(channel.mediaSource(), nullptr);
    channel.loadMedia(std::nullopt);
    EXPECT_EQ(ejects, 1) << "nothing to let go";

    // Without a separate display thread (an export runs) it is made at once on this thread.
    channel.setHasSeparateDisplayThread(false);
    channel.loadMedia(path);
    EXPECT_FALSE(channel.isLoadedInDisplayThread());
    EXPECT_FALSE(channel.needsDisplayThreadLoad());
    EXPECT_NE(channel.mediaSource(), nullptr);
}

TEST_F(SamplerChannelTest, PlayFromTimeTakesEffectAtTheNextRestartOnly)
{
    ASSERT_TRUE(loadClip());
    TimeSource& clock = *channel.timeSource();
    channel.play(true, true);
    clock.setMediaTime(50.0, kTimeLogicRelative, 0.0, -1);
    clock.setMediaTime(50.5, kTimeLogicRelative, 0.0, -1);
    ASSERT_NEAR(clock.mediaTime(), 0.5, 1e-9);

    channel.setPlayFromTime(2.0);
    EXPECT_NEAR(clock.mediaTime(), 0.5, 1e-9) << "changed before the rewind";
    clock.setMediaTime(51.0, kTimeLogicRelative, 0.0, -1);
    EXPECT_NEAR(clock.mediaTime(), 1.0, 1e-9) << "the clock jumped before the rewind";

    channel.restart();
    EXPECT_NEAR(clock.mediaTime(), 2.0, 1e-9);
    EXPECT_EQ(clock.durationPlayed(), 0.0);
    EXPECT_TRUE(channel.isPlaying()) << "a rewind keeps playing";
    channel.setPlayFromTime(0.0);
    channel.stopAndRewind();
    EXPECT_NEAR(clock.mediaTime(), 0.0, 1e-9);
    EXPECT_FALSE(channel.isPlaying());
}

TEST_F(SamplerChannelTest, CacheSizeReachesThePoolAndTheSource)
{
    EXPECT_EQ(channel.pixelBufferAllocator().bufferSize(), 1048576u) << "before any size is given";
    channel.setCacheSize(64);
    EXPECT_EQ(channel.pixelBufferAllocator().bufferSize(), 67108864u);

    // A source loaded later gets the size: 64 MiB hold more frames of 64 x 48 than the ring's 1024
    // slots; 1 MiB holds fewer.
    ASSERT_TRUE(loadClip());
    auto* video = dynamic_cast<VideoSource*>(channel.mediaSource().get());
    ASSERT_NE(video, nullptr);
    MediaSourceBuffer* ring = video->frameRing();
    ASSERT_NE(ring, nullptr);
    const auto ringSlots = [ring] {
        ring->lockObject();
        const int size = ring->bufferSize();
        ring->unlockObject();
        return size;
    };
    EXPECT_EQ(ringSlots(), 1024);
    channel.setCacheSize(1);
    EXPECT_EQ(channel.pixelBufferAllocator().bufferSize(), 1048576u);
    EXPECT_LT(ringSlots(), 1024);
    EXPECT_GE(ringSlots(), 2);
}

// A pad tells what its video warns of as a deck does, once: the frame ring's warning of
// keyframes far apart, with the pad's path and number.
TEST_F(SamplerChannelTest, APadTellsItsVideosWarningOnce)
{
    const std::string clip = test::mediaFixture("sample-channel-one-keyframe.mp4",
                                                {"-f", "lavfi", "-i", "testsrc=s=64x48:r=30:d=5", "-c:v", "libx264",
                                                 "-g", "1000", "-bf", "0", "-pix_fmt", "yuv420p"})
                                 .string();
    takeReportedProblems();
    channel.loadMedia(clip);
    const std::string said =
        clip + " on sample pad 4: Warning: Distance between keyframes is greater than recommended.";
    std::vector<std::string> told;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (told.empty() && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents();
        channel.tellWarnings();
        for (std::string& problem : takeReportedProblems())
            told.push_back(std::move(problem));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(told, std::vector<std::string>{said});
    channel.tellWarnings();
    EXPECT_TRUE(takeReportedProblems().empty()) << "told again";
    EXPECT_EQ(channel.openFailure(), std::nullopt);
    EXPECT_EQ(channel.cannotPlayMessage(), std::nullopt);
}

// A pad whose decode takes a whole output frame while the output draws few frames a second (a
// busy machine): each picture is decoded for where the play head was and first looked for a
// frame later, half a second on, further than the pad's small ring reaches. Without a decode
// thread the test decides when each picture is decoded, so the starvation is the same on any
// machine. The pad must show its first picture from the frame after the first decode and go on
// moving.
TEST_F(SamplerChannelTest, APadWhoseDecodeCannotKeepPaceShowsItsFirstPictureAndMovesOn)
{
    channel.setCacheSize(1);
    VideoSource::setDecodeThreadsAllowed(false);
    const std::string clip =
        test::mediaFixture("sample-channel-starved-30s.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=30",
                                                              "-c:v", "libx264", "-g", "30", "-pix_fmt", "yuv420p"})
            .string();
    channel.loadMedia(clip);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (completes == 0 && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    VideoSource::setDecodeThreadsAllowed(true);
    ASSERT_EQ(completes, 1);
    const std::shared_ptr<MediaSource> source = channel.mediaSource();
    auto* video = dynamic_cast<VideoSource*>(source.get());
    ASSERT_NE(video, nullptr);
    MediaSourceBuffer& ring = *video->frameRing();

    channel.restart();
    channel.play(true, true);
    int64_t shown = -1;
    for (int frame = 0; frame < 40; ++frame) {
        const double now = 0.5 * frame;
        source->setMediaTime(now, kTimeLogicRelative, now, kTimeLogicRelative, 1.0);
        const unsigned prepared = source->prepareFramesWhileLive(1);
        ring.lockObject();
        const int slotCount = ring.bufferSize();
        const int64_t head = ring.currentFrame();
        const int64_t picture = ring.decodedFrameNearest(head);
        ring.unlockObject();
        if (frame > 0) {
            ASSERT_LT(slotCount, 15) << "the ring reaches half a second: the decode is not starved";
            ASSERT_EQ(prepared, 1u) << "nothing to draw at " << now << " s";
            EXPECT_GE(picture, shown) << "the picture went back at " << now << " s";
            shown = picture;
        }
        source->doBufferedMediaWork();  // the decode, seen only by the next frame
    }
    EXPECT_GT(shown, 30 * 10) << "the picture did not move on with the play head";
}

}  // namespace
}  // namespace prasket
