// PresetFXSequence: one FX sequence with its eight row bindings under a display name. It is how
// sequences are kept in the preset banks, how the sequencer's settings file holds the current
// sequence and how a chosen preset reaches the sequencer; its class operations also write and
// read a single row binding for the row editor's copy and paste.
//
// XML (element names exact, everything else lenient): "fxsequence" holds "displayname", a
// "sequence" (attributes beats, beatmultiplier, type, triggeronload, bpm; eight "row" children
// whose "mix" attribute is the row's on/off switch and whose text is 16 step characters) and an
// "fxmappingarray" of eight "fxmapping" rows (displayname, unitname, blendmode, beats and three
// "mappinggraphdata" curves with dataid "mix", "p0", "p1"). Readers change only what the element
// holds: what is missing keeps the destination's value.
//
// Main thread; not locked (the owner of the records it is copied from or into holds the
// sequencer lock).
#pragma once

#include <string>

#include <pugixml.hpp>

#include "fxauto/FXSequenceData.h"
#include "fxauto/NamedPreset.h"

namespace prasket {

class PresetFXSequence : public NamedPreset {
public:
    PresetFXSequence() { reset(); }
    PresetFXSequence(const PresetFXSequence&) = default;
    PresetFXSequence& operator=(const PresetFXSequence&) = default;

    void reset();
    // Row 0..7; null above.
    MappingEffectData* fxMappingsData(unsigned row);
    const MappingEffectData* fxMappingsData(unsigned row) const;
    FXSequenceData* fxSequenceData() { return &_fxSequence; }
    const FXSequenceData* fxSequenceData() const { return &_fxSequence; }
    void setFXMappingsData(const MappingEffectData* row, unsigned index);
    void setFXSequenceData(const FXSequenceData* sequence);

    // Appends the "fxsequence" element to `parent` and answers it.
    pugi::xml_node spitXML(pugi::xml_node parent) const;
    void eatXML(pugi::xml_node element);

    static const char* fileExtension() { return "PresetFXSequence"; }
    // "LoopSynced" 0, "OneShotSynced" 1, "OneShot" 2, exactly; anything else 0.
    static int32_t typeForTypeString(const char* text);
    static const char* typeStringForType(int32_t type);

    static pugi::xml_node spitSequenceXML(const FXSequenceData* sequence, pugi::xml_node parent);
    static pugi::xml_node spitMapping(const MappingEffectData* row, pugi::xml_node parent);
    static pugi::xml_node spitMappings(const MappingEffectData* rows, int numMappings, pugi::xml_node parent);
    static void eatSequenceXML(pugi::xml_node element, FXSequenceData* sequence);
    static void eatMapping(pugi::xml_node element, MappingEffectData* row);
    static void eatMappings(pugi::xml_node element, MappingEffectData* rows, int numMappings);

private:
    MappingEffectData _fxMappings[FXSequenceData::kRows];
    FXSequenceData _fxSequence;
};

}  // namespace prasket
