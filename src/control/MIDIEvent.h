// One MIDI channel message, received or to be sent; a plain record, always copied by value.
// The MIDI input parses packets into these on its read thread and queues them; the mapping
// sets match them; MIDI feedback builds them to send.
#pragma once

#include <cstdint>

namespace prasket {

enum MIDIEventKind : int8_t {
    MIDIEventNoteOn = 0,
    MIDIEventNoteOff = 1,
    MIDIEventControlChange = 2,
};

// The channel value that means "any channel"; it belongs to mappings, never to a received event.
constexpr uint32_t kAnyMIDIChannel = 16;

// ModifierMask bits stamped on every received event and required by input mappings.
enum ModifierMaskBit : uint32_t {
    ModifierShiftKey = 2,
    ModifierControlKey = 4,
    ModifierOptionKey = 8,
    ModifierCommandKey = 16,
    ModifierButton1 = 32,
    ModifierButton2 = 64,
    ModifierButton3 = 128,
    ModifierButton4 = 256,
};

struct MIDIEvent {
    double timeReceived = 0.0;  // program-clock seconds when the read callback that parsed it began
    uint64_t timeStamp = 0;     // host time stamp; 0 means none
    int8_t event = MIDIEventNoteOn;
    int8_t channel = 0;  // 0-15
    int8_t note = 0;     // the note number, or for a control change the controller number
    int8_t value = 0;    // 0-127
    uint32_t modifierMask = 0;

    int8_t control() const { return note; }
};

}  // namespace prasket
