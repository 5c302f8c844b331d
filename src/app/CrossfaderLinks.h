// The four links of the crossfader (to the crossfader control, the cue fader, the up-faders and
// the auto-fade) as launch applies them from the preferences: at most one is on. The crossfader
// link decides first; when it is on the other three are switched off in the preferences too.
#pragma once

namespace prasket {

namespace platform {
class UserDefaults;
}

struct CrossfaderLinks {
    bool xfader = false;
    bool cueFader = false;
    bool upFaders = false;
    bool autofade = false;
};

CrossfaderLinks resolveCrossfaderLinks(platform::UserDefaults& defaults);

}  // namespace prasket
