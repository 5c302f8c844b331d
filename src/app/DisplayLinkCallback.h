// The display link's output callback: per refresh it tries the display lock, runs the
// one-time set-up on the first frame that got the lock, counts the frame for the rate
// measurement, renders the frame and releases the lock. A refresh whose try fails produces
// no frame and leaves every counter as it was: the frame loop never waits for the main thread.
// A frame that throws is dropped: the lock is released, abandonFrame() lets the application
// release what the frame held (its GL context), the first failure of each kind (out of memory,
// internal error, any other) is logged, and the next refresh renders as usual.
//
// The application plugs in its own parts as hooks: the program clock, the display link's
// refresh periods, the first-frame set-up and the frame itself.
//
// Threads: outputFrame() runs on the display-link thread only, and so do the hooks it calls.
// displayLinkFirstCallDone() and the rate meter's results may be read from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "app/FrameRateMeter.h"
#include "platform/DisplayLinkTimeStamp.h"
#include "platform/DisplayLock.h"

namespace prasket {

class DisplayLinkCallback {
public:
    using TimeStamp = platform::DisplayLinkTimeStamp;

    struct Hooks {
        std::function<double()> secondsNow;                              // the program clock
        std::function<FrameRateMeter::RefreshPeriods()> refreshPeriods;  // the display link's
        std::function<void()> firstFrame;                                // once, on the first frame that runs
        // One frame: the output time stamp, the now time stamp and the clock read before the
        // lock was tried.
        std::function<void(const TimeStamp& output, const TimeStamp& now, double secondsNow)> renderFrame;
        // After a frame that threw, still holding the display lock.
        std::function<void()> abandonFrame;
    };

    // `displayLock` may be null: then every refresh produces a frame.
    DisplayLinkCallback(platform::DisplayLock* displayLock, Hooks hooks);

    // The callback body; true when a frame was rendered (false when skipped or failed).
    bool outputFrame(const TimeStamp& now, const TimeStamp& output);
    void operator()(const TimeStamp& now, const TimeStamp& output) { outputFrame(now, output); }

    bool displayLinkFirstCallDone() const { return firstCallDone_.load(); }
    FrameRateMeter& rateMeter() { return rateMeter_; }
    const FrameRateMeter& rateMeter() const { return rateMeter_; }
    // Frames dropped because they threw.
    uint64_t failedFrames() const { return failedFrames_.load(); }

private:
    enum class FailureKind : unsigned { OutOfMemory, InternalError, OtherError };
    void frameFailed(FailureKind kind, const char* what);

    platform::DisplayLock* displayLock_;
    Hooks hooks_;
    std::atomic<bool> firstCallDone_{false};
    FrameRateMeter rateMeter_;
    std::atomic<uint64_t> failedFrames_{0};
    std::atomic<unsigned> loggedKinds_{0};  // one bit per FailureKind already logged
};

}  // namespace prasket
