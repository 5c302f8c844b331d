// The frame state a recording gets only when it changed: the border fill, the composition
// overlay's on/off, opacity and blend mode, and the generated controls of each composition
// source (deck A, deck B, then the composition overlay). The recorder keeps what it is handed,
// so each change goes over as a new object, while a frame in which nothing changed allocates
// nothing. The first frame of a recording hands every kind, since a recording starts from
// nothing.
//
// Threads: the frame thread, inside the frame's queueing under the recording manager's lock.
#pragma once

#include <array>

#include "render/OverlayAttributes.h"

namespace prasket {

class MediaSource;
class RecorderService;

class RecordedStateChanges {
public:
    static constexpr size_t kCompositionSources = 3;

    // Queues what changed since it was last handed, at the frame's render time.
    void queue(RecorderService& recorder, bool newRecording, double time, const BorderFillAttributes* borderFill,
               const QuartzCompositionOverlayAttributes* compositionAttributes,
               const std::array<MediaSource*, kCompositionSources>& compositions);

private:
    template <class Kind>
    struct Last {
        Kind value;
        bool handed = false;
    };
    template <class Kind>
    void handIfChanged(RecorderService& recorder, bool newRecording, double time, const Kind& current,
                       Last<Kind>& last);

    Last<BorderFillAttributes> _borderFill;
    Last<QuartzCompositionOverlayAttributes> _compositionAttributes;
    std::array<Last<QuartzCompositionInputAttributes>, kCompositionSources> _controls;
    QuartzCompositionInputAttributes _current;  // this frame's controls of one source
};

}  // namespace prasket
