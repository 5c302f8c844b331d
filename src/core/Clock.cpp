/*
 * Reads the monotonic clock as seconds, turns such times into a local time of day and sleeps for
 * them. Monotonic time has no calendar meaning, so timeOfDayText works out how long ago a time was
 * and takes that off the real-time clock. sleepForSeconds leaves truncation and odd input to
 * microsecondsToSleep.
 */
#include "core/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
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
    // Written as a negation so that NaN, which fails the comparison, also gives 0.
    if (!(microseconds >= 1.0)) return 0;
    // About 290,000 years: far beyond any sleep, and keeps the conversion defined.
    constexpr double kLongest = 9.0e18;
    return microseconds >= kLongest ? static_cast<int64_t>(kLongest) : static_cast<int64_t>(microseconds);
}

std::string timeOfDayText(double seconds)
{
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    const double ago = secondsNow() - seconds;
    const double then =
        static_cast<double>(wall.tv_sec) + static_cast<double>(wall.tv_nsec) * 1e-9 - (std::isfinite(ago) ? ago : 0.0);
    const double whole = std::floor(then);
    const int milliseconds = std::clamp(static_cast<int>((then - whole) * 1000.0), 0, 999);
    const time_t clockSeconds = static_cast<time_t>(whole);
    tm local{};
    localtime_r(&clockSeconds, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return text;
}

void sleepForSeconds(double seconds)
{
    const int64_t microseconds = microsecondsToSleep(seconds);
    if (microseconds <= 0) return;
    // 2,500,000 microseconds become 2 s and 500,000,000 ns, since the nanosecond field must stay
    // below one billion.
    timespec remaining{static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
    // A signal handler interrupting the sleep does not shorten it.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
    }
}

}  // namespace prasket
