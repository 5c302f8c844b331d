// Video sources on real clips: loading and its failures, frame accuracy at any time, speed and
// direction (read back from the texture the renderer would bind), frame blending and eject.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "media/BoundFrame.h"
#include "media/MediaSourceBuffer.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "media/VideoSource.h"
#include "render/OpenGLInfo.h"
#include "render/PixelBuffer.h"
#include "support/GLTestUtils.h"
#include "media/VideoFixtures.h"

namespace prasket {
namespace {

using test::loadedSource;
using test::waitUntil;

// Index of the picture the source binds as its current frame (frameOffset 1: as the next one),
// or -1 when it binds none.
int boundFrameIndex(VideoSource& source, uint32_t frameOffset = 0)
{
    std::array<uint8_t, 4> texel;
    if (!test::boundFrameTexel(source, &texel, 0.25, frameOffset)) return -1;
    return test::frameIndexOfColour(texel[0], texel[1]);
}

double mediaTimeOf(VideoSource& source)
{
    source.lockObject();
    const double time = source.timeSource()->mediaTime();
    source.unlockObject();
    return time;
}

// Puts the clock at a media time and waits for its frame; answers the index shown.
int frameShownAt(VideoSource& source, double mediaTime, double velocity)
{
    const bool ready = waitUntil([&] {
        source.setMediaTime(mediaTime, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, velocity);
        return source.prepareFrames(1) == 1;
    });
    return ready ? boundFrameIndex(source) : -2;
}

class VideoSourceTest : public test::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
    }
    void eject(VideoSource& source)
    {
        source.openGLDealloc();
        source.prepareForEject();
        source.mainThreadDealloc();
    }
};

TEST_F(VideoSourceTest, ExtensionsOfMoviesAreTakenByVideoSourceIgnoringCase)
{
    VideoSource::load();
    EXPECT_EQ(MediaSource::_mediaSourceClassForFile("/m/clip.MOV"), &VideoSource::mediaSourceClass());
    EXPECT_EQ(MediaSource::_mediaSourceClassForFile("/m/clip.Mp4"), &VideoSource::mediaSourceClass());
    EXPECT_TRUE(MediaSource::canLoadInMainThread("/m/clip.mov"));
    EXPECT_FALSE(MediaSource::isAudioOnlyFile("/m/clip.mov"));
}

struct ClipCase {
    const char* name;
    std::filesystem::path (*make)();
    int (*expectedIndex)(double mediaTime);
};

int constantRate(double t)
{
    return std::min(99, static_cast<int>(std::floor(t * 25.0 + 1e-9)));
}
int variableRate(double t)
{
    // The last frame whose presentation time (index x 0.04, 13 ms late for multiples of 3) is at or
    // before t, counted from the first frame (itself late), which is shown at 0.
    int index = 0;
    for (int n = 0; n < 100; ++n)
        if (n * 0.04 + (n % 3 == 0 ? 0.013 : 0.0) - 0.013 <= t + 1e-9) index = n;
    return index;
}
int afterEdit(double t)
{
    return 13 + constantRate(t);
}

const ClipCase kClips[] = {
    {"long GOP H.264 with B-frames", test::longGopH264, constantRate},
    {"short GOP H.264", test::shortGopH264, constantRate},
    {"MJPEG", test::mjpegClip, constantRate},
    {"ProRes", test::proresClip, constantRate},
    {"packed 2vuy", test::packed2vuyClip, constantRate},
    {"packed yuvs", test::packedYuvsClip, constantRate},
    {"32-bit RGB", test::argbClip, constantRate},
    {"variable frame rate", test::variableRateClip, variableRate},
};

TEST_F(VideoSourceTest, FrameShownAtEachMediaTimeIsTheFrameOfThatTime)
{
    // Forward, then jumps back across group boundaries, onto exact frame times and between them.
    const double times[] = {0.0, 0.02, 0.5, 1.99, 2.0, 2.01, 3.96, 1.05, 0.04, 3.0, 1.96, 1.97, 0.0, 2.52, 2.48};
    for (const auto& clip : kClips) {
        SCOPED_TRACE(clip.name);
        auto source = loadedSource(clip.make());
        ASSERT_TRUE(source);
        ASSERT_TRUE(source->isMediaReady());
        EXPECT_FALSE(source->hasWarning()) << source->warningString();
        EXPECT_TRUE(source->isThreaded());
        EXPECT_EQ(source->size().width, 64);
        EXPECT_NEAR(source->timeSource()->duration(), 4.0, 0.05);
        for (double t : times)
            EXPECT_EQ(frameShownAt(*source, t, 1.0), clip.expectedIndex(t)) << "at " << t;
        eject(*source);
    }
}

