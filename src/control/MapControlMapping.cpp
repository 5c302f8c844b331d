/*
 * Stores mappings in one list per control number and finds the ones that answer an event. Keys are
 * resolved to numbers on the way in, and numbers are turned back into keys when the set is
 * written. An event is first matched against every input list, and modifier bits then decide which
 * of the matches remain. Reading adds to what the set already holds, and both old and current
 * elements end up as the same mapping objects.
 */
#include "control/MapControlMapping.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "control/ControlDefinition.h"

namespace prasket {

namespace {

// Callers compare the result with kControlCount before indexing, since not every key needs to name
// a control.
ControlEnum numberForKey(const std::string& key)
{
    return ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key);
}

template <typename List, typename Mapping>
void removeFrom(List& list, const Mapping& mapping)
{
    // Shared pointers compare by address, so only this very object is found, not another mapping
    // with equal settings. A mapping added twice loses one entry per call, and the remaining ones
    // keep their order.
    auto found = std::find(list.begin(), list.end(), mapping);
    if (found != list.end()) list.erase(found);
}

// An element of the old key format: the control's type name stood where the event type is now.
std::shared_ptr<MapControlDataMIDI> mappingFromOldKeyFormat(const pugi::xml_node& element)
{
    auto mapping = std::make_shared<MapControlDataMIDI>();
    // A missing channel means any channel, as in a new mapping.
    mapping->setControlChannel(element.attribute("channel").as_uint(kAnyMIDIChannel));
    mapping->setControlMIDIID(element.attribute("control").as_uint(0));
    // The old format names this attribute "reverse", where the current one uses "invert".
    mapping->setControlReversed(std::strcmp(element.attribute("reverse").value(), "true") == 0);
    const pugi::xml_attribute typeName = element.attribute("controlType");
    const int32_t type =
        typeName ? ControlKeyUtils::sharedControlKeyUtils().getEnumForTypeKey(typeName.value()) : ControlTypeSignal;
    // The old format has no event type or mode, so both follow from the control's type: a range
    // becomes an analog control change, a switch a note toggle. Other types keep the defaults, a
    // note with mode 0.
    if (type == ControlTypeRange) {
        mapping->setControlMIDIEventType(MIDIMappingControlChange);
        mapping->setControlInterpretationMode(ModeRangeCCAnalog);
    } else if (type == ControlTypeSwitch) {
        mapping->setControlInterpretationMode(ModeSwitchNoteToggle);
    }
    return mapping;
}

}  // namespace

void MapControlMapping::addMapping(const std::shared_ptr<MapControlDataMIDI>& mapping, const std::string& forKey)
{
    const ControlEnum number = numberForKey(forKey);
    // Null is refused here, so the loops over the lists can dereference every entry unchecked.
    // Duplicates are accepted.
    if (mapping && number < kControlCount) _mappings[number].push_back(mapping);
}

void MapControlMapping::addOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping, const std::string& forKey)
{
    const ControlEnum number = numberForKey(forKey);
    if (mapping && number < kControlCount) _outputMappings[number].push_back(mapping);
}

void MapControlMapping::removeMapping(const std::shared_ptr<MapControlDataMIDI>& mapping, const std::string& forKey)
{
    const ControlEnum number = numberForKey(forKey);
    if (mapping && number < kControlCount) removeFrom(_mappings[number], mapping);
}

void MapControlMapping::removeOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping,
                                            const std::string& forKey)
{
    const ControlEnum number = numberForKey(forKey);
    if (mapping && number < kControlCount) removeFrom(_outputMappings[number], mapping);
}

MIDIMappingList MapControlMapping::mappingsForKey(const std::string& key) const
{
    const ControlEnum number = numberForKey(key);
    return number < kControlCount ? _mappings[number] : MIDIMappingList{};
}

MIDIOutputMappingList MapControlMapping::outputMappingsForKey(const std::string& key) const
{
    return outputMappingsMatching(numberForKey(key));
}

MIDIOutputMappingList MapControlMapping::outputMappingsMatching(ControlEnum number) const
{
    return number < kControlCount ? _outputMappings[number] : MIDIOutputMappingList{};
}

