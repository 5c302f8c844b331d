#include "app/FrameRateMeter.h"

namespace prasket {

bool FrameRateMeter::countFrame(double now, const RefreshPeriods& periods)
{
    ++frameCounter_;
    if (!(now > lastRateTime_ + kMeasureInterval)) return false;
    measuredFrameRate_.store(frameCounter_ / (now - lastRateTime_), std::memory_order_relaxed);
    frameRateShown_.store(false, std::memory_order_relaxed);
    frameCounter_ = 1;
    lastRateTime_ = now;
    if (periods.nominal > 0.0) {
        // An actual period not measured yet would give an infinite rate: the nominal one stands in.
        const double period = periods.actual > 0.0 ? periods.actual : periods.nominal;
        measuredRefreshRate_.store(1.0 / period, std::memory_order_relaxed);
    }
    return true;
}

}  // namespace prasket
