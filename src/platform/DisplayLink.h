// The display link: a thread that calls its output callback once per refresh of the screen it
// is bound to, with a "now" and an "output" time stamp. It drives the frame loop.
//
// There is no vertical-sync signal to wait on (and none at all under Xvfb), so the thread
// paces itself with absolute monotonic sleeps on the refresh grid of the bound screen's
// nominal rate (60 Hz when the screen does not say). A frame that overruns simply misses the
// refreshes it overran, as it would on a real display.
//
// Threads: construction, bindToScreen(), start(), stop() and the destructor run on the main
// thread (stop() joins the link's thread and must never be called from the callback). The
// callback runs on the link's own thread. The refresh periods may be read from any thread.
// An exception out of the callback costs that refresh only (reported once on stderr).
//
// Manual-step mode (for tests and offline drivers): no thread is started; step() runs one
// callback on the calling thread, while the link is started, with a given or advanced time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/DisplayLinkTimeStamp.h"

class QScreen;

namespace prasket::platform {

class DisplayLink {
public:
    using OutputCallback = std::function<void(const DisplayLinkTimeStamp& now, const DisplayLinkTimeStamp& output)>;
    enum class Mode { Thread, ManualStep };

    static constexpr double kDefaultRefreshRate = 60.0;

    explicit DisplayLink(OutputCallback callback, Mode mode = Mode::Thread);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Follows `screen` from now on: re-reads its refresh rate (main thread). A null screen, or
    // one without a usable rate, gives 60 Hz.
    void bindToScreen(const QScreen* screen);
    // The same, with a rate in Hz (what bindToScreen reads from the screen).
    void setRefreshRate(double hertz);

    // Starts calling the callback; true when running afterwards.
    bool start();
    // Stops and joins the thread: no callback runs after it returns.
    void stop();
    bool isRunning() const { return running_.load(); }

    // Seconds per refresh of the bound screen.
    double nominalOutputVideoRefreshPeriod() const { return nominalPeriodNs_.load() * 1e-9; }
    // Seconds between the last callbacks, smoothed; the nominal period until measured.
    double actualOutputVideoRefreshPeriod() const;

    // Manual-step mode: one callback at `nowNanoseconds` (monotonic clock scale). False when
    // not in manual-step mode or not started.
    bool step(std::int64_t nowNanoseconds);
    // One callback one nominal period after the previous step (or at the present time first).
    bool step();

    static std::int64_t monotonicNanoseconds();

private:
    void run();
    void deliver(std::int64_t refreshNs, std::int64_t hostNs);
    void measureInterval(std::int64_t refreshNs, std::int64_t hostNs);
    void reportCallbackFailure(const char* what);

    OutputCallback callback_;
    const Mode mode_;
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> nominalPeriodNs_;
    std::atomic<double> actualPeriodNs_{0.0};
    // Last refresh delivered, grid time and clock time; the link thread (or the stepping thread) only.
    std::int64_t lastRefreshNs_ = -1;
    std::int64_t lastHostNs_ = 0;
    std::thread thread_;
    std::atomic<bool> callbackFailureReported_{false};  // reported once per link
};

}  // namespace prasket::platform