MIDIMappingList MapControlMapping::mappingsMatching(const MIDIEvent* event) const
{
    MIDIMappingList collected;
    if (!event) return collected;
    // Tells whether modifiers matter at all for this message; if no match has a mask, the event's
    // own modifiers are ignored and all matches are returned.
    bool anyMasked = false;
    for (const MIDIMappingList& list : _mappings) {
        for (const auto& mapping : list) {
            if (!mapping->matchesEvent(event)) continue;
            collected.push_back(mapping);
            anyMasked = anyMasked || mapping->controlModifierMask() != 0;
        }
    }
    if (!anyMasked) return collected;
    // One shared bit is enough: a mask of 6 answers an event carrying only 2. Precedence covers
    // all matches together, not each control, so a hit on one control also hides plain mappings of
    // other controls. With one plain mapping and one of mask 2 on the same note, an event with 2
    // gives only the masked one, and an event with 0 or 4 only the plain one.
    if (event->modifierMask != 0) {
        MIDIMappingList selected;
        for (const auto& mapping : collected) {
            if (mapping->controlModifierMask() & event->modifierMask) selected.push_back(mapping);
        }
        if (!selected.empty()) return selected;
    }
    // No required modifier was held, so only plain mappings may answer; the result is empty if
    // every match had a mask. The list is a local copy, so the set itself stays unchanged.
    removeMIDIEventsWithModifierMasks(collected);
    return collected;
}

ControlEnum MapControlMapping::controlIDForMapping(const MapControlDataMIDI* mapping) const
{
    // Compares addresses, so a copy with the same settings is not found. Since 0 is also the first
    // control's number, a result of 0 alone does not prove that the mapping is in the set.
    for (ControlEnum number = 0; number < kControlCount; ++number) {
        for (const auto& candidate : _mappings[number]) {
            if (candidate.get() == mapping) return number;
        }
    }
    return 0;
}

void MapControlMapping::removeMIDIEventsWithModifierMasks(MIDIMappingList& list)
{
    std::erase_if(list, [](const auto& mapping) { return mapping->controlModifierMask() != 0; });
}

void MapControlMapping::eatXML(const pugi::xml_node& element)
{
    if (std::strcmp(element.name(), "midi") != 0) {
        std::cerr << "Error: not ControlMapping XML node." << std::endl;
        return;
    }
    // Existing mappings are not cleared first, so a set that should hold only the element's
    // mappings must start out empty.
    for (pugi::xml_node child : element.children()) {
        const bool isControl = std::strcmp(child.name(), "control") == 0;
        // The mere presence of `key` marks the old format; if it is empty the element is dropped,
        // even when it also has an `id`.
        if (isControl && child.attribute("key")) {
            const std::string key = child.attribute("key").value();
            if (!key.empty()) addMapping(mappingFromOldKeyFormat(child), key);
        } else if (isControl) {
            const std::string key = child.attribute("id").value();
            if (key.empty()) continue;
            // The control has to be looked up before its mapping is read, because its type decides
            // what the interpretation word means. Without a definition the word is read as for a
            // signal control.
            const ControlDefinition* cdef = controlDefinitionAt(numberForKey(key));
            auto mapping = std::make_shared<MapControlDataMIDI>();
            mapping->eatXML(child, cdef ? cdef->_type : ControlTypeSignal);
            addMapping(mapping, key);
        } else if (std::strcmp(child.name(), "output") == 0) {
            const std::string key = child.attribute("id").value();
            if (key.empty()) continue;
            auto mapping = std::make_shared<MapOutputDataMIDI>();
            // An output mapping is read without looking up the control, so no type is passed on.
            mapping->eatXML(child, ControlTypeNone);
            addOutputMapping(mapping, key);
        }
    }
}

pugi::xml_node MapControlMapping::spitXML(pugi::xml_node parent) const
{
    const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
    pugi::xml_node midi = parent.append_child("midi");
    // Inputs are written before outputs, each by control number and then in the order added, so
    // reading the element back restores the order within each list. Mappings read from the old
    // format are written with `id` like the others.
    for (ControlEnum number = 0; number < kControlCount; ++number) {
        if (_mappings[number].empty()) continue;
        const std::string key = keys.getControlKey(number);
        // A mapping does not know its control, so the key is attached here to the element it
        // returns.
        for (const auto& mapping : _mappings[number])
            mapping->spitXML(midi).append_attribute("id") = key.c_str();
    }
    for (ControlEnum number = 0; number < kControlCount; ++number) {
        if (_outputMappings[number].empty()) continue;
        const std::string key = keys.getControlKey(number);
        for (const auto& mapping : _outputMappings[number])
            mapping->spitXML(midi).append_attribute("id") = key.c_str();
    }
    return midi;
}

}  // namespace prasket
