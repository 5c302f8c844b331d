// The smoothed crossfader model, driven through time sequences at 60 frames per second.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/SmoothedValue.h"

namespace prasket {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Steps the value frame by frame from `start` until it equals its target or `maxFrames` pass;
// checks `eachStep(previous, next)` on the way and answers the frames taken (or maxFrames + 1).
template <typename Check>
int runUntilArrived(SmoothedValue& value, double start, int maxFrames, Check eachStep)
{
    double previous = value.getCurrentValue();
    for (int frame = 1; frame <= maxFrames; ++frame) {
        const double next = value.smoothValue(start + frame * kFrame);
        eachStep(previous, next);
        if (next == value.getTargetValue()) return frame;
        previous = next;
    }
    return maxFrames + 1;
}

TEST(SmoothedValue, GlidesToTheTargetWithoutOvershootAndSnaps)
{
    struct Case {
        double from;
        double to;
    };
    const Case cases[] = {{0.0, 1.0}, {1.0, 0.0}, {0.8, 0.3}, {0.2, 0.6}, {0.5, 0.5004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        SmoothedValue value;
        value.useSmoothing(true);
        value.setSmoothedValue(c.from, 100.0);
        value.smoothValue(100.5);
        value.setTargetValue(c.to, 101.0);
        const bool rising = c.to > c.from;
        const int frames = runUntilArrived(value, 101.0, 600, [&](double previous, double next) {
            // Moves only toward the target and never passes it.
            if (rising) {
                EXPECT_GE(next, previous);
                EXPECT_LE(next, c.to);
            } else {
                EXPECT_LE(next, previous);
                EXPECT_GE(next, c.to);
            }
        });
        EXPECT_LE(frames, 600) << "never arrived; stuck at " << value.getCurrentValue();
        // Once there it stays, exactly.
        for (int frame = 1; frame <= 10; ++frame)
            EXPECT_EQ(value.smoothValue(120.0 + frame * kFrame), c.to);
    }
}

TEST(SmoothedValue, ReachesTheEndStopsAtLeastAtTheKickSpeed)
{
    for (const double endStop : {0.0, 1.0}) {
        SCOPED_TRACE(endStop);
        SmoothedValue value;
        value.useSmoothing(true);
        // Starting close to the end stop, where the distance alone would give a crawl.
        const double start = endStop == 0.0 ? 0.02 : 0.98;
        value.setSmoothedValue(start, 100.0);
        value.smoothValue(100.5);
        value.setTargetValue(endStop, 101.0);
        const int frames = runUntilArrived(value, 101.0, 600, [&](double previous, double next) {
            if (next != endStop) {
                EXPECT_GE(std::fabs(next - previous), 0.25 * kFrame - 1e-12);
            }
        });
        // 0.02 at 0.25 per second or faster takes at most 0.08 s.
        EXPECT_LE(frames, 5);
    }
}

TEST(SmoothedValue, QuickReversalsPassTheTargetThroughUntilItSettles)
{
    constexpr double kAny = -1.0;      // not checked
    constexpr double kGliding = -2.0;  // anything but the target
    struct Event {
        double time;
        bool setsTarget;  // else a smoothing step
        double target;
        bool scratching;  // after the event
        double currentAfter;
    };
    SmoothedValue value;
    value.useSmoothing(true);
    value.setSmoothedValue(0.5, 100.0);  // the first move up counts as a reversal, long before the next ones
    value.smoothValue(101.9);
    const Event events[] = {
        {102.0, true, 0.6, false, kAny},
        {102.1, true, 0.4, false, kAny},  // reversal 2.1 s after the last one: still following
        {102.12, false, 0.4, false, kGliding},
        {102.25, true, 0.7, true, kAny},  // second reversal within 0.3 s: pass-through
        {102.26, false, 0.7, true, 0.7},  // the step puts the value on the target
        {102.45, true, 0.75, true, 0.7},  // 0.2 s after entering: still passing through
        {102.46, false, 0.75, true, 0.75},
        {102.56, true, 0.8, false, 0.75},  // over 0.3 s after entering: following again
        {102.57, false, 0.8, false, kGliding},
    };
    for (const Event& e : events) {
        SCOPED_TRACE(e.time);
        if (e.setsTarget)
            value.setTargetValue(e.target, e.time);
        else
            value.smoothValue(e.time);
        EXPECT_EQ(value.isScratching(), e.scratching);
        if (e.currentAfter == kGliding) {
            EXPECT_NE(value.getCurrentValue(), value.getTargetValue());
        } else if (e.currentAfter != kAny) {
            EXPECT_DOUBLE_EQ(value.getCurrentValue(), e.currentAfter);
        }
    }
}

TEST(SmoothedValue, PassThroughStepAnswersTheGlideButContinuesFromTheTarget)
{
    SmoothedValue value;
    value.useSmoothing(true);
    value.setSmoothedValue(0.5, 100.0);
    value.setTargetValue(0.2, 100.1);  // reversal within 0.3 s of the first move: pass-through
    ASSERT_TRUE(value.isScratching());
    const double answered = value.smoothValue(100.1 + kFrame);
    EXPECT_GT(answered, 0.2);
    EXPECT_LT(answered, 0.5);
    EXPECT_EQ(value.getCurrentValue(), 0.2);
    EXPECT_EQ(value.velocity(), 0.0);
}

TEST(SmoothedValue, StepOfNoDurationStopsTheMotion)
{
    SmoothedValue value;
    value.useSmoothing(true);
    value.setTargetValue(1.0, 100.0);
    value.smoothValue(100.0 + kFrame);
    const double moved = value.smoothValue(100.0 + 2 * kFrame);
    ASSERT_GT(value.velocity(), 0.0);
    EXPECT_EQ(value.smoothValue(100.0 + 2 * kFrame), moved);
    EXPECT_EQ(value.velocity(), 0.0);

    // Within the snap distance a step of no duration still lands on the target.
    value.setSmoothedValue(0.9995, 101.0);
    EXPECT_EQ(value.smoothValue(101.0), 0.9995);
    value.setTargetValue(1.0, 101.0);
    EXPECT_EQ(value.smoothValue(101.0), 1.0);
}

TEST(SmoothedValue, WithoutSmoothingReadersGetTheTargetAndTheStateKeepsUp)
{
    SmoothedValue value;
    value.setTargetValue(0.8, 100.0);
    EXPECT_EQ(value.getCurrentValue(), 0.8);
    for (int frame = 1; frame <= 120; ++frame)
        EXPECT_EQ(value.smoothValue(100.0 + frame * kFrame), 0.8);
    // The glide ran underneath, so switching smoothing on shows no jump back to 0.
    value.useSmoothing(true);
    EXPECT_EQ(value.getCurrentValue(), 0.8);
}

TEST(SmoothedValue, ResetsStopTheMotion)
{
    SmoothedValue value;
    value.useSmoothing(true);
    value.setTargetValue(1.0, 100.0);
    const double moved = value.smoothValue(100.0 + kFrame);
    value.resetVariables();
    EXPECT_EQ(value.velocity(), 0.0);
    EXPECT_EQ(value.getCurrentValue(), moved);
    value.resetSmoothing();
    EXPECT_EQ(value.getCurrentValue(), 1.0);
}

// The frame loop steps the crossfader while the main thread's handlers set targets.
TEST(SmoothedValue, TargetsSetWhileAnotherThreadSteps)
{
    SmoothedValue value;
    value.useSmoothing(true);
    std::atomic<bool> done{false};
    std::thread frameLoop([&] {
        double time = 100.0;
        while (!done.load()) {
            const double step = value.smoothValue(time += 0.001);
            EXPECT_GE(step, 0.0);
            EXPECT_LE(step, 1.0);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        value.setTargetValue((i % 7) / 6.0, 100.0 + i * 0.0005);
        if (i % 100 == 0) value.setSmoothedValue(0.5, 100.0 + i * 0.0005);
    }
    done.store(true);
    frameLoop.join();
    EXPECT_EQ(value.getTargetValue(), (19999 % 7) / 6.0);
}

}  // namespace
}  // namespace prasket
