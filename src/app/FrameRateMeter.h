// The frame-rate measurement of the frame loop: counts the frames the display-link callback
// renders and, every 4 seconds, stores the frames per second since the last measurement and
// the output screen's refresh rate, for the information window.
//
// Threads: countFrame() runs on the display-link thread only. The results are read by the
// main thread's poll, and frameRateShown is set by it; each value is a relaxed atomic of its
// own (the reader wants a recent value, not a consistent set).
#pragma once

#include <atomic>

namespace prasket {

class FrameRateMeter {
public:
    static constexpr double kMeasureInterval = 4.0;

    // The display link's refresh periods in seconds; a nominal period of 0 means the link
    // does not know the screen's rate.
    struct RefreshPeriods {
        double nominal = 0.0;
        double actual = 0.0;
    };

    // One rendered frame at program time `now` (seconds). True when it took a measurement.
    bool countFrame(double now, const RefreshPeriods& periods);

    int frameCounter() const { return frameCounter_; }
    double lastRateTime() const { return lastRateTime_; }
    double measuredFrameRate() const { return measuredFrameRate_.load(std::memory_order_relaxed); }
    double measuredRefreshRate() const { return measuredRefreshRate_.load(std::memory_order_relaxed); }
    bool frameRateShown() const { return frameRateShown_.load(std::memory_order_relaxed); }
    void setFrameRateShown(bool shown) { frameRateShown_.store(shown, std::memory_order_relaxed); }

private:
    // Display-link thread only.
    int frameCounter_ = 0;
    double lastRateTime_ = 0.0;
    std::atomic<double> measuredFrameRate_{0.0};
    std::atomic<double> measuredRefreshRate_{0.0};
    std::atomic<bool> frameRateShown_{false};
};

}  // namespace prasket
