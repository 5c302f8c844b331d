// One MIDI mapping set: for every control number its input mappings (which messages drive it)
// and its output mappings (where its value is sent back out), in the order they were added.
// ControlManager owns the sets; the interpreter asks the current set which mappings answer an
// event, MIDI feedback asks it for a control's output mappings, the learn editor edits it.
//
// Lists handed out are copies the caller may keep; the mapping objects in them are shared with
// the set (hence shared_ptr).
//
// Threads: main thread only, under ControlManager's object lock; the class takes no lock.
// Reading a `midi` element looks up control types in the control table, so the reader also
// holds the control-definition lock for that (or runs before other threads use the table).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "control/ControlKeyUtils.h"
#include "control/MapControlDataMIDI.h"
#include "control/MapOutputDataMIDI.h"

namespace prasket {

using MIDIMappingList = std::vector<std::shared_ptr<MapControlDataMIDI>>;
using MIDIOutputMappingList = std::vector<std::shared_ptr<MapOutputDataMIDI>>;

class MapControlMapping {
public:
    // Nothing happens for a missing mapping or a key that resolves to no control.
    void addMapping(const std::shared_ptr<MapControlDataMIDI>& mapping, const std::string& forKey);
    void addOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping, const std::string& forKey);
    void removeMapping(const std::shared_ptr<MapControlDataMIDI>& mapping, const std::string& forKey);
    void removeOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping, const std::string& forKey);

    // Copies of a control's lists; empty for an unknown key or a control without mappings.
    MIDIMappingList mappingsForKey(const std::string& key) const;
    MIDIOutputMappingList outputMappingsForKey(const std::string& key) const;
    MIDIOutputMappingList outputMappingsMatching(ControlEnum number) const;

    // The input mappings of all controls that answer the event, in control order. Mappings
    // with modifier bits take precedence over the plain mappings of the same message when the
    // event carries one of their bits, and are left out otherwise.
    MIDIMappingList mappingsMatching(const MIDIEvent* event) const;
    // The number of the control whose list holds this very mapping; 0 when none does.
    ControlEnum controlIDForMapping(const MapControlDataMIDI* mapping) const;
    static void removeMIDIEventsWithModifierMasks(MIDIMappingList& list);

    // Adds the mappings of a `midi` element (old key format included).
    void eatXML(const pugi::xml_node& element);
    // Appends the set as a `midi` element to `parent`.
    pugi::xml_node spitXML(pugi::xml_node parent) const;

private:
    std::array<MIDIMappingList, kControlCount> _mappings;
    std::array<MIDIOutputMappingList, kControlCount> _outputMappings;
};

}  // namespace prasket
