#include "platform/DisplayLink.h"

#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace prasket::platform {
namespace {

std::int64_t periodForRate(double hertz)
{
    // A rate outside this range is no screen's refresh rate: the screen did not know its own.
    if (!std::isfinite(hertz) || hertz < 1.0 || hertz > 1000.0) hertz = DisplayLink::kDefaultRefreshRate;
    return std::llround(1e9 / hertz);
}

// Longest single sleep, so that stop() is answered quickly even at very low refresh rates.
constexpr std::int64_t kMaxSleepSliceNs = 50'000'000;
// Weight of a new interval in the smoothed actual refresh period.
constexpr double kActualPeriodSmoothing = 0.1;

}  // namespace

DisplayLink::DisplayLink(OutputCallback callback, Mode mode)
    : callback_(std::move(callback)), mode_(mode), nominalPeriodNs_(periodForRate(kDefaultRefreshRate))
{
}

DisplayLink::~DisplayLink()
{
    stop();
    if (thread_.joinable()) thread_.join();
}

std::int64_t DisplayLink::monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void DisplayLink::bindToScreen(const QScreen* screen)
{
    setRefreshRate(screen ? screen->refreshRate() : 0.0);
}

void DisplayLink::setRefreshRate(double hertz)
{
    nominalPeriodNs_.store(periodForRate(hertz));
    actualPeriodNs_.store(0.0);  // measured against the old screen: meaningless now
}

double DisplayLink::actualOutputVideoRefreshPeriod() const
{
    const double actual = actualPeriodNs_.load();
    return (actual > 0.0 ? actual : static_cast<double>(nominalPeriodNs_.load())) * 1e-9;
}

bool DisplayLink::start()
{
    if (running_.load()) return true;
    if (thread_.joinable()) thread_.join();  // a thread that was told to stop from its own callback
    lastRefreshNs_ = -1;
    actualPeriodNs_.store(0.0);
    running_.store(true);
    if (mode_ == Mode::ManualStep) return true;
    try {
        thread_ = std::thread(&DisplayLink::run, this);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "DisplayLink: cannot start its thread: %s\n", error.what());
        running_.store(false);
    }
    return running_.load();
}

void DisplayLink::stop()
{
    running_.store(false);
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // Joining itself would deadlock: the thread ends after this callback and is joined by
        // the next start() or the destructor.
        std::fprintf(stderr, "DisplayLink: stop() called from the output callback\n");
        return;
    }
    thread_.join();
}

bool DisplayLink::step(std::int64_t nowNanoseconds)
{
    if (mode_ != Mode::ManualStep || !running_.load()) return false;
    deliver(nowNanoseconds, nowNanoseconds);
    return true;
}

bool DisplayLink::step()
{
    const std::int64_t now = lastRefreshNs_ < 0 ? monotonicNanoseconds() : lastRefreshNs_ + nominalPeriodNs_.load();
    return step(now);
}

void DisplayLink::run()
{
    std::int64_t nextRefreshNs = monotonicNanoseconds() + nominalPeriodNs_.load();
    while (running_.load()) {
        std::int64_t nowNs = monotonicNanoseconds();
        while (nowNs < nextRefreshNs && running_.load()) {
            const std::int64_t wakeNs = std::min(nextRefreshNs, nowNs + kMaxSleepSliceNs);
            const timespec wake{static_cast<time_t>(wakeNs / 1'000'000'000), static_cast<long>(wakeNs % 1'000'000'000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
            nowNs = monotonicNanoseconds();
        }
        if (!running_.load()) break;
        deliver(nextRefreshNs, nowNs);

        // The next refresh on the grid that is still ahead: a long frame misses the refreshes
        // it overran instead of firing them all at once afterwards.
        const std::int64_t periodNs = nominalPeriodNs_.load();
        nextRefreshNs += periodNs;
        const std::int64_t afterNs = monotonicNanoseconds();
        if (nextRefreshNs <= afterNs) nextRefreshNs += ((afterNs - nextRefreshNs) / periodNs + 1) * periodNs;
    }
}

void DisplayLink::deliver(std::int64_t refreshNs, std::int64_t hostNs)
{
    measureInterval(refreshNs, hostNs);
    const std::int64_t periodNs = nominalPeriodNs_.load();
    DisplayLinkTimeStamp now;
    now.videoTime = refreshNs;
    now.videoTimeScale = DisplayLinkTimeStamp::kNanosecondTimeScale;
    now.videoRefreshPeriod = periodNs;
    now.hostTime = static_cast<std::uint64_t>(hostNs);
    now.flags = DisplayLinkTimeStamp::kVideoTimeValid | DisplayLinkTimeStamp::kHostTimeValid;
    DisplayLinkTimeStamp output = now;
    output.videoTime = refreshNs + periodNs;
    output.hostTime = static_cast<std::uint64_t>(hostNs + periodNs);
    if (!callback_) return;
    // An exception must not end the link's thread (and with it the program): the refresh is lost.
    try {
        callback_(now, output);
    } catch (const std::exception& error) {
        reportCallbackFailure(error.what());
    } catch (...) {
        reportCallbackFailure("unknown exception");
    }
}

void DisplayLink::reportCallbackFailure(const char* what)
{
    if (callbackFailureReported_.exchange(true)) return;
    std::fprintf(stderr, "DisplayLink: the output callback failed: %s\n", what);
}

void DisplayLink::measureInterval(std::int64_t refreshNs, std::int64_t hostNs)
{
    if (lastRefreshNs_ >= 0 && refreshNs > lastRefreshNs_) {
        // Intervals that span missed refreshes count as that many periods.
        const std::int64_t periodNs = nominalPeriodNs_.load();
        const std::int64_t spanned =
            std::max<std::int64_t>(1, std::llround(double(refreshNs - lastRefreshNs_) / periodNs));
        const double sample = double(hostNs - lastHostNs_) / double(spanned);
        const double previous = actualPeriodNs_.load();
        actualPeriodNs_.store(previous > 0.0 ? previous + kActualPeriodSmoothing * (sample - previous) : sample);
    }
    lastRefreshNs_ = refreshNs;
    lastHostNs_ = hostNs;
}

}  // namespace prasket::platform
