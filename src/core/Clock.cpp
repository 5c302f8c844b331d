#include "core/Clock.h"

#include <cerrno>
#include <ctime>

namespace prasket {

double secondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int64_t microsecondsToSleep(double seconds)
{
    const double microseconds = seconds * 1e6;
    if (!(microseconds >= 1.0)) return 0;
    // About 290,000 years: far beyond any sleep, and keeps the conversion defined.
    constexpr double kLongest = 9.0e18;
    return microseconds >= kLongest ? static_cast<int64_t>(kLongest) : static_cast<int64_t>(microseconds);
}

void sleepForSeconds(double seconds)
{
    const int64_t microseconds = microsecondsToSleep(seconds);
    if (microseconds <= 0) return;
    timespec remaining{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    // A signal handler interrupting the sleep does not shorten it.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
    }
}

}  // namespace prasket