TEST_F(VideoSourceTest, EditListClipStartsAtTheEditsFirstFrame)
{
    auto source = loadedSource(test::editListClip());
    ASSERT_TRUE(source && source->isMediaReady());
    for (double t : {0.0, 0.3, 1.0, 0.0, 2.0, 0.1})
        EXPECT_EQ(frameShownAt(*source, t, 1.0), afterEdit(t)) << t;
    eject(*source);
}

// With the next picture uploaded after each frame (as the frame loop does while the GPU draws),
// the frame shown must still be the clock's, never the picture uploaded ahead; with frame
// blending (the next picture bound too, and the one after it uploaded ahead) the next picture
// must be the one after the clock's.
TEST_F(VideoSourceTest, PlayingAtAnyRateShowsTheFrameOfTheClocksTime)
{
    auto source = loadedSource(test::longGopH264());
    ASSERT_TRUE(source && source->isMediaReady());
    enum class Mode { Plain, UploadingAhead, Blending };
    for (const Mode mode : {Mode::Plain, Mode::UploadingAhead, Mode::Blending})
        for (double rate : {1.0, 2.0, 0.5, -0.5, -1.0, -2.0}) {
            SCOPED_TRACE(std::string(mode == Mode::Blending         ? "blending, uploading ahead"
                                     : mode == Mode::UploadingAhead ? "uploading ahead"
                                                                    : "") +
                         " rate " + std::to_string(rate));
            source->timeSource()->setRate(rate);
            double reading = 0.0;
            int wrong = 0;
            for (int step = 0; step < 150; ++step) {
                reading += 1.0 / 60.0;
                unsigned prepared = 0;
                const bool ready = waitUntil([&] {
                    source->setMediaTime(reading, kTimeLogicRelative, reading, kTimeLogicRelative, 1.0);
                    prepared = source->prepareFrames(mode == Mode::Blending ? 2 : 1);
                    return prepared >= 1;
                });
                ASSERT_TRUE(ready) << "no frame at step " << step;
                const int shown = boundFrameIndex(*source), expected = constantRate(mediaTimeOf(*source));
                if (shown != expected) {
                    ++wrong;
                    ADD_FAILURE() << "step " << step << " at " << mediaTimeOf(*source) << ": frame " << shown
                                  << " instead of " << expected;
                }
                if (prepared == 2 && expected < 99) {
                    const int next = boundFrameIndex(*source, 1);
                    if (next != expected + 1) {
                        ++wrong;
                        ADD_FAILURE() << "step " << step << " at " << mediaTimeOf(*source) << ": next frame " << next
                                      << " instead of " << expected + 1;
                    }
                }
                if (mode != Mode::Plain) source->uploadNextPicture();
            }
            EXPECT_EQ(wrong, 0);
        }
    eject(*source);
}

