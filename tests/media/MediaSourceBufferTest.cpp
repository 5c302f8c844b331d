// The decoded frame ring and its planner, driven by a stand-in decoder that stores whatever the
// planner hands out, over a sample table of 300 pictures with a keyframe every 10 (and, for
// real-time play, 3000 pictures in groups of 60).
#include <gtest/gtest.h>

#include <cmath>

#include "media/MediaSourceBuffer.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "render/PixelBuffer.h"

namespace prasket {
namespace {

std::shared_ptr<QuickTimeSampleTableHelper> tableWithKeyframesEvery(int keyframeDistance, int count)
{
    std::vector<QuickTimeSampleTableHelper::DemuxedSample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back({i * 100, i * 100, 100, i % keyframeDistance == 0, false, false});
    auto table = std::make_shared<QuickTimeSampleTableHelper>();
    table->setSamples(samples, 2500.0);  // 25 pictures per second
    return table;
}

class MediaSourceBufferTest : public ::testing::Test {
protected:
    // A ring of `slots` slots (1 MiB budget divided into equal frames).
    void makeRing(int slots, int keyframeDistance = 10, int samples = 300)
    {
        ring.setCacheSize(1);
        ring.setQuickTimeSampleTableHelper(tableWithKeyframesEvery(keyframeDistance, samples));
        ring.scaleForSize(1048576 / slots);
        ASSERT_EQ(ring.bufferSize(), slots);
    }
    // One pass of the decode thread at sample `current`; answers the sample decoded or -1.
    int64_t pass(int64_t current, bool forwards)
    {
        ring.setCurrentFrame(current, forwards);
        ring.calculateBufferBounds();
        const MediaSampleDecodeAttributes plan = ring.calculateNextFrameToDecode();
        if (plan.sampleNumber < 1) return -1;
        ring.setFrame(plan.sampleNumber, plan.discardFrame ? nullptr : picture);
        ring.calculateBufferBounds();
        return plan.sampleNumber;
    }
    void passes(int64_t current, bool forwards, int count)
    {
        for (int i = 0; i < count; ++i)
            pass(current, forwards);
    }

