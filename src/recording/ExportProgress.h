// What the Exporting window shows while a movie is written: the elapsed time as hours, minutes
// and seconds, and the frames per second over the last frames (a ring of the clock times of the
// last 60 frames, counted over at most the last 10 s).
//
// Threads: the export's thread (the main thread).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace prasket {

// "%02d:%02d:%02d" of whole hours, minutes and seconds.
std::string stringFromSeconds(double seconds);

class ExportFrameRate {
public:
    static constexpr size_t kSlots = 60;
    static constexpr double kWindow = 10.0;

    ExportFrameRate() { resetFPSTimes(); }
    void resetFPSTimes();
    void markFPSTime(double now);
    // Frames per second over the marked times; 0 before two marks.
    float calculateFPS() const;

private:
    std::array<double, kSlots> _frameTimes{};
    uint32_t _frameTimesIndex = 0;
};

}  // namespace prasket
