// The FFmpeg decoder of a video source on real clips: every target comes out as its own picture,
// and playing forwards reads each packet once, crossing from one group of pictures into the next
// without a seek. Pictures decoded into a deck's pool, in the formats the texture kits upload as
// they are, hold exactly what the ffmpeg command line decodes from the same clip.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/PixelBufferAllocator.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "media/VideoFixtures.h"
#include "media/VideoFrameDecoder.h"
#include "render/PixelBuffer.h"

namespace prasket {
namespace {

struct OpenClip {
    QuickTimeSampleTableHelper table;
    std::unique_ptr<VideoFrameDecoder> decoder;
};

std::unique_ptr<OpenClip> openClip(const std::filesystem::path& path,
                                   std::shared_ptr<PixelBufferAllocator> pool = nullptr)
{
    auto clip = std::make_unique<OpenClip>();
    VideoFrameDecoder::OpenResult result;
    clip->decoder = VideoFrameDecoder::open(path.string(), clip->table, &result);
    if (!clip->decoder || clip->decoder->createDecompressionSession(std::move(pool)) != 0) return nullptr;
    return clip;
}

// Decodes the target (calling again while the decoder stops short of it) and answers the index
// its picture carries: -1 when it came out without a picture, -2 when it never came out, -3 on
// an error.
int decodedIndex(VideoFrameDecoder& decoder, int64_t target)
{
    int index = -2;
    for (int call = 0; call < 4 && index == -2; ++call) {
        const int status = decoder.decompressFrame(target, nullptr, [&](int64_t sample, const AVFrame* frame) {
            if (sample != target) return;
            if (!frame) {
                index = -1;
                return;
            }
            const auto picture = decoder.convertBGRA(frame);
            const uint8_t* centre = picture->data() + 24 * picture->rowBytes() + 32 * 4;
            index = test::frameIndexOfColour(centre[2], centre[1]);
        });
        if (status != 0) return -3;
    }
    return index;
}

TEST(VideoFrameDecoderTest, PlayingForwardsFeedsEachPacketOnceAndShowsEveryFrame)
{
    const struct {
        const char* name;
        std::filesystem::path path;
    } clips[] = {
        {"50-frame groups with B-frames", test::longGopH264()},
        {"5-frame groups", test::shortGopH264()},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        auto clip = openClip(c.path);
        ASSERT_TRUE(clip);
        const int64_t samples = clip->table.numSamples();
        ASSERT_EQ(samples, 100);
        for (int64_t target = 1; target <= samples; ++target)
            ASSERT_EQ(decodedIndex(*clip->decoder, target), target - 1) << "sample " << target;
        EXPECT_EQ(clip->decoder->packetsDecoded(), static_cast<uint64_t>(samples));
        // Going back, and jumping ahead by more than a group, still give the frame asked for.
        for (int64_t target : {3, 97, 12, 64})
            EXPECT_EQ(decodedIndex(*clip->decoder, target), target - 1) << "sample " << target;
    }
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The picture's rows, plane after plane, without the row padding: the layout of ffmpeg's raw output.
std::vector<uint8_t> tightPixels(const PixelBuffer& picture)
{
    const uint32_t format = picture.pixelFormat();
    const bool planar = format == PixelFormat::YUV420P;
    const bool packed = format == PixelFormat::UYVY422 || format == PixelFormat::YUYV422;
    const int width = picture.width(), height = picture.height();
    std::vector<uint8_t> pixels;
    for (int plane = 0; plane < (planar ? 3 : 1); ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        const size_t bytesPerPixel = planar ? 1 : packed ? 2 : 4;
        const size_t bytes = plane == 0 ? size_t(width) * bytesPerPixel : size_t(width + 1) / 2;
        for (int row = 0; row < rows; ++row) {
            const uint8_t* start = picture.data(plane) + size_t(row) * picture.rowBytes(plane);
            pixels.insert(pixels.end(), start, start + bytes);
        }
    }
    return pixels;
}

TEST(VideoFrameDecoderTest, PicturesDecodedIntoThePoolMatchFFmpegsDecodeUnconverted)
{
    // Sizes that are no multiple of the codec's blocks make the decoder pad its pictures.
    const std::vector<std::string> source = {"-f", "lavfi", "-i", "testsrc2=s=100x58:r=25:d=1.2"};
    const struct {
        const char* name;
        std::filesystem::path clip;
        const char* rawFormat;
        uint32_t pixelFormat;
        bool decodedIntoPool;  // decoders that take memory from outside write into the pool
    } cases[] = {
        {"H.264 4:2:0 with B-frames",
         test::mediaFixture("pool-h264.mp4",
                            test::with(source, {"-c:v", "libx264", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p"})),
         "yuv420p", PixelFormat::YUV420P, true},
        {"MPEG-4 part 2", test::mediaFixture("pool-mpeg4.avi", test::with(source, {"-c:v", "mpeg4", "-q:v", "3"})),
         "yuv420p", PixelFormat::YUV420P, true},
        {"packed 2vuy",
         test::mediaFixture("pool-2vuy.mov", test::with(source, {"-c:v", "rawvideo", "-pix_fmt", "uyvy422"})),
         "uyvy422", PixelFormat::UYVY422, false},
        {"packed yuvs",
         test::mediaFixture("pool-yuvs.avi", test::with(source, {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"})),
         "yuyv422", PixelFormat::YUYV422, false},
        {"32-bit RGB", test::mediaFixture("pool-bgra.mov", test::with(source, {"-c:v", "qtrle", "-pix_fmt", "argb"})),
         "argb", PixelFormat::ARGB32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.clip.empty());
        const auto reference =
            test::mediaFixture(std::string("pool-reference-") + c.clip.filename().string() + "." + c.rawFormat + ".raw",
                               {"-i", c.clip.string(), "-f", "rawvideo", "-pix_fmt", c.rawFormat});
        const std::vector<uint8_t> expected = readFile(reference);
        auto pool = std::make_shared<PixelBufferAllocator>();
        auto clip = openClip(c.clip, pool);
        ASSERT_TRUE(clip);
        const int64_t samples = clip->table.numSamples();
        ASSERT_EQ(samples, 30);
        // Every picture stays held, as in the ring, while the ones after it are decoded.
        std::vector<std::shared_ptr<PixelBuffer>> held;
        for (int64_t target = 1; target <= samples; ++target) {
            std::shared_ptr<PixelBuffer> picture;
            for (int call = 0; call < 4 && !picture; ++call)
                ASSERT_EQ(clip->decoder->decompressFrame(target, nullptr,
                                                         [&](int64_t sample, const AVFrame* frame) {
                                                             if (sample == target && frame)
                                                                 picture = clip->decoder->convert(frame, pool.get());
                                                         }),
                          0);
            ASSERT_TRUE(picture) << "sample " << target;
            held.push_back(picture);
        }
        EXPECT_EQ(pool->poolGeneration() > 0, c.decodedIntoPool);
        const size_t frameBytes = expected.size() / size_t(samples);
        ASSERT_EQ(expected.size(), frameBytes * size_t(samples));
        for (int64_t index = 0; index < samples; ++index) {
            const PixelBuffer& picture = *held[size_t(index)];
            ASSERT_EQ(picture.pixelFormat(), c.pixelFormat) << "picture " << index << " was converted";
            const std::vector<uint8_t> pixels = tightPixels(picture);
            ASSERT_EQ(pixels.size(), frameBytes);
            EXPECT_EQ(std::memcmp(pixels.data(), expected.data() + size_t(index) * frameBytes, frameBytes), 0)
                << "picture " << index << " differs from ffmpeg's";
        }
    }
}

TEST(VideoFrameDecoderTest, SeeksWhileFrameThreadsDecodeAheadIntoThePoolKeepTheHeldPictures)
{
    // Each jump flushes the decoder while its frame threads are still decoding the pictures after
    // the last target into blocks of the pool: the pictures they drop return their blocks, the
    // ones held keep theirs, and the target after the jump is its own picture.
    const auto clip = test::mediaFixture(
        "pool-h264.mp4", test::with({"-f", "lavfi", "-i", "testsrc2=s=100x58:r=25:d=1.2"},
                                    {"-c:v", "libx264", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p"}));
    ASSERT_FALSE(clip.empty());
    const auto reference = test::mediaFixture("pool-reference-pool-h264.mp4.yuv420p.raw",
                                              {"-i", clip.string(), "-f", "rawvideo", "-pix_fmt", "yuv420p"});
    const std::vector<uint8_t> expected = readFile(reference);
    auto pool = std::make_shared<PixelBufferAllocator>();
    auto opened = openClip(clip, pool);
    ASSERT_TRUE(opened);
    const int64_t samples = opened->table.numSamples();
    ASSERT_EQ(samples, 30);
    const size_t frameBytes = expected.size() / size_t(samples);
    ASSERT_EQ(expected.size(), frameBytes * size_t(samples));
    std::vector<std::pair<int64_t, std::shared_ptr<PixelBuffer>>> held;
    for (int round = 0; round < 3; ++round) {
        for (int64_t target : {2, 26, 5, 17, 1, 30, 11, 23, 8}) {
            std::shared_ptr<PixelBuffer> picture;
            for (int call = 0; call < 4 && !picture; ++call)
                ASSERT_EQ(opened->decoder->decompressFrame(target, nullptr,
                                                           [&](int64_t sample, const AVFrame* frame) {
                                                               if (sample == target && frame)
                                                                   picture =
                                                                       opened->decoder->convert(frame, pool.get());
                                                           }),
                          0);
            ASSERT_TRUE(picture) << "sample " << target;
            ASSERT_EQ(picture->pixelFormat(), PixelFormat::YUV420P);
            held.emplace_back(target, picture);
        }
    }
    EXPECT_GT(pool->poolGeneration(), 0);
    for (const auto& [target, picture] : held) {
        const std::vector<uint8_t> pixels = tightPixels(*picture);
        ASSERT_EQ(pixels.size(), frameBytes);
        EXPECT_EQ(std::memcmp(pixels.data(), expected.data() + size_t(target - 1) * frameBytes, frameBytes), 0)
            << "picture " << target << " differs from ffmpeg's";
    }
}

}  // namespace
}  // namespace prasket
