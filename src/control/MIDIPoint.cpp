/*
 * Turns listed port names into a stable identity and keeps each point's identity and enabled flag
 * in XML. A listed name first loses its sequencer numbers and is then split into model and name.
 * Stored and listed identities are compared string by string, with a missing string counting as
 * equal to an empty one. The bound port is not written out, so a point read from a file has no
 * endpoint until one is set.
 */
#include "control/MIDIPoint.h"

#include <cctype>
#include <cstring>
#include <iostream>

namespace prasket {

namespace {

// Drops a trailing " <client>:<port>" of digits, as the ALSA sequencer lists ports.
std::string withoutSequencerNumbers(const std::string& listed)
{
    const size_t space = listed.rfind(' ');
    if (space == std::string::npos) return listed;
    const std::string tail = listed.substr(space + 1);
    const size_t colon = tail.find(':');
    // Both sides of the colon must hold something, so "20:" and ":0" are left as part of the name.
    if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size()) return listed;
    // Only digits may surround the first colon. "Synth:MIDI 1 20:0" gives the tail "20:0" and
    // becomes "Synth:MIDI 1", while a tail such as "20:0:1" fails at its second colon and the name
    // is returned whole.
    for (size_t i = 0; i < tail.size(); ++i) {
        if (i != colon && !std::isdigit(static_cast<unsigned char>(tail[i]))) return listed;
    }
    return listed.substr(0, space);
}

bool sameString(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    const bool aEmpty = MIDIPoint::isZeroString(a);
    const bool bEmpty = MIDIPoint::isZeroString(b);
    // This must come before the comparison below, which dereferences both optionals.
    if (aEmpty || bEmpty) return aEmpty && bEmpty;
    return *a == *b;
}

void appendText(pugi::xml_node parent, const char* name, const std::string& text)
{
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

}  // namespace

MIDIEndpointIdentity midiEndpointIdentity(const std::string& listedPortName)
{
    // The numbers go first because they contain a colon too: "Port 20:0" would otherwise split
    // into model "Port 20" and name "0".
    const std::string plain = withoutSequencerNumbers(listedPortName);
    MIDIEndpointIdentity identity;
    // The split is at the first colon, so any later colon stays in the name. Without a colon the
    // whole text is the name and the model stays unset.
    const size_t colon = plain.find(':');
    if (colon == std::string::npos) {
        identity.name = plain;
        return identity;
    }
    identity.model = plain.substr(0, colon);
    identity.name = plain.substr(colon + 1);
    return identity;
}

std::string MIDIPoint::humanReadableString() const
{
    std::string text;
    for (const auto* part : {&_manufacturer, &_model, &_name}) {
        if (isZeroString(*part)) continue;
        if (!text.empty()) text += " - ";
        text += **part;
    }
    return text;
}

bool MIDIPoint::isZeroString(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

bool MIDIPoint::matchesName(const std::optional<std::string>& name, const std::optional<std::string>& manufacturer,
                            const std::optional<std::string>& model) const
{
    return sameString(name, _name) && sameString(manufacturer, _manufacturer) && sameString(model, _model);
}

pugi::xml_node MIDIPoint::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child(_type == Destination ? "destination" : "source");
    // A string that is set but empty still gets its element; only an unset one is left out. Both
    // compare as equal after reading.
    if (_name) appendText(element, "name", *_name);
    if (_manufacturer) appendText(element, "manufacturer", *_manufacturer);
    if (_model) appendText(element, "model", *_model);
    appendText(element, "enabled", _selected ? "1" : "0");
    return element;
}

bool MIDIPoint::eatXML(const pugi::xml_node& element)
{
    if (std::strcmp(element.name(), "source") != 0 && std::strcmp(element.name(), "destination") != 0) {
        std::cerr << "Error: not MIDIPoint XML node." << std::endl;
        return false;
    }
    // The element's name does not change the type, which the constructor fixed, so the caller has
    // to choose it to suit the element. Strings and the flag keep their current values when their
    // child element is absent.
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string text = child.text().get();
        if (std::strcmp(child.name(), "name") == 0)
            _name = text;
        else if (std::strcmp(child.name(), "manufacturer") == 0)
            _manufacturer = text;
        else if (std::strcmp(child.name(), "model") == 0)
            _model = text;
        else if (std::strcmp(child.name(), "enabled") == 0)
            _selected = child.text().as_bool();
    }
    return true;
}

}  // namespace prasket
