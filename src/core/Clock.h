// The program's single time base and its sleep. Every timestamp in the program (control
// changes, fades, smoothing, media clocks, recordings, timeouts) is seconds from secondsNow.
// Both are safe on any thread; secondsNow is called many times per frame on the display-link
// thread and does nothing but read the monotonic clock.
#pragma once

#include <cstdint>
#include <string>

namespace prasket {

// Seconds on the host's monotonic clock (from an arbitrary start, never set back).
double secondsNow();

// Suspends the calling thread for the given time, truncated to whole microseconds.
void sleepForSeconds(double seconds);

// The whole microseconds that sleepForSeconds sleeps for `seconds`: truncated toward zero,
// none for a negative time or NaN.
int64_t microsecondsToSleep(double seconds);

// The local time of day at which secondsNow read `seconds`, as "HH:MM:SS.mmm", for lines a
// person reads (the MIDI monitor).
std::string timeOfDayText(double seconds);

}  // namespace prasket
