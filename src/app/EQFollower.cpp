/*
 * Polls the DJ software's EQ faders and copies those that moved into the control table. _lastEQ
 * holds the value last seen per deck and kind, and a reading is compared with it to detect a move.
 * It survives a pause in following, so a knob turned meanwhile is written on the first tick after
 * following resumes.
 */
#include "app/EQFollower.h"

#include <cmath>

#include "control/ControlManager.h"
#include "djlink/ExternalControlInterface.h"

namespace prasket {

namespace {

// High, mid, low: this order is shared by _lastEQ's second index and the control numbers.
constexpr unsigned kEQFaders[3] = {djlink::ExternalControlInterface::kHighEQ, djlink::ExternalControlInterface::kMidEQ,
                                   djlink::ExternalControlInterface::kLowEQ};
// MixerFXHi1, MixerFXMid1, MixerFXLo1; deck B's are 14 further.
constexpr ControlEnum kFirstKnobControl = 1148;
constexpr ControlEnum kDeckControlStride = 14;

}  // namespace

void EQFollower::pollTick(djlink::ExternalControlInterface& link, bool linked, bool followEQs, ControlManager& controls)
{
    if (!linked || !followEQs || !link.isConnected(false)) return;
    if (!_initEQ) {
        for (int deck = 0; deck < 2; ++deck)
            for (int kind = 0; kind < 3; ++kind)
                _lastEQ[deck][kind] = link.faderValue(deck, kEQFaders[kind]);
        _initEQ = true;
    }
    for (int kind = 0; kind < 3; ++kind) {
        if (!link.supportsControl(kEQFaders[kind])) continue;
        for (int deck = 0; deck < 2; ++deck) {
            const double value = link.faderValue(deck, kEQFaders[kind]);
            if (value == _lastEQ[deck][kind] && !std::isnan(value)) continue;
            _lastEQ[deck][kind] = value;
            controls.lockControlDefinitions();
            // Deck 1's low EQ (kind 2) gives 1148 + 14 + 2 = 1164. Value and stamp are written
            // under one lock, so they change together for whoever else takes it.
            ControlDefinition* knob = controls.controlDefinition(kFirstKnobControl + kDeckControlStride * deck + kind);
            setControlDefinitionValue(knob, value);
            touchControlDefinition(knob);
            controls.unlockControlDefinitions();
        }
    }
}

}  // namespace prasket