TEST_F(VideoSourceTest, FilesThatCannotBePlayedFailTheLoadWithTheirWarning)
{
    const auto folder = std::filesystem::path(PRASKET_TEST_BINARY_DIR) / "broken";
    std::filesystem::create_directories(folder);
    const auto notMedia = folder / "notes.mov";
    std::ofstream(notMedia) << "these are not the frames you are looking for\n";
    // A movie whose index sits at its end, cut in half: the index is gone.
    const auto whole = test::mediaFixture("whole-for-cut.mp4", test::with(test::codedSource(), {"-c:v", "libx264"}));
    const auto truncated = folder / "truncated.mp4";
    {
        std::ifstream in(whole, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), bytes.size() / 2);
    }
    // A sound container whose video cannot be decoded: the H.264 decoder's set-up is damaged.
    const auto undecodable = test::damagedCodecSetUp(whole, folder / "undecodable.mp4");
    const struct {
        std::filesystem::path path;
        const char* warning;
        const char* reason;
    } cases[] = {
        {notMedia, "Error: Failed to open Media.", "the file is not a video"},
        {truncated, "Error: Failed to open Media.", "the file is truncated or damaged"},
        {test::audioOnlyClip(), "Error: Failed to open Media (No suitable Video Track).",
         "the file has no video track"},
        {folder / "missing.mov", "Error: Failed to open Media.", "the file cannot be read"},
        {undecodable, "Error: Failed to open Movie", "the file is truncated or damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto source = loadedSource(c.path);
        ASSERT_TRUE(source);
        EXPECT_TRUE(source->hasWarning());
        EXPECT_FALSE(source->warningDisplayed());
        EXPECT_EQ(source->warningString(), c.warning);
        EXPECT_EQ(source->openFailure(), c.reason);
        EXPECT_FALSE(source->isThreaded()) << "no decode thread for a file that did not open";
        // The deck stays usable: frames are asked for and none is given.
        source->setMediaTime(0.5, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        source->doBufferedMediaWork();
        EXPECT_EQ(source->prepareFrames(2), 0u);
        EXPECT_FALSE(source->bindFrame(0));
        eject(*source);
    }
}

TEST_F(VideoSourceTest, FrameBlendingWeighsTheNextFrameByTheTimeBetweenThem)
{
    auto source = loadedSource(test::shortGopH264());
    ASSERT_TRUE(source && source->isMediaReady());
    const struct {
        double time, mix;
    } cases[] = {{0.4, 0.0}, {0.42, 0.5}, {0.43, 0.75}, {3.99, 1.0}};
    for (const auto& c : cases) {
        source->setMediaTime(c.time, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        EXPECT_NEAR(source->getFrameBlendingMix(), c.mix, 0.011) << c.time;
    }
    // The weight is cut down to whole hundredths: a third of the way (frames are 0.04 s apart)
    // weighs 0.33, not 0.333.
    const struct {
        double fraction, mix;
    } between[] = {{1.0 / 3.0, 0.33}, {2.0 / 3.0, 0.66}, {0.995, 0.99}, {0.1 / 3.0, 0.03}};
    for (const auto& c : between) {
        const double time = 0.4 + 0.04 * c.fraction;
        source->setMediaTime(time, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        EXPECT_NEAR(source->getFrameBlendingMix(), c.mix, 1e-9) << time;
    }
    EXPECT_TRUE(waitUntil([&] {
        source->setMediaTime(1.0, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        return source->prepareFrames(2) == 2;
    }));
    EXPECT_TRUE(source->bindFrame(1));
    source->unbindFrame(1);
    eject(*source);
}

TEST_F(VideoSourceTest, WithoutDecodeThreadTheFrameLoopDecodesAndWarns)
{
    VideoSource::setDecodeThreadsAllowed(false);
    auto source = loadedSource(test::longGopH264());
    VideoSource::setDecodeThreadsAllowed(true);
    ASSERT_TRUE(source && source->isMediaReady());
    EXPECT_FALSE(source->isThreaded());
    EXPECT_EQ(source->warningLevel(), 0.5);
    EXPECT_EQ(source->warningString(), "Warning: You may experience poor performance using this video codec.");
    for (double t : {0.0, 1.5, 0.7}) {
        const bool ready = waitUntil([&] {
            source->setMediaTime(t, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
            source->doBufferedMediaWork();
            return source->prepareFrames(1) == 1;
        });
        ASSERT_TRUE(ready) << t;
        EXPECT_EQ(boundFrameIndex(*source), constantRate(t)) << t;
    }
    eject(*source);
}

// A live frame whose play head has jumped past what the decoder has keeps the picture it showed
// (it prepares none) while the decoder makes its way from the keyframe to the target; an export's
// preparation holds out for the picture of the time too. (Without a decode thread the test
// decides what is decoded.)
TEST_F(VideoSourceTest, ALiveFrameAfterAJumpWaitsForTheTargetsPicture)
{
    VideoSource::setDecodeThreadsAllowed(false);
    auto source = loadedSource(test::longGopH264());
    VideoSource::setDecodeThreadsAllowed(true);
    ASSERT_TRUE(source && source->isMediaReady());
    const bool ready = waitUntil([&] {
        source->setMediaTime(0.4, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        source->doBufferedMediaWork();
        return source->prepareFrames(1) == 1;
    });
    ASSERT_TRUE(ready);
    const int decoded = boundFrameIndex(*source);
    ASSERT_EQ(decoded, constantRate(0.4));

    // The play head jumps a second on, past everything decoded so far: the pictures decoded
    // on the way there do not stand in, and the picture shown stays until the target's is there.
    source->setMediaTime(1.4, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
    EXPECT_EQ(source->prepareFrames(2), 0u) << "an export must wait for the picture of its time";
    for (int decode = 0; decode < 3; ++decode) {
        source->doBufferedMediaWork();
        EXPECT_EQ(source->prepareFramesWhileLive(2), 0u) << "a picture before the jump's target stood in";
    }

    // Once the decoder has the play head's picture, that one is shown.
    ASSERT_TRUE(waitUntil([&] {
        source->setMediaTime(1.4, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        source->doBufferedMediaWork();
        return source->prepareFrames(1) == 1;
    }));
    EXPECT_GE(source->prepareFramesWhileLive(2), 1u);
    EXPECT_EQ(boundFrameIndex(*source), constantRate(1.4));
    eject(*source);
}

// 16 s with one keyframe every 250 pictures; each picture carries its index in three digits
// (red the units, green the tens, blue the hundreds).
int threeDigitIndex(const std::array<uint8_t, 4>& texel)
{
    int index = 0;
    for (int digit : {2, 1, 0}) {
        const int value = (texel[digit] - 30 + 10) / 20;
        if (value < 0 || value > 9) return -1;
        index = index * 10 + value;
    }
    return index;
}

// A jump forward into a long group of pictures, the decoder on its own thread: on the way to the
// target it decodes the 80 pictures from the keyframe on, and none of them may be shown. The
// live frame shows the picture it showed before the jump, then the target's (or a later one).
TEST_F(VideoSourceTest, AJumpIntoALongGroupShowsNoPictureBeforeTheTarget)
{
    const auto clip = test::mediaFixture(
        "coded-gop250.mp4", {"-f",
                             "lavfi",
                             "-i",
                             "nullsrc=s=64x48:r=25:d=16",
                             "-vf",
                             "geq=r='30+20*mod(N\\,10)':g='30+20*mod(floor(N/10)\\,10)':b='30+20*floor(N/100)'",
                             "-c:v",
                             "libx264",
                             "-g",
                             "250",
                             "-keyint_min",
                             "250",
                             "-sc_threshold",
                             "0",
                             "-bf",
                             "0",
                             "-pix_fmt",
                             "yuv420p",
                             "-crf",
                             "10"});
    auto source = loadedSource(clip);
    ASSERT_TRUE(source && source->isMediaReady() && source->isThreaded());
    source->setCacheSize(1);  // a ring of about 200 pictures: the cue is far beyond what is decoded ahead
    auto shownIndex = [&] {
        std::array<uint8_t, 4> texel;
        return test::boundFrameTexel(*source, &texel, 0.25) ? threeDigitIndex(texel) : -2;
    };
    ASSERT_TRUE(waitUntil([&] {
        source->setMediaTime(1.0, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
        return source->prepareFrames(1) == 1;
    }));
    ASSERT_EQ(source->prepareFramesWhileLive(1), 1u);
    const int before = shownIndex();
    ASSERT_EQ(before, 25);

    // The clock moves on slowly from the cue, so that even a starved decoder reaches it.
    const int target = 330;
    double time = target / 25.0;
    int shown = before;
    std::vector<int> sequence;
    const bool reached = waitUntil(
        [&] {
            source->setMediaTime(time, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
            time += 0.0005;
            if (source->prepareFramesWhileLive(1) >= 1) shown = shownIndex();
            if (sequence.empty() || sequence.back() != shown) sequence.push_back(shown);
            return shown >= target;
        },
        20.0);
    EXPECT_TRUE(reached) << "the target's picture was never shown";
    for (const int index : sequence)
        EXPECT_TRUE(index == before || index >= target) << "picture " << index << " was shown after the jump to "
                                                        << target << " (" << ::testing::PrintToString(sequence) << ")";
    eject(*source);
}

TEST_F(VideoSourceTest, SinglePictureMoviePlaysUnbuffered)
{
    auto source =
        loadedSource(test::mediaFixture("single.mov", {"-f", "lavfi", "-i", "color=c=0x5a9680:s=64x48:r=25:d=0.04",
                                                       "-frames:v", "1", "-c:v", "mjpeg"}));
    ASSERT_TRUE(source && source->isMediaReady());
    EXPECT_FALSE(source->isMediaBuffered());
    EXPECT_EQ(source->warningLevel(), 1.0);
    EXPECT_FALSE(source->supportsFrameBlending());
    EXPECT_EQ(source->prepareFrames(2), 1u);
    EXPECT_TRUE(source->bindFrame(0));
    source->unbindFrame(0);
    EXPECT_FALSE(source->bindFrame(1));
    eject(*source);
}

TEST_F(VideoSourceTest, PreviewImageIsAPictureOfTheMovie)
{
    VideoSource::load();
    const auto image = MediaSource::previewImageForFile(test::shortGopH264().string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 64);
    EXPECT_EQ(image->pixelFormat(), PixelFormat::BGRA32);
    const uint8_t* centre = image->data() + 24 * image->rowBytes() + 32 * 4;
    const int index = test::frameIndexOfColour(centre[2], centre[1]);
    EXPECT_GE(index, 10);  // between 10 % and 90 % of 100 frames
    EXPECT_LE(index, 90);
    EXPECT_EQ(MediaSource::previewImageForFile("/nowhere/clip.mov"), nullptr);
}

}  // namespace
}  // namespace prasket
