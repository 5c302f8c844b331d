/*
 * Turns the monotonic clock's seconds and nanoseconds into one number of seconds.
 */
#include "TimeUtilities.h"

#include <time.h>

namespace prasket::tarnlet {

double secondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace prasket::tarnlet
