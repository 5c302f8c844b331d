// PresetMixerFX: one whole mixer FX binding table under a display name. It is what the mixer FX
// preset files, the shipped "Default" preset and the mixer FX settings file hold; its class
// operations also write and read a single binding for the mapping editor's copy and paste.
//
// XML: "mixerfx" holds "displayname" and one "mixerfxmapping" per binding that differs from the
// default binding (attributes type = section name, index = direction or FX mapping, subindex;
// children displayname, unitname, blendmode and three "mappinggraphdata" generators with id
// "mix", "parameter1", "parameter2", each with attributes beats and type ("default" or "beat")
// and one "mappinggraph" per curve it uses, attribute index 0..2). Readers change only what the
// element holds, skip bindings whose place is outside the table, and never report errors.
//
// Main thread; not locked (the MixerFX lock guards the table it is copied from or into).
#pragma once

#include <pugixml.hpp>

#include "fxauto/MixerFXMappings.h"
#include "fxauto/NamedPreset.h"

namespace prasket {

class PresetMixerFX : public NamedPreset {
public:
    PresetMixerFX() = default;

    void reset();
    MixerFXMappings* mixerFXMappings() { return &_mappings; }
    const MixerFXMappings* mixerFXMappings() const { return &_mappings; }
    void setMixerFXMappings(const MixerFXMappings* mappings) { copyMixerFXMappings(&_mappings, mappings); }

    // Appends the "mixerfx" element to `parent` and answers it.
    pugi::xml_node spitXML(pugi::xml_node parent) const;
    void eatXML(pugi::xml_node element);

    static const char* fileExtension() { return "PresetMixerFX"; }
    // "default" for Direct (0), "beat" for Beats (1); null otherwise.
    static const char* mixerFXMappingGraphDataTypeString(const MixerFXMappingGraphData* data);
    static pugi::xml_node spitMixerFXMappingGraphData(const MixerFXMappingGraphData* data, const char* idString,
                                                      pugi::xml_node parent);
    // Nothing (an empty node) for an absent binding, or for a default one unless forceWrite.
    static pugi::xml_node spitMixerFXMapping(const MixerFXMapping* mapping, const char* typeString, int index,
                                             int subIndex, bool forceWrite, pugi::xml_node parent);
    static void eatMixerFXMappingGraphData(pugi::xml_node element, MixerFXMappingGraphData* data);
    static void eatMixerFXMapping(pugi::xml_node element, MixerFXMapping* mapping);

private:
    MixerFXMappings _mappings;
};

}  // namespace prasket
