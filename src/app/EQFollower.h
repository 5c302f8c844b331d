// The DJ software's EQ knobs driving the mixer FX: while the DJ software is connected and the
// user default "eqsUseExt" is on, every change of a deck's high, mid or low EQ there is written
// into that deck's mixer FX High, Mid or Low control, stamped as a change from another source,
// so that the mixer FX panel moves the knob and the model exactly as a MIDI controller would.
// The first reading after start is only a baseline: an EQ that does not move writes nothing.
//
// Main thread (the poll), before the panels follow the control table.
#pragma once

namespace prasket {

class ControlManager;
namespace djlink {
class ExternalControlInterface;
}

class EQFollower {
public:
    // One tick. `linked`: the DJ software drives the decks; `followEQs`: the user default.
    void pollTick(djlink::ExternalControlInterface& link, bool linked, bool followEQs, ControlManager& controls);

private:
    bool _initEQ = false;
    double _lastEQ[2][3] = {};  // [deck][high, mid, low]
};

}  // namespace prasket
