// Live camera sources with a lavfi test source standing in for the camera: a picture whose
// colour codes its frame number (red the units, green the tens), 64 x 48 at 30 frames a second
// in real time. Frames arrive and the newest is shown; a missing or vanishing camera warns and
// leaves the deck usable; eject while capturing frees nothing the capture thread still uses; the
// scratchable camera plays its recording backwards and returns to live; the ring's capacity.
#include <gtest/gtest.h>

#include <thread>

#include "media/BoundFrame.h"
#include "media/DVInputSource.h"
#include "media/DVScratchSource.h"
#include "media/RealTimeScratchBuffer.h"
#include "media/VideoFixtures.h"
#include "render/OpenGLInfo.h"
#include "render/PixelBuffer.h"
#include "support/GLTestUtils.h"

namespace prasket {
namespace {

using test::waitUntil;

CaptureInput codedCamera(const std::string& extra = "")
{
    return {"lavfi",
            "color=c=black:s=64x48:r=30" + extra + ",geq=r='30+20*mod(N\\,10)':g='30+20*floor(N/10)':b=128,realtime",
            {}};
}

// The frame number coded in the picture the source binds; -1 when it binds none.
int boundFrameIndex(MediaSource& source)
{
    std::array<uint8_t, 4> texel;
    return test::boundFrameTexel(source, &texel) ? test::frameIndexOfColour(texel[0], texel[1]) : -1;
}

class LiveCameraTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
        DVInputSource::load();
        DVScratchSource::load();
    }
    void TearDown() override
    {
        VideoCapture::setDefaultInput({"video4linux2", "/dev/video0", {}});
        GLTest::TearDown();
    }
    std::shared_ptr<MediaSource> readySource(const char* path)
    {
        auto source = MediaSource::mediaSourceWithFile(path, nullptr, {320, 240}, 20);
        if (!source || !waitUntil([&] { return source->isMediaReady(); })) return nullptr;
        return source;
    }
    static void eject(MediaSource& source)
    {
        source.openGLDealloc();
        source.prepareForEject();
        source.mainThreadDealloc();
    }
};

TEST_F(LiveCameraTest, NewestGrabbedFrameIsShownAtTheCamerasSize)
{
    VideoCapture::setDefaultInput(codedCamera());
    auto source = readySource("/live/camera.DVInputStream");
    ASSERT_TRUE(source);
    auto* camera = dynamic_cast<DVInputSource*>(source.get());
    ASSERT_TRUE(camera);
    EXPECT_FALSE(source->hasWarning());
    ASSERT_TRUE(waitUntil([&] { return source->prepareFrames(1) == 1; }));
    EXPECT_EQ(source->size().width, 64);
    EXPECT_EQ(source->size().height, 48);
    const int first = boundFrameIndex(*source);
    ASSERT_GE(first, 0);
    EXPECT_EQ(source->mediaSize().width, 64);
    EXPECT_FALSE(source->bindFrame(1));
    // Once about 15 more frames were grabbed, the picture is the newest of them, not the next one.
    ASSERT_TRUE(waitUntil([&] { return camera->videoFrameNumber() >= uint64_t(first) + 16; }, 30.0));
    const uint64_t grabbed = camera->videoFrameNumber();
    const int later = boundFrameIndex(*source);
    EXPECT_GE(later - first, 8);
    EXPECT_NEAR(later, static_cast<int>(grabbed) - 1, 2) << "frame numbers count from 1, codes from 0";
    eject(*source);
    EXPECT_FALSE(camera->isCapturing());
}

TEST_F(LiveCameraTest, MissingCameraWarnsOnceAndDrawsNothing)
{
    const struct {
        CaptureInput input;
        const char* warning;
    } cases[] = {
        {{"video4linux2", "/dev/no-such-camera", {}},
         "Error: Failed to create a video channel.  Check your video device connections and try again."},
        {{"no-such-input-format", "x", {}}, "Error: Failed to allocate Sequence Grabber."},
    };
    for (const auto& c : cases) {
        VideoCapture::setDefaultInput(c.input);
        auto source = readySource("camera.dvinputstream");
        ASSERT_TRUE(source) << c.warning;
        ASSERT_TRUE(source->hasWarning()) << c.warning;
        EXPECT_FALSE(source->warningDisplayed());
        EXPECT_EQ(source->warningString(), c.warning);
        source->setWarningDisplayed(true);
        EXPECT_EQ(source->prepareFrames(1), 0u);
        EXPECT_FALSE(source->bindFrame(0));
        eject(*source);
    }
}

TEST_F(LiveCameraTest, VanishingCameraEndsCleanlyKeepingItsLastFrame)
{
    // The stream ends after a third of a second, as when the camera is unplugged.
    VideoCapture::setDefaultInput(codedCamera(":d=0.3"));
    auto source = readySource("/live/camera.DVInputStream");
    ASSERT_TRUE(source);
    ASSERT_TRUE(waitUntil([&] { return source->hasWarning(); }));
    EXPECT_EQ(source->warningString(),
              "Error: Failed to create a video channel.  Check your video device connections and try again.");
    EXPECT_EQ(source->prepareFrames(1), 1u);
    EXPECT_GE(boundFrameIndex(*source), 5);
    eject(*source);
}

TEST_F(LiveCameraTest, EjectWhileCapturingFreesNothingInUse)
{
    VideoCapture::setDefaultInput(codedCamera());
    for (int i = 0; i < 100; ++i) {
        auto source =
            MediaSource::mediaSourceWithFile(i % 2 ? "a.DVInputStream" : "a.DVScratchStream", nullptr, {320, 240}, 20);
        ASSERT_TRUE(source);
        // Eject at every stage: before the camera opened, while opening, while grabbing.
        if (i % 3 == 1) waitUntil([&] { return source->isMediaReady(); });
        if (i % 3 == 2) waitUntil([&] { return source->prepareFrames(1) == 1; });
        if (i % 5 == 0) {
            source.reset();  // released without an eject: the destructor stops the thread
            continue;
        }
        eject(*source);
    }
}

