// The media clock: relative and absolute steps, transport state, looping and clipping at the
// ends, direction and velocity.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "media/TimeSource.h"

namespace prasket {
namespace {

// A clock whose first relative update (which pins the media time to 0) has happened at
// clock reading 0, so that later relative updates advance from wherever it is put.
TimeSource pinnedClock(double duration)
{
    TimeSource clock;
    clock.setDuration(duration);
    clock.setMediaTime(0.0, kTimeLogicRelative, 0.0, kTimeLogicRelative);
    return clock;
}

// The argument is a reading of the outside clock, not a step length: stepTo(0.2) followed by
// stepTo(0.4) advances a playing clock by 0.2 s at normal rate.
void stepTo(TimeSource& clock, double reading)
{
    clock.setMediaTime(reading, kTimeLogicRelative, reading, kTimeLogicRelative);
}

TEST(TimeSourceTest, FirstRelativeUpdatePinsTimeToStartThenAdvancesByElapsedClock)
{
    TimeSource clock;
    // The first reading serves only as a reference, so a clock that starts at 100.0 shows 0 and
    // not 100. The next reading, 100.5, then adds the difference of 0.5.
    clock.setMediaTime(100.0, kTimeLogicRelative, 100.0, kTimeLogicRelative);
    EXPECT_EQ(clock.mediaTime(), 0.0);
    clock.setMediaTime(100.5, kTimeLogicRelative, 100.5, kTimeLogicRelative);
    EXPECT_DOUBLE_EQ(clock.mediaTime(), 0.5);
    EXPECT_DOUBLE_EQ(clock.durationPlayed(), 0.5);
    EXPECT_TRUE(clock.forwards());
    EXPECT_EQ(clock.velocity(), 1.0);
    clock.setMediaTime(7.0, 2, 0.0, 2);  // any other logic keeps both times
    EXPECT_DOUBLE_EQ(clock.mediaTime(), 0.5);
}

TEST(TimeSourceTest, TransportStateSetsAdvanceAndVelocity)
{
    // The advance is the rate times the direction, doubled by fast forward or rewind, and 0 when
    // paused. Rewind at 1.5 gives 1.5 x 2 x -1 = -3. Fast forward also sets the direction, so it
    // moves forwards even when play was asked to go backwards.
    const struct {
        const char* name;
        bool playing, forward, fastForward, rewind;
        double rate;
        double expectedAdvancePerSecond;
    } cases[] = {
        {"play", true, true, false, false, 1.0, 1.0},
        {"reverse", true, false, false, false, 1.0, -1.0},
        {"half speed", true, true, false, false, 0.5, 0.5},
        {"reverse double", true, false, false, false, 2.0, -2.0},
        {"paused", false, true, false, false, 1.0, 0.0},
        {"fast forward at 1.5", true, true, true, false, 1.5, 3.0},
        {"rewind at 1.5", true, true, false, true, 1.5, -3.0},
        {"fast forward wins over reverse", true, false, true, false, 1.0, 2.0},
    };
    for (const auto& c : cases) {
        TimeSource clock;
        clock.setDuration(1000.0);
        clock.setMediaTime(10.0, kTimeLogicRelative, 10.0, kTimeLogicRelative);  // pins to 0
        // Starting in the middle of a 1000 s duration keeps the steps of at most 3 s away from
        // both ends, so no wrapping can hide the advance. The relative update before it is needed
        // too: without it, the step to 11.0 would only pin the time.
        clock.resetToTime(500.0);
        clock.play(c.playing, c.forward);
        clock.fastForward(c.fastForward);
        clock.rewind(c.rewind);
        clock.setRate(c.rate);
        const double start = clock.mediaTime();
        clock.setMediaTime(11.0, kTimeLogicRelative, 11.0, kTimeLogicRelative);
        EXPECT_DOUBLE_EQ(clock.mediaTime() - start, c.expectedAdvancePerSecond) << c.name;
        EXPECT_DOUBLE_EQ(clock.velocity(), c.expectedAdvancePerSecond) << c.name;
        // A paused clock has velocity 0 and still counts as going forwards.
        EXPECT_EQ(clock.forwards(), c.expectedAdvancePerSecond >= 0.0) << c.name;
    }
}

TEST(TimeSourceTest, AbsoluteUpdateReportsExternalVelocityAndDirection)
{
    TimeSource clock;
    clock.setDuration(100.0);
    // The clock is paused, yet the absolute updates below still move it: the transport state
    // governs relative updates only.
    clock.play(false, true);
    clock.setExternalVelocity(-0.7);
    clock.setMediaTime(20.0, kTimeLogicAbsolute, 1.0, kTimeLogicAbsolute);
    EXPECT_EQ(clock.velocity(), -0.7);
    // Direction comes from comparing the new time with the previous one, not from the reported
    // velocity. Going from 0 to 20.0 is forwards despite -0.7; going from 20.0 to 19.5 is
    // backwards.
    EXPECT_TRUE(clock.forwards());
    clock.setMediaTime(19.5, kTimeLogicAbsolute, 1.0, kTimeLogicAbsolute);
    EXPECT_FALSE(clock.forwards());
    EXPECT_EQ(clock.mediaTime(), 19.5);
}

TEST(TimeSourceTest, EndRuleWrapsOrClipsByLoopingPassthroughAndDuration)
{
    // With looping on, one duration is added or taken away: 10.1 - 10 = 0.1 and -0.1 + 10 = 9.9,
    // while exactly 10.0 is left alone. With looping off, passthrough wraps the 30 s media but not
    // the 90 s one. Without a duration there is no end to wrap at, so only negative times change,
    // to 0.
    const struct {
        const char* name;
        double duration;  // -1: none
        bool looping, passthrough;
        double time, expected;
    } cases[] = {
        {"loop past end", 10.0, true, true, 10.1, 0.1},
        {"loop before start", 10.0, true, true, -0.1, 9.9},
        {"exactly at end stays", 10.0, true, true, 10.0, 10.0},
        {"short media wraps through passthrough", 30.0, false, true, 31.0, 1.0},
        {"long media runs on without looping", 90.0, false, true, 91.0, 91.0},
        {"long media keeps negative time", 90.0, false, true, -1.0, -1.0},
        {"no passthrough no loop", 30.0, false, false, 31.0, 31.0},
        {"no duration clips negative", -1.0, true, true, -3.0, 0.0},
        {"no duration keeps positive", -1.0, true, true, 3000.0, 3000.0},
    };
    for (const auto& c : cases) {
        TimeSource clock;
        clock.setDuration(c.duration);
        clock.setLoopingEnabled(c.looping);
        clock.setLoopingPassthroughEnabled(c.passthrough);
        // The tolerance is needed because 10.1 - 10.0 is not exactly 0.1 in binary floating point.
        EXPECT_NEAR(clock.clipOrLoopTime(c.time), c.expected, 1e-9) << c.name;
    }
}

TEST(TimeSourceTest, PlayingAcrossEndsWrapsWhenLooping)
{
    TimeSource clock = pinnedClock(10.0);
    clock.resetToTime(9.9);
    // 9.9 plus 0.2 s of playing is 10.1, which wraps to 0.1.
    stepTo(clock, 0.2);
    EXPECT_NEAR(clock.mediaTime(), 0.1, 1e-9);

    clock.resetToTime(0.1);
    clock.play(true, false);
    // The previous reading was 0.2, so this step is 0.2 s backwards: 0.1 - 0.2 = -0.1, which wraps
    // to 9.9.
    stepTo(clock, 0.4);
    EXPECT_NEAR(clock.mediaTime(), 9.9, 1e-9);
    // The time played follows the direction of play and not the jump from 0.1 up to 9.9, so it is
    // negative here.
    EXPECT_LT(clock.durationPlayed(), 0.0);
}

TEST(TimeSourceTest, DurationProgressAndRangeQuestions)
{
    TimeSource clock;
    EXPECT_FALSE(clock.supportsProgress());
    EXPECT_TRUE(clock.isWithinDuration());
    EXPECT_TRUE(clock.isMediaRenderTimeWithinDuration());
    // Neither zero nor a negative value counts as a duration, so progress stays unsupported and
    // setProgress(0.5) below leaves the time at 0.
    clock.setDuration(0.0);
    clock.setDuration(-5.0);
    EXPECT_FALSE(clock.supportsProgress());
    clock.setProgress(0.5);
    EXPECT_EQ(clock.mediaTime(), 0.0);

    clock.setDuration(90.0);
    // Media of 90 s without looping may run past its end, so the 95.0 set below stays there and
    // the range questions can answer no.
    clock.setLoopingEnabled(false);
    clock.setProgress(0.5);
    EXPECT_DOUBLE_EQ(clock.mediaTime(), 45.0);
    EXPECT_DOUBLE_EQ(clock.doubleProgress(), 0.5);
    clock.resetToTime(95.0);
    EXPECT_FALSE(clock.isWithinDuration());
    EXPECT_FALSE(clock.isMediaRenderTimeWithinDuration());

    // A span of zero gives 0 and not a division by zero.
    EXPECT_EQ(clock.progressWithin(0.0), 0.0);
    stepTo(clock, 0.0);  // first relative update
    clock.resetToTime(0.0);
    stepTo(clock, 3.0);
    // 3 s played out of 6 is 0.5. Out of 2 it would be 1.5, which is limited to 1.
    EXPECT_DOUBLE_EQ(clock.progressWithin(6.0), 0.5);
    EXPECT_EQ(clock.progressWithin(2.0), 1.0);
    EXPECT_TRUE(clock.isDurationPlayedWithin(4.0));
    EXPECT_FALSE(clock.isDurationPlayedWithin(2.0));
    clock.restart();
    EXPECT_EQ(clock.mediaTime(), 0.0);
    EXPECT_EQ(clock.durationPlayed(), 0.0);
}

TEST(TimeSourceTest, SystemTimeAdvancesWhilePausedAndCanBeRenderTime)
{
    TimeSource clock;
    clock.setDuration(100.0);
    clock.play(false, true);
    clock.setSystemTimeIsRenderTime(true);
    // The first step pins the system time as well, so the second one makes it 7.5 - 5.0 = 2.5 s.
    // The media time stays at 0 because the clock is paused, and the render time follows the
    // system time.
    stepTo(clock, 5.0);
    stepTo(clock, 7.5);
    EXPECT_EQ(clock.mediaTime(), 0.0);
    EXPECT_DOUBLE_EQ(clock.mediaRenderTime(), 2.5);
    EXPECT_TRUE(clock.forwards());
}

// A deck's clock is stepped and read by the frame and decode threads (under the source lock)
// while the main thread sets its transport and reads its progress for the faders without that
// lock. Under the thread sanitizer this shows any field that is not a shared value.
TEST(TimeSourceTest, TransportAndProgressFromTheMainThreadWhileTheClockSteps)
{
    TimeSource clock = pinnedClock(10.0);
    std::atomic<bool> done{false};
    std::thread frames([&] {
        // The 20000 steps of 1 ms give 20 s of readings on a 10 s clock, enough to reach its ends
        // while the other thread keeps changing direction and rate.
        for (int frame = 1; frame <= 20000; ++frame) {
            clock.setMediaTime(frame * 0.001, kTimeLogicRelative, frame * 0.001, kTimeLogicRelative);
            // The main thread sets a rate of 1 or 2, and fast forward or rewind doubles it, so no
            // mixture of old and new settings may give more than 2 x 2 = 4.
            EXPECT_LE(std::abs(clock.velocity()), 4.0);
        }
        done = true;
    });
    // The divisors 2, 3, 5, 7 and 11 share no factor, so pausing, reversing, winding and rate
    // changes meet in ever different combinations. The loop ends once the stepping thread has set
    // `done`.
    for (int change = 0; !done; ++change) {
        clock.play(change % 3 != 0, change % 5 != 0);
        clock.fastForward(change % 7 == 0);
        clock.rewind(change % 11 == 0);
        clock.setRate(1.0 + (change % 2));
        const double progress = clock.doubleProgress();
        EXPECT_TRUE(progress >= 0.0 && progress <= 1.0) << progress;
        std::this_thread::yield();
    }
    // The thread uses `clock` and `done` by reference, so it has to finish before they go out of
    // scope.
    frames.join();
}

}  // namespace
}  // namespace prasket
