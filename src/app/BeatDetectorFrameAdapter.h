// The frame loop's bass-level seam (BeatLevelSource of FrameServices.h) answered by the DJ
// link's beat detector, which samples the spectrum of the link it is given from its own thread
// from construction until destruction.
//
// Threads: made and destroyed on the main thread (destroyed after the display link stopped);
// updateBeatLevels and bassLevel on the display-link thread.
#pragma once

#include "app/FrameServices.h"
#include "djlink/BeatDetector.h"

namespace prasket {

class BeatDetectorFrameAdapter : public BeatLevelSource {
public:
    explicit BeatDetectorFrameAdapter(djlink::ExternalControlInterface& link) : _detector(&link) {}

    void updateBeatLevels() override { _detector.updateBeatLevels(); }
    double bassLevel(unsigned deck) override { return _detector.bassLevel(deck); }

private:
    djlink::BeatDetector _detector;
};

}  // namespace prasket
