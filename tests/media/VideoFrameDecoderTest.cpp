// The FFmpeg decoder of a video source on real clips: every target comes out as its own picture,
// and playing forwards reads each packet once, crossing from one group of pictures into the next
// without a seek.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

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

std::unique_ptr<OpenClip> openClip(const std::filesystem::path& path)
{
    auto clip = std::make_unique<OpenClip>();
    VideoFrameDecoder::OpenResult result;
    clip->decoder = VideoFrameDecoder::open(path.string(), clip->table, &result);
    if (!clip->decoder || clip->decoder->createDecompressionSession() != 0) return nullptr;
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

}  // namespace
}  // namespace prasket
