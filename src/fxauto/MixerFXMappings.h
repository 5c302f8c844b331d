// The records of the mixer FX: the knob state of each deck (MixerFXChannel of five
// MixerFXSection knobs), the effect bindings (MixerFXMapping) with their value generators
// (MixerFXMappingGraphData) and the table of 28 bindings that both decks share
// (MixerFXMappings), with the free functions on them and the knob-zone arithmetic.
//
// Bipolar knobs (hi, mid, lo, filter) rest at the centre and drive their counter-clockwise
// (CCW) bindings below it and their clockwise (CW) bindings above it, with a dead zone of
// 62/127 to 65/127; the unipolar fx knob rests at 0 and drives the selected FX mapping above
// 1/127. The MixerFX that owns them guards them with its LockPlus. Free functions do nothing
// (comparisons answer "equal") for an absent record.
#pragma once

#include <cstdint>
#include <string>

#include "core/SmoothedValue.h"
#include "fxauto/MappingGraph.h"

namespace prasket {

struct MixerFXSection {
    SmoothedValue _knobPositionSmoothed;  // what the effects see
    double _knobPosition = 0.5;           // last position written by the panel
    bool _knobBipolar = true;
    bool _enableCCW = true;
    bool _enableCW = true;  // for a unipolar knob: whether it drives effects at all
};

struct MixerFXChannel {
    static constexpr int kSections = 5;  // 0 hi, 1 mid, 2 lo, 3 filter, 4 fx
    MixerFXSection _hi, _mid, _lo, _filter, _fx;

    MixerFXSection* section(int index);
    const MixerFXSection* section(int index) const { return const_cast<MixerFXChannel*>(this)->section(index); }
};

// One value generator: Direct maps the knob through curve 0; Beats blends from the Start curve
// (1) to the End curve (2), both read at the position in a cycle of _beatLength beats, by the
// Blend curve (0) read at the knob.
struct MixerFXMappingGraphData {
    static constexpr int kDirect = 0, kBeats = 1;
    int32_t _type = kDirect;  // any non-zero value behaves as Beats
    uint32_t _beatLength = 1;
    MappingGraphData _graphs[3];
};

struct MixerFXMapping {
    std::string _title = "FX";
    std::string _fxID = "None";
    std::string _blendModeID = "Normal";
    MixerFXMappingGraphData _mix;
    MixerFXMappingGraphData _parameters[2];

    MixerFXMapping();
};

// The shared binding table. Bipolar sections: [direction 0 CCW / 1 CW][sub-mapping 0 / 1];
// fx: [FX mapping 0..5][sub-mapping].
struct MixerFXMappings {
    MixerFXMapping _hi[2][2];
    MixerFXMapping _mid[2][2];
    MixerFXMapping _lo[2][2];
    MixerFXMapping _filter[2][2];
    MixerFXMapping _fx[6][2];
};

// The table in its stored order (hi, mid, lo, filter by direction and sub-mapping, then fx by
// FX mapping and sub-mapping); null outside 0..27.
constexpr int kNumMixerFXMappings = 28;
MixerFXMapping* mixerFXMappingAt(MixerFXMappings* mappings, int index);
const MixerFXMapping* mixerFXMappingAt(const MixerFXMappings* mappings, int index);

// The binding of a section (0 hi .. 3 filter: mapping index = direction 0..1; 4 fx: FX mapping
// 0..5) and sub-mapping 0..1; null for anything else.
MixerFXMapping* mixerFXMapping(MixerFXMappings* mappings, int mappingIndex, int section, int subMappingIndex);
const MixerFXMapping* mixerFXMapping(const MixerFXMappings* mappings, int mappingIndex, int section,
                                     int subMappingIndex);
// The section names of the files: "hi", "mid", "lo", "filter", "fx"; -1 for another name.
const char* mixerFXSectionName(int section);
int mixerFXSectionForName(const char* name);

void initMixerFXMappings(MixerFXMappings* mappings);
void initMixerFXMapping(MixerFXMapping* mapping);
// Direct, beat length 1, the three curves reset; with `diagonal` each curve is then the line
// (0, 0) to (1, 1).
void initMixerFXMappingGraphData(MixerFXMappingGraphData* data, bool diagonal);
void initMixerFXChannel(MixerFXChannel* channel);
void initMixerFXSection(MixerFXSection* section);
bool isEqualMixerFXMappingGraphData(const MixerFXMappingGraphData* a, const MixerFXMappingGraphData* b);
bool isEqualMixerFXMapping(const MixerFXMapping* a, const MixerFXMapping* b);
void copyMixerFXMappings(MixerFXMappings* destination, const MixerFXMappings* source);
void copyMixerFXMapping(MixerFXMapping* destination, const MixerFXMapping* source);
void copyMixerFXMappingGraphData(MixerFXMappingGraphData* destination, const MixerFXMappingGraphData* source);
void releaseMixerFXMappings(MixerFXMappings* mappings);
void releaseMixerFXMapping(MixerFXMapping* mapping);

// Whether a knob at x is outside its rest zone (the theme draws its active arc then).
bool mixerKnobIsActive(double x, bool bipolar);
// Whether the section drives effects now (its enabled side, outside the rest zone).
bool mixerFXSectionIsActive(const MixerFXSection* section);
bool mixerFXSectionIsCW(const MixerFXSection* section);
// 0 at the edge of the rest zone to 1 at the end of the knob's travel, on either side.
double mixerFXSectionValue(const MixerFXSection* section);

}  // namespace prasket
