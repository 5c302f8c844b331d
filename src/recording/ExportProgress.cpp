/*
 * Formats elapsed time and derives a frame rate from a ring of clock times, walking back from the
 * newest mark.
 */
#include "recording/ExportProgress.h"

#include <cmath>
#include <cstdio>

namespace prasket {

// Fractions are dropped, not rounded: 3725.9 gives 01:02:05.
std::string stringFromSeconds(double seconds)
{
    const double hours = std::floor(seconds / 3600.0);
    const double minutes = std::floor((seconds - hours * 3600.0) / 60.0);
    const double rest = std::floor(seconds - minutes * 60.0 - hours * 3600.0);
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(hours), int(minutes), int(rest));
    return text;
}

void ExportFrameRate::resetFPSTimes()
{
    // A negative time marks an empty slot, so marked times must be 0 or greater.
    _frameTimes.fill(-1.0);
    _frameTimesIndex = 0;
}

void ExportFrameRate::markFPSTime(double now)
{
    // Advancing before storing keeps the index on the newest mark, where calculateFPS starts.
    _frameTimesIndex = uint32_t((_frameTimesIndex + 1) % kSlots);
    _frameTimes[_frameTimesIndex] = now;
}

float ExportFrameRate::calculateFPS() const
{
    size_t newer = _frameTimesIndex;
    double sum = 0.0;
    int count = 0;
    for (size_t step = 1; step < kSlots; ++step) {
        const size_t older = (newer + kSlots - 1) % kSlots;
        if (_frameTimes[older] < 0.0 || _frameTimes[newer] < 0.0) break;
        const double interval = _frameTimes[newer] - _frameTimes[older];
        // Intervals are counted, not marks: times 0, 0.5 and 1.0 give 2 / 1.0 = 2 frames per
        // second.
        if (sum + interval > kWindow) break;
        sum += interval;
        ++count;
        newer = older;
    }
    return count > 0 && sum > 0.0 ? float(count / sum) : 0.0f;
}

}  // namespace prasket
