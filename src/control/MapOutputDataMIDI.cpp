/*
 * Keeps an output mapping's settings and its record of the last sent value in step. The setters
 * and the XML reader store new settings, then call updateLastEvent with no event, which compares
 * the record's kind, number and channel with them. If one differs, the last value is forgotten, so
 * the next value counts as new; if none does, it is kept.
 */
#include "control/MapOutputDataMIDI.h"

#include <cstring>
#include <iostream>

#include "control/MapControlDataMIDI.h"

namespace prasket {

MapOutputDataMIDI::MapOutputDataMIDI()
{
    // Set before the reconciling call, which returns early without touching the value when the
    // record already fits the default mapping.
    _lastBroadcastEvent.value = kNothingSent;
    updateLastEvent(nullptr);
}

void MapOutputDataMIDI::setOutputMIDIID(uint32_t value)
{
    _outputMIDIID = value;
    updateLastEvent(nullptr);
}

void MapOutputDataMIDI::setOutputMIDIEventType(uint32_t value)
{
    _outputMIDIEventType = value;
    updateLastEvent(nullptr);
}

void MapOutputDataMIDI::setOutputChannel(uint32_t value)
{
    _outputChannel = value;
    updateLastEvent(nullptr);
}

int8_t MapOutputDataMIDI::recordKind() const
{
    // Any type other than control change is recorded as a note-on.
    return _outputMIDIEventType == MIDIMappingControlChange ? MIDIEventControlChange : MIDIEventNoteOn;
}

bool MapOutputDataMIDI::matchesLastEvent(const MIDIEvent* event) const
{
    // Compares the value alone; kind, number and channel are left to updateLastEvent.
    return event && event->value == _lastBroadcastEvent.value;
}

void MapOutputDataMIDI::updateLastEvent(const MIDIEvent* event)
{
    if (event) {
        _lastBroadcastEvent.value = event->value;
        return;
    }
    const int8_t number = static_cast<int8_t>(_outputMIDIID);
    const int8_t channel = static_cast<int8_t>(_outputChannel);
    if (_lastBroadcastEvent.event == recordKind() && _lastBroadcastEvent.note == number &&
        _lastBroadcastEvent.channel == channel)
        return;
    _lastBroadcastEvent.event = recordKind();
    _lastBroadcastEvent.note = number;
    _lastBroadcastEvent.channel = channel;
    _lastBroadcastEvent.value = kNothingSent;
}

void MapOutputDataMIDI::eatXML(const pugi::xml_node& element, int32_t /*controlMsgType*/)
{
    if (std::strcmp(element.name(), "output") != 0) {
        std::cerr << "Error: not MapOutputDataMIDI XML node." << std::endl;
        return;
    }
    if (auto a = element.attribute("channel")) _outputChannel = a.as_uint();
    if (auto a = element.attribute("control")) _outputMIDIID = a.as_uint();
    if (auto a = element.attribute("controlType"))
        _outputMIDIEventType = MapControlDataMIDI::convertStringToMIDIEventType(a.value());
    if (auto a = element.attribute("invert")) _outputReversed = std::strcmp(a.value(), "true") == 0;
    // Reconciled once, after all attributes are in; an absent attribute leaves its setting as it
    // was.
    updateLastEvent(nullptr);
}

pugi::xml_node MapOutputDataMIDI::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("output");
    element.append_attribute("channel") = _outputChannel;
    element.append_attribute("control") = _outputMIDIID;
    element.append_attribute("invert") = _outputReversed ? "true" : "false";
    // pugixml copies the text, so the temporary string may end with this statement.
    element.append_attribute("controlType") =
        MapControlDataMIDI::convertMIDIEventTypeToString(_outputMIDIEventType).c_str();
    return element;
}

}  // namespace prasket
