// The frame-rate measurement over injected program times.
#include <gtest/gtest.h>

#include "app/FrameRateMeter.h"

namespace prasket {
namespace {

const FrameRateMeter::RefreshPeriods k60Hz{1.0 / 60.0, 1.0 / 60.0};

TEST(FrameRateMeter, FirstFrameMeasuresAndLaterOnesEveryFourSeconds)
{
    FrameRateMeter meter;
    // lastRateTime starts at 0, so the first frame already measures (one frame since 0).
    EXPECT_TRUE(meter.countFrame(100.0, k60Hz));
    EXPECT_DOUBLE_EQ(meter.measuredFrameRate(), 1.0 / 100.0);
    EXPECT_EQ(meter.frameCounter(), 1);
    EXPECT_DOUBLE_EQ(meter.lastRateTime(), 100.0);
    meter.setFrameRateShown(true);

    // Frames at 60 Hz: 4.0 s exactly is not yet "over 4 s"; the next frame measures.
    int frame = 1;
    for (; frame <= 240; ++frame)
        EXPECT_FALSE(meter.countFrame(100.0 + frame / 60.0, k60Hz)) << frame;
    EXPECT_TRUE(meter.frameRateShown());
    ASSERT_TRUE(meter.countFrame(100.0 + frame / 60.0, k60Hz));
    // The counter restarts at 1 with the measuring frame, so this interval counts 242 frames.
    EXPECT_DOUBLE_EQ(meter.measuredFrameRate(), 242 / (241 / 60.0));
    EXPECT_NEAR(meter.measuredRefreshRate(), 60.0, 1e-9);
    EXPECT_FALSE(meter.frameRateShown());
    EXPECT_EQ(meter.frameCounter(), 1);
    EXPECT_DOUBLE_EQ(meter.lastRateTime(), 100.0 + 241 / 60.0);
}

TEST(FrameRateMeter, RefreshRateFromTheLinksPeriods)
{
    struct Case {
        FrameRateMeter::RefreshPeriods periods;
        double refreshRate;
    };
    const Case cases[] = {
        {{1.0 / 60.0, 1.0 / 59.94}, 59.94},  // the measured period counts
        {{1.0 / 60.0, 0.0}, 60.0},           // not measured yet: the nominal one, not infinity
        {{0.0, 1.0 / 75.0}, 0.0},            // rate unknown: left as it was
    };
    for (const Case& c : cases) {
        FrameRateMeter meter;
        ASSERT_TRUE(meter.countFrame(10.0, c.periods));
        EXPECT_NEAR(meter.measuredRefreshRate(), c.refreshRate, 1e-9) << c.periods.nominal << " " << c.periods.actual;
    }
}

}  // namespace
}  // namespace prasket