    MediaSourceBuffer ring;
    std::shared_ptr<PixelBuffer> picture = PixelBuffer::create(PixelFormat::BGRA32, 1, 1);
};

TEST_F(MediaSourceBufferTest, SlotCountFollowsBudgetAndFrameSizeWithAtLeastTwoSlots)
{
    const struct {
        long budget;
        uint64_t bytes;
        int slots;
        bool warns;
    } cases[] = {
        {1000, 1920 * 1080 * 4, 126, false}, {500, 640 * 480 * 4, 426, false}, {500, 1920 * 1080 * 4, 63, false},
        {20, 320 * 240 * 4, 68, false},      {20, 1280 * 720 * 4, 5, false},   {1000, 64 * 48 * 4, 1024, false},
        {20, 3840 * 2160 * 4, 2, true},      {1, 1920 * 1080 * 4, 2, true},    {20, 0, 2, false},
        {0, 1920 * 1080 * 4, 2, false},     // caching off: the two frames shown, asked for, no warning
        {-1, 1920 * 1080 * 4, 126, false},  // ignored: the default 1000 MiB stays
    };
    for (const auto& c : cases) {
        MediaSourceBuffer sized;
        sized.setCacheSize(c.budget);
        sized.scaleForSize(c.bytes);
        EXPECT_EQ(sized.bufferSize(), c.slots) << c.budget << " MiB, " << c.bytes << " bytes";
        EXPECT_EQ(sized.hasWarning(), c.warns) << c.budget << " MiB, " << c.bytes << " bytes";
        if (c.warns) {
            EXPECT_EQ(sized.warningString(), "Warning: The cache is too small to hold two frames of this video.");
            // Frames still find a slot instead of dividing by zero.
            sized.setFrame(7, picture);
            EXPECT_TRUE(sized.hasFrame(7));
            EXPECT_FALSE(sized.hasFrame(9));
        }
    }
    // The first sizing estimates four bytes a pixel; 4:2:0 pictures of 4K fit twice after all.
    MediaSourceBuffer resized;
    resized.setCacheSize(31);
    resized.scaleForSize(3840 * 2160 * 4);
    EXPECT_TRUE(resized.hasWarning());
    resized.scaleForSize(3840 * 2160 * 3 / 2);
    EXPECT_EQ(resized.bufferSize(), 2);
    EXPECT_FALSE(resized.hasWarning()) << "a warning that no longer holds";
}

TEST_F(MediaSourceBufferTest, SlotHoldsOneSampleOfThoseSharingIt)
{
    makeRing(40);
    ring.setFrame(35, picture);
    EXPECT_TRUE(ring.hasFrame(35));
    EXPECT_FALSE(ring.hasFrame(75));
    EXPECT_EQ(ring.getFrame(75), nullptr);
    ring.setFrame(75, picture);
    EXPECT_FALSE(ring.hasFrame(35));
}

TEST_F(MediaSourceBufferTest, AfterJumpRingFillsFromKeyframeAheadOfPlayHead)
{
    makeRing(100);
    EXPECT_EQ(pass(125, true), 121);  // the keyframe at or before the play head first
    EXPECT_EQ(ring.decodingBlockStartFrame(), 121);
    EXPECT_EQ(ring.decodingBlockEndFrame(), 131);
    passes(125, true, 200);
    ring.setCurrentFrame(125, true);
    ring.calculateBufferBounds();
    // Ahead up to a quarter ring, where the next group waits for the play head; behind it the
    // jump's own group.
    EXPECT_EQ(ring.infoFramesForward(), 25);
    EXPECT_EQ(ring.infoFramesBackward(), 4);
    EXPECT_EQ(ring.infoFramesBuffered(), ring.infoFramesForward() + ring.infoFramesBackward() + 1);
    EXPECT_EQ(ring.framesBuffered(), ring.infoFramesBuffered());
    double start = 0, current = 0, end = 0, size = 0, buffered = 0;
    ring.lockInfo();
    ring.getDEBUGVariables(&start, &current, &end, &size, &buffered);
    ring.unlockInfo();
    EXPECT_EQ(current, 25);  // 125 mod 100
    EXPECT_EQ(end, 50);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(buffered, ring.infoFramesBuffered());
}

TEST_F(MediaSourceBufferTest, ReversePlayFillsBehindPlayHeadOneGroupAtATime)
{
    makeRing(100);
    passes(200, true, 60);
    int64_t head = 200;
    for (int frame = 0; frame < 80; ++frame) {
        head -= 1;
        passes(head, false, 3);
        ASSERT_TRUE(ring.hasFrame(head)) << "the play head at " << head << " found no frame";
    }
    ring.setCurrentFrame(head, false);
    ring.calculateBufferBounds();
    EXPECT_GE(ring.infoFramesBackward(), 40);
}

TEST_F(MediaSourceBufferTest, PlannerWaitsWhenBlockRunsTooFarAheadAndWarnsOfLongGroups)
{
    makeRing(20, 70);  // groups longer than a quarter ring
    ring.setCurrentFrame(141, true);
    ring.calculateBufferBounds();
    MediaSampleDecodeAttributes plan{};
    for (int i = 0; i < 5; ++i) {
        plan = ring.calculateNextFrameToDecode();
        ASSERT_EQ(plan.sampleNumber, 141 + i);
        ring.setFrame(plan.sampleNumber, picture);
        ring.calculateBufferBounds();
    }
    plan = ring.calculateNextFrameToDecode();
    EXPECT_EQ(plan.sampleNumber, 146);
    EXPECT_FALSE(plan.discardFrame);
    ring.setFrame(146, picture);
    EXPECT_EQ(ring.calculateNextFrameToDecode().sampleNumber, -1);  // 147 is beyond 141 + 20 / 4
    EXPECT_TRUE(ring.hasWarning());                                 // a 70-sample group is more than recommended
    EXPECT_EQ(ring.warningString(), "Warning: Distance between keyframes is greater than recommended.");
    ring.setCacheSize(1);
    EXPECT_FALSE(ring.hasWarning());
}

// Real-time play against a decoder that manages a few samples per output frame: the play head
// moves by `speed` samples per tick, and the decoder takes up to three planner answers per tick.
// The ring has the 126 slots of a 1080p deck's default cache; the groups are 60 samples long.
class RealTimePlayTest : public MediaSourceBufferTest {
protected:
    struct Run {
        int missedTicks = 0;
        long decodes = 0;
    };
    void SetUp() override { makeRing(126, 60, 3000); }
    Run play(double& head, double speed, int ticks)
    {
        Run run;
        for (int tick = 0; tick < ticks; ++tick) {
            head += speed;
            const auto current = static_cast<int64_t>(head);
            for (int i = 0; i < 3; ++i)
                run.decodes += pass(current, speed >= 0) > 0;
            ring.setCurrentFrame(current, speed >= 0);
            run.missedTicks += !ring.hasFrame(current);
        }
        return run;
    }
};

TEST_F(RealTimePlayTest, ReversePlayKeepsUpAndDecodesEachGroupOnce)
{
    // Each case starts from forward play, so the change of direction is part of it.
    for (const double speed : {1.0, 2.0, -0.5, -1.0, -2.0}) {
        SCOPED_TRACE(speed);
        ring.setCacheSize(1);
        double head = 1500.5;
        play(head, 1.0, 120);
        const Run run = play(head, speed, 600);
        EXPECT_EQ(run.missedTicks, 0);
        // About one decode per sample passed, as forwards: no group's prefix decoded again.
        EXPECT_LE(double(run.decodes), 1.25 * 600 * std::max(std::fabs(speed), 1.0));
    }
}

TEST_F(RealTimePlayTest, PlayFromAColdRingInEitherDirectionAndBack)
{
    double head = 963.5;   // just past a keyframe
    play(head, -1.0, 60);  // reverse from a jump: the first fill
    EXPECT_EQ(play(head, -1.0, 600).missedTicks, 0);
    // Forwards again after the window grew below the play head: the backward block in progress
    // must not hold up the forward one.
    EXPECT_EQ(play(head, 1.0, 600).missedTicks, 0);
}

TEST_F(MediaSourceBufferTest, RingWithTwoSlotsStillPlays)
{
    makeRing(2);
    for (int64_t head = 30; head < 60; ++head) {
        passes(head, true, 12);
        EXPECT_TRUE(ring.hasFrame(head)) << head;
    }
}

// A decoder starved of time (a busy machine): each picture it was handed comes out only after
// the play head has moved on by more than the whole ring. Its pictures are all behind the play
// head, yet the newest of them must stand in and move on. Only just after its first picture,
// which it had in time, the head's move looks like a jump for a pass, and the picture shown
// (the first) is held.
TEST_F(MediaSourceBufferTest, AStarvedDecodersPicturesStandInFromTheFirstOn)
{
    makeRing(8, 30, 3000);
    const int64_t lag = 20;
    int64_t head = 1, shown = -1;
    for (int decode = 0; decode < 40; ++decode) {
        ring.setCurrentFrame(head, true);
        ring.calculateBufferBounds();
        const MediaSampleDecodeAttributes plan = ring.calculateNextFrameToDecode();
        head += lag;
        if (plan.sampleNumber >= 1) ring.setFrame(plan.sampleNumber, plan.discardFrame ? nullptr : picture);
        const int64_t standIn = ring.decodedFrameNearest(head);
        if (decode == 0) {
            ASSERT_EQ(ring.decodedFrameNearest(1), 1) << "the first picture is not there";
        }
        if (standIn < 1 && decode <= 1) continue;
        ASSERT_GE(standIn, 1) << "nothing to show at " << head << " after " << decode + 1 << " decodes";
        EXPECT_LT(standIn, head);
        EXPECT_GE(standIn, shown) << "the picture went back";
        shown = standIn;
    }
    EXPECT_GT(shown, 300) << "the picture did not move on with the play head";
}

// A jump forward into a long group of pictures (a keyframe every 250) while the decoder kept
// pace: the pictures from the keyframe to the target are only the way there. None stands in for
// the target, and the ring keeps only those within half a ring of the play head.
TEST_F(MediaSourceBufferTest, AJumpsWayToItsTargetNeitherStandsInNorStays)
{
    makeRing(240, 250, 3000);
    for (int64_t head = 1; head <= 25; ++head)
        passes(head, true, 4);
    ASSERT_TRUE(ring.hasFrame(25));

    const int64_t target = 708, keyframe = 501;
    int decodes = 0;
    while (!ring.hasFrame(target) && decodes < 400) {
        pass(target, true);
        ++decodes;
        if (!ring.hasFrame(target)) {
            ASSERT_EQ(ring.decodedFrameNearest(target), -1) << "a picture stood in after " << decodes << " decodes";
        }
    }
    ASSERT_TRUE(ring.hasFrame(target));
    int kept = 0;
    for (int64_t sample = keyframe; sample < target; ++sample)
        if (ring.hasFrame(sample)) {
            ++kept;
            EXPECT_GE(sample, target - 240 / 2) << "kept far behind the play head";
        }
    EXPECT_EQ(kept, 240 / 2);

    // The target decoded, the decoder keeps pace again.
    for (int64_t head = target; head < target + 20; ++head) {
        passes(head, true, 2);
        EXPECT_EQ(ring.decodedFrameNearest(head), head);
    }
}

}  // namespace
}  // namespace prasket
