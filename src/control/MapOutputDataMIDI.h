// One output (feedback) mapping of a mapping set: the note or controller and channel on which a
// control sends its value back out, and the record of the last message sent through it so that
// an unchanged value is not sent again.
//
// Threads: main thread only, under ControlManager's object lock; the class takes no lock.
#pragma once

#include <cstdint>

#include <pugixml.hpp>

#include "control/MIDIEvent.h"

namespace prasket {

class MapOutputDataMIDI {
public:
    // The last-sent value that means nothing was sent yet (255 in the record's 8-bit field).
    static constexpr int8_t kNothingSent = static_cast<int8_t>(255);

    MapOutputDataMIDI();

    uint32_t outputMIDIID() const { return _outputMIDIID; }
    void setOutputMIDIID(uint32_t value);
    uint32_t outputMIDIEventType() const { return _outputMIDIEventType; }
    void setOutputMIDIEventType(uint32_t value);
    uint32_t outputChannel() const { return _outputChannel; }
    void setOutputChannel(uint32_t value);
    bool outputReversed() const { return _outputReversed; }
    void setOutputReversed(bool value) { _outputReversed = value; }
    const MIDIEvent& lastBroadcastEvent() const { return _lastBroadcastEvent; }

    // YES when the event's value equals the value last sent; NO for no event.
    bool matchesLastEvent(const MIDIEvent* event) const;
    // With an event: records its value as the last sent. With none: reconciles the record with
    // the mapping's kind, number and channel, forgetting the last value when any of them changed.
    void updateLastEvent(const MIDIEvent* event);

    void eatXML(const pugi::xml_node& element, int32_t controlMsgType);
    pugi::xml_node spitXML(pugi::xml_node parent) const;

private:
    int8_t recordKind() const;

    uint32_t _outputMIDIID = 0;
    uint32_t _outputMIDIEventType = 0;
    uint32_t _outputChannel = 0;
    bool _outputReversed = false;
    MIDIEvent _lastBroadcastEvent;
};

}  // namespace prasket
