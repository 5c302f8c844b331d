// The time stamps that the display link hands to its output callback: one for the refresh
// that just happened ("now") and one for the refresh the frame being prepared will be shown
// at ("output", one refresh period later). Plain data, copied freely between threads.
//
// Video time is counted in nanoseconds of the monotonic clock (videoTimeScale 1e9), the same
// clock the program's secondsNow reads, so output seconds and the program clock agree.
#pragma once

#include <cstdint>

namespace prasket::platform {

struct DisplayLinkTimeStamp {
    static constexpr std::uint64_t kVideoTimeValid = 1u << 0;
    static constexpr std::uint64_t kHostTimeValid = 1u << 1;
    static constexpr std::int32_t kNanosecondTimeScale = 1'000'000'000;

    std::int64_t videoTime = 0;           // in videoTimeScale units
    std::int32_t videoTimeScale = 0;      // units per second
    std::int64_t videoRefreshPeriod = 0;  // nominal refresh period, in videoTimeScale units
    std::uint64_t hostTime = 0;           // monotonic clock in nanoseconds when the stamp was made
    std::uint64_t flags = 0;

    bool videoTimeValid() const { return (flags & kVideoTimeValid) != 0; }
    bool hostTimeValid() const { return (flags & kHostTimeValid) != 0; }
    // Video time in seconds; 0 when the video time is not valid.
    double videoSeconds() const
    {
        return videoTimeValid() && videoTimeScale != 0 ? static_cast<double>(videoTime) / videoTimeScale : 0.0;
    }
};

}  // namespace prasket::platform