TEST_F(LiveCameraTest, ScratchPlaysTheRecordingBackAndReturnsToLive)
{
    VideoCapture::setDefaultInput(codedCamera());
    auto source = readySource("/live/camera.DVScratchStream");
    ASSERT_TRUE(source);
    auto* scratch = dynamic_cast<DVScratchSource*>(source.get());
    ASSERT_TRUE(scratch);
    auto step = [&](double mediaTime, double velocity) {
        source->setMediaTime(mediaTime, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, velocity);
    };
    step(10.0, 1.0);
    // A second of recording while live.
    ASSERT_TRUE(waitUntil([&] { return source->mediaBuffer()->infoFramesBuffered() >= 30; }));
    EXPECT_TRUE(scratch->isLive());

    // The exact threshold does not start a scratch.
    step(10.0, -0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(scratch->isLive());

    step(10.0, -0.011);
    ASSERT_TRUE(waitUntil([&] { return !scratch->isLive(); }));
    // The newest recorded frame, where the scratch began: read once the recording has stopped, so
    // that however slowly the test runs, no frame captured meanwhile moves it.
    step(10.0, -0.011);
    const int live = boundFrameIndex(*source);
    // Half a second back shows the frame captured half a second before the scratch began.
    step(9.5, -1.0);
    const int back = boundFrameIndex(*source);
    EXPECT_GE(live - back, 10) << "live " << live << " back " << back;
    EXPECT_LE(live - back, 22) << "live " << live << " back " << back;
    // Forwards again within the recording: later frames, still from the recording.
    step(9.8, 0.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(scratch->isLive());
    EXPECT_GT(boundFrameIndex(*source), back);

    // Playing on past the newest recorded frame snaps to live with a fresh recording.
    step(12.0, 1.0);
    ASSERT_TRUE(waitUntil([&] { return scratch->isLive(); }));
    EXPECT_LT(source->mediaBuffer()->infoFramesBuffered(), 10);
    EXPECT_GE(boundFrameIndex(*source), live);
    eject(*source);
}

std::shared_ptr<PixelBuffer> frame()
{
    return PixelBuffer::create(PixelFormat::BGRA32, 2, 2);
}

TEST(RealTimeScratchBufferTest, CapacityFollowsBudgetAndFrameSizeAndKeepsAtLeastTwoFrames)
{
    const struct {
        long megabytes;
        Size dimensions;
        unsigned capacity;
    } cases[] = {
        {500, {720, 480}, 379},
        {200, {1, 1}, 1024},
        {1, {1920, 1080}, 3},  // a budget below one frame still scratches over two
        {0, {64, 48}, 3},
    };
    for (const auto& c : cases) {
        RealTimeScratchBuffer ring;
        std::lock_guard<RealTimeScratchBuffer> guard(ring);
        ring.setCacheDimensions(c.dimensions);
        ring.setCacheSize(c.megabytes);
        EXPECT_EQ(ring.capacity(), c.capacity) << c.megabytes << " MB " << c.dimensions.width;
        for (int i = 0; i < 2000; ++i)
            ring.addBuffer(frame(), i);
        EXPECT_EQ(ring.bufferedFrames(), static_cast<int>(c.capacity) - 1);
        // The newest frames are kept, the oldest dropped.
        EXPECT_TRUE(ring.isTimeWithinBuffer(1999.0, 0.0));
        EXPECT_FALSE(ring.isTimeWithinBuffer(2000.0 - c.capacity, 0.0));
    }
}

TEST(RealTimeScratchBufferTest, LookupAndSpanByCaptureTime)
{
    RealTimeScratchBuffer ring;
    std::lock_guard<RealTimeScratchBuffer> guard(ring);
    EXPECT_FALSE(ring.isTimeWithinBuffer(5.0, 1.0 / 30.0)) << "an empty ring spans nothing";
    std::vector<std::shared_ptr<PixelBuffer>> frames;
    for (int i = 0; i < 5; ++i) {
        frames.push_back(frame());
        ring.addBuffer(frames.back(), 10.0 + 0.1 * i);  // 10.0 .. 10.4
    }
    ring.addBuffer(nullptr, 11.0);
    EXPECT_EQ(ring.bufferedFrames(), 5);
    EXPECT_EQ(ring.getBufferForTime(10.25), frames[2]);
    EXPECT_EQ(ring.getBufferForTime(10.2), frames[1]) << "strictly before";
    EXPECT_EQ(ring.getBufferForTime(3.0), frames[0]) << "earlier than everything: the oldest";
    EXPECT_EQ(ring.getBufferForTime(99.0), frames[4]);
    EXPECT_EQ(ring.getLatestBuffer(), frames[4]);
    EXPECT_TRUE(ring.isTimeWithinBuffer(10.4 + 0.03, 1.0 / 30.0));
    EXPECT_FALSE(ring.isTimeWithinBuffer(10.4 + 0.04, 1.0 / 30.0));
    EXPECT_TRUE(ring.isTimeWithinBuffer(10.0 - 0.03, 1.0 / 30.0));
    EXPECT_FALSE(ring.isTimeWithinBuffer(10.0 - 0.04, 1.0 / 30.0));
    ring.setCacheDimensions({64, 48});
    EXPECT_EQ(ring.bufferedFrames(), 0) << "a new frame size empties the ring";
}

}  // namespace
}  // namespace prasket
