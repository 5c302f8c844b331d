// The sample table: lookups by time in presentation order, keyframe searches, edits, and the
// table as FFmpeg's demuxer gives it for real clips.
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media/QuickTimeSampleTableHelper.h"
#include "media/VideoFixtures.h"

namespace prasket {
namespace {

using Sample = QuickTimeSampleTableHelper::DemuxedSample;

TEST(SampleTableTest, KeyframeDistancesOfAllKeyframesAndOfOneKeyframe)
{
    QuickTimeSampleTableHelper table;
    std::vector<Sample> samples;
    // With each sample a keyframe, the distance from one to the next is 1, so the longest and
    // shortest agree.
    for (int i = 0; i < 10; ++i)
        samples.push_back({i, i, 1, true, false, false});
    table.setSamples(samples, 25.0);
    EXPECT_EQ(table.maxKeyframeDistance(), 1);
    EXPECT_EQ(table.minKeyframeDistance(), 1);

    // Only sample 0 is a keyframe now, so there is no second one to measure to. The distance runs
    // to the end of the table instead, giving 100 for both. Setting samples again replaces the
    // earlier ten.
    samples.clear();
    for (int i = 0; i < 100; ++i)
        samples.push_back({i, i, 1, i == 0, false, false});
    table.setSamples(samples, 25.0);
    EXPECT_EQ(table.maxKeyframeDistance(), 100);
    EXPECT_EQ(table.minKeyframeDistance(), 100);
}

TEST(SampleTableTest, ReorderedPicturesAreNumberedInPresentationOrder)
{
    // Decode order I P B B P B B with display times 0 3 1 2 6 4 5 (ticks of 1/25 s), a keyframe
    // again at 7; the table starts at tick 0.
    const int64_t display[] = {0, 3, 1, 2, 6, 4, 5, 7};
    std::vector<Sample> samples;
    // Decode times start two ticks early so that no picture is shown before it is decoded. The
    // third one is shown at tick 1; decoded at tick 2 it would be late, but with the shift it is
    // decoded at tick 0.
    for (int i = 0; i < 8; ++i)
        samples.push_back({i - 2, display[i], 1, i == 0 || i == 7, false, false});
    QuickTimeSampleTableHelper table;
    table.setSamples(samples, 25.0);
    // Sample numbers start at 1 and follow display order. At 25 ticks a second 0.13 s is tick
    // 3.25, which falls in tick 3 and so in sample 4, with 5 next. Times outside the table go to
    // the first or last sample, and the last sample is its own successor.
    const struct {
        double time;
        int64_t sample, next;
    } cases[] = {{-1.0, 1, 2}, {0.0, 1, 2}, {0.039, 1, 2}, {0.04, 2, 3}, {0.13, 4, 5}, {0.28, 8, 8}, {9.0, 8, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(table.displaySampleForShowTime(c.time), c.sample) << c.time;
        EXPECT_EQ(table.displayNextSampleForShowTime(c.time), c.next) << c.time;
    }
    // Sample 4 (shown at tick 3) is the second decoded.
    EXPECT_EQ(table.decodeIndexForSample(4), 1);
    // Decode indices start at 0, unlike sample numbers. Index 4 is the picture shown at tick 6,
    // which makes it sample 7.
    EXPECT_EQ(table.sampleForDecodeIndex(4), 7);
    // The keyframes are samples 1 and 8. The second argument chooses the direction, forwards when
    // true, and the third whether the starting sample itself counts. Searching forwards from 8
    // without counting it finds nothing and gives -1.
    EXPECT_EQ(table.syncSampleFrom(6, false, true), 1);
    EXPECT_EQ(table.syncSampleFrom(6, true, true), 8);
    EXPECT_EQ(table.syncSampleFrom(8, true, false), -1);
    EXPECT_EQ(table.decodeSyncSampleFromShowTime(0.0, false, kSyncSampleFlag | kEdgeInclusiveFlag), 1);
    // Frame 3 starts two ticks in, at 2 / 25 = 0.08 s. Frame 9 is past the eight samples, so its
    // time is -1.
    EXPECT_DOUBLE_EQ(table.showTimeForFrame(3), 0.08);
    EXPECT_EQ(table.showTimeForFrame(9), -1.0);
    EXPECT_DOUBLE_EQ(table.showTimeDuration(), 0.32);
}

TEST(SampleTableTest, PrerollBeforeTheEditIsNeverShown)
{
    std::vector<Sample> samples;
    // Display ticks run from -5 to 14, with the first five samples marked as pre-roll and
    // keyframes at samples 1 and 11. Sample 6 is the first at tick 0 or later.
    for (int i = 0; i < 20; ++i)
        samples.push_back({i - 5, i - 5, 1, i % 10 == 0, false, i < 5});
    QuickTimeSampleTableHelper table;
    // The third argument is the edit's length in ticks: 15 / 25 = 0.6 s, although the table holds
    // 20 samples.
    table.setSamples(samples, 25.0, 15);
    EXPECT_EQ(table.displaySampleForShowTime(0.0), 6);
    EXPECT_EQ(table.displaySampleForShowTime(-3.0), 6);  // before the edit maps to its start
    EXPECT_DOUBLE_EQ(table.showTimeDuration(), 0.6);
    EXPECT_EQ(table.syncSampleFrom(6, false, true), 1);  // decoding still starts at the pre-roll keyframe
}

TEST(SampleTableTest, TableOfDemuxedClipsListsEveryPictureAndKeyframe)
{
    // The clips are 4 s at 25 pictures a second, so 100 pictures. Groups of 50 give 2 keyframes
    // and groups of 5 give 20; in the last clip each picture is a keyframe.
    const struct {
        const char* name;
        std::filesystem::path (*make)();
        int64_t keyframes, maxDistance;
    } cases[] = {
        {"scanned, B-frames", test::longGopH264, 2, 50},
        {"index", test::shortGopH264, 20, 5},
        {"all keyframes", test::mjpegClip, 100, 1},
    };
    for (const auto& c : cases) {
        AVFormatContext* format = nullptr;
        ASSERT_EQ(avformat_open_input(&format, c.make().c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
        QuickTimeSampleTableHelper table;
        ASSERT_TRUE(table.setStream(format, av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)));
        EXPECT_EQ(table.numSamples(), 100) << c.name;
        EXPECT_EQ(table.numKeyframes(), c.keyframes) << c.name;
        EXPECT_EQ(table.maxKeyframeDistance(), c.maxDistance) << c.name;
        EXPECT_NEAR(table.showTimeDuration(), 4.0, 0.001) << c.name;
        // One second is tick 25, and with numbering from 1 that is sample 26, whether or not the
        // clip reorders its pictures.
        EXPECT_EQ(table.displaySampleForShowTime(1.0), 26) << c.name;
        avformat_close_input(&format);
    }
}

}  // namespace
}  // namespace prasket
