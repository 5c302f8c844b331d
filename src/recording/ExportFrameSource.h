// What the movie export asks of whatever renders its frames: a packed 2vuy picture for a
// recording time, answered NO while the picture is not ready yet (the export asks again).
// OfflineRenderManager is the application's; the tests hand over ready-made frames.
//
// A source may also keep frames in flight (framesInFlight above 0): beginFrame renders a time and
// starts reading it back, and takeFrame later hands over the oldest frame begun, so that reading
// back one frame overlaps rendering the next. Frames come out in the order they were begun.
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
    // Frames that may be begun and not yet taken; 0 for a source that only renders at once.
    virtual int framesInFlight() const { return 0; }
    // Renders the frame for the time and starts its read-back; NO when not ready yet (ask again).
    virtual bool beginFrame(double /*time*/) { return false; }
    // Writes the oldest frame begun and not taken into `imageBuffer`, waiting for its read-back;
    // NO when none is pending or the read-back failed (that frame is gone: render it again).
    virtual bool takeFrame(uint8_t* /*imageBuffer*/) { return false; }
    // The export must end (an unusable range).
    virtual bool shouldStop() const = 0;
    // Share of the range rendered, 0..1.
    virtual double progress() const = 0;
};

}  // namespace prasket
