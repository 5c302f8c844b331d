// What the movie export asks of whatever renders its frames: a packed 2vuy picture for a
// recording time, answered NO while the picture is not ready yet (the export asks again).
// OfflineRenderManager is the application's; the benchmark hands over ready-made frames.
#pragma once

#include <cstdint>

namespace prasket {

class ExportFrameSource {
public:
    virtual ~ExportFrameSource() = default;
    // Whether the recording reaches the time.
    virtual bool isTimeValid(double time) const = 0;
    // Every further pass of a multi-pass encoder starts from the beginning again.
    virtual void resetForNewPass() = 0;
    // Writes the packed frame for the recording time into `imageBuffer`; NO when not ready yet.
    virtual bool renderForTime(double time, uint8_t* imageBuffer) = 0;
    // The export must end (an unusable range).
    virtual bool shouldStop() const = 0;
    // Share of the range rendered, 0..1.
    virtual double progress() const = 0;
};

}  // namespace prasket
