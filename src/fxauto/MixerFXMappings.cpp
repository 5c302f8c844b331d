#include "fxauto/MixerFXMappings.h"

#include <cstring>

namespace prasket {

namespace {

constexpr double kUnipolarRest = 1.0 / 127.0;
constexpr double kCCWEdge = 62.0 / 127.0;
constexpr double kCWEdge = 65.0 / 127.0;
constexpr double kUnipolarTravel = 126.0 / 127.0;

double knobPosition(const MixerFXSection* section)
{
    return section->_knobPositionSmoothed.getCurrentValue();
}

}  // namespace

MixerFXMapping* mixerFXMappingAt(MixerFXMappings* mappings, int index)
{
    if (!mappings || index < 0 || index >= kNumMixerFXMappings) return nullptr;
    MixerFXMapping(*bipolar[4])[2][2] = {&mappings->_hi, &mappings->_mid, &mappings->_lo, &mappings->_filter};
    if (index < 16) return &(*bipolar[index / 4])[(index % 4) / 2][index % 2];
    return &mappings->_fx[(index - 16) / 2][index % 2];
}

const MixerFXMapping* mixerFXMappingAt(const MixerFXMappings* mappings, int index)
{
    return mixerFXMappingAt(const_cast<MixerFXMappings*>(mappings), index);
}

MixerFXMapping* mixerFXMapping(MixerFXMappings* mappings, int mappingIndex, int section, int subMappingIndex)
{
    if (!mappings || subMappingIndex < 0 || subMappingIndex > 1 || mappingIndex < 0) return nullptr;
    if (section >= 0 && section < 4 && mappingIndex < 2)
        return mixerFXMappingAt(mappings, section * 4 + mappingIndex * 2 + subMappingIndex);
    if (section == 4 && mappingIndex < 6) return &mappings->_fx[mappingIndex][subMappingIndex];
    return nullptr;
}

const MixerFXMapping* mixerFXMapping(const MixerFXMappings* mappings, int mappingIndex, int section,
                                     int subMappingIndex)
{
    return mixerFXMapping(const_cast<MixerFXMappings*>(mappings), mappingIndex, section, subMappingIndex);
}

namespace {

const char* const kSectionNames[MixerFXChannel::kSections] = {"hi", "mid", "lo", "filter", "fx"};

}  // namespace

const char* mixerFXSectionName(int section)
{
    return section >= 0 && section < MixerFXChannel::kSections ? kSectionNames[section] : nullptr;
}

int mixerFXSectionForName(const char* name)
{
    for (int section = 0; name && section < MixerFXChannel::kSections; ++section)
        if (std::strcmp(name, kSectionNames[section]) == 0) return section;
    return -1;
}

namespace {

template <typename Function>
void forEachMapping(MixerFXMappings* mappings, Function function)
{
    for (int i = 0; i < kNumMixerFXMappings; ++i)
        function(*mixerFXMappingAt(mappings, i), i);
}

}  // namespace

MixerFXSection* MixerFXChannel::section(int index)
{
    switch (index) {
        case 0:
            return &_hi;
        case 1:
            return &_mid;
        case 2:
            return &_lo;
        case 3:
            return &_filter;
        case 4:
            return &_fx;
        default:
            return nullptr;
    }
}

MixerFXMapping::MixerFXMapping()
{
    initMixerFXMappingGraphData(&_mix, true);
}

void initMixerFXMappings(MixerFXMappings* mappings)
{
    if (!mappings) return;
    forEachMapping(mappings, [](MixerFXMapping& mapping, int) { initMixerFXMapping(&mapping); });
}

void initMixerFXMapping(MixerFXMapping* mapping)
{
    if (mapping) *mapping = MixerFXMapping{};
}

void initMixerFXMappingGraphData(MixerFXMappingGraphData* data, bool diagonal)
{
    if (!data) return;
    data->_type = MixerFXMappingGraphData::kDirect;
    data->_beatLength = 1;
    static constexpr MappingVector kDiagonal[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    for (MappingGraphData& graph : data->_graphs) {
        initMappingGraphData(&graph);
        if (diagonal) setMappingGraphPoints(&graph, kDiagonal, 2);
    }
}

void initMixerFXChannel(MixerFXChannel* channel)
{
    if (!channel) return;
    for (int index = 0; index < MixerFXChannel::kSections; ++index)
        initMixerFXSection(channel->section(index));
}

void initMixerFXSection(MixerFXSection* section)
{
    if (!section) return;
    section->_knobPositionSmoothed.useSmoothing(true);
    section->_knobPositionSmoothed.setSmoothedValue(0.5);
    section->_knobPositionSmoothed.resetSmoothing();
    section->_knobPosition = 0.5;
    section->_knobBipolar = true;
    section->_enableCCW = true;
    section->_enableCW = true;
}

bool isEqualMixerFXMappingGraphData(const MixerFXMappingGraphData* a, const MixerFXMappingGraphData* b)
{
    if (!a || !b) return true;
    if (a->_type != b->_type || a->_beatLength != b->_beatLength) return false;
    for (int graph = 0; graph < 3; ++graph)
        if (!isEqualMappingGraphData(&a->_graphs[graph], &b->_graphs[graph])) return false;
    return true;
}

bool isEqualMixerFXMapping(const MixerFXMapping* a, const MixerFXMapping* b)
{
    if (!a || !b) return true;
    return a->_title == b->_title && a->_fxID == b->_fxID && a->_blendModeID == b->_blendModeID &&
           isEqualMixerFXMappingGraphData(&a->_mix, &b->_mix) &&
           isEqualMixerFXMappingGraphData(&a->_parameters[0], &b->_parameters[0]) &&
           isEqualMixerFXMappingGraphData(&a->_parameters[1], &b->_parameters[1]);
}

void copyMixerFXMappings(MixerFXMappings* destination, const MixerFXMappings* source)
{
    if (!destination || !source) return;
    forEachMapping(destination, [source](MixerFXMapping& mapping, int i) {
        copyMixerFXMapping(&mapping, mixerFXMappingAt(source, i));
    });
}

void copyMixerFXMapping(MixerFXMapping* destination, const MixerFXMapping* source)
{
    if (!destination || !source || destination == source) return;
    *destination = *source;
}

void copyMixerFXMappingGraphData(MixerFXMappingGraphData* destination, const MixerFXMappingGraphData* source)
{
    if (destination && source) *destination = *source;
}

void releaseMixerFXMappings(MixerFXMappings* mappings)
{
    if (!mappings) return;
    forEachMapping(mappings, [](MixerFXMapping& mapping, int) { releaseMixerFXMapping(&mapping); });
}

void releaseMixerFXMapping(MixerFXMapping* mapping)
{
    if (!mapping) return;
    mapping->_title.clear();
    mapping->_fxID.clear();
    mapping->_blendModeID.clear();
}

bool mixerKnobIsActive(double x, bool bipolar)
{
    return bipolar ? (x < kCCWEdge || x > kCWEdge) : x > kUnipolarRest;
}

bool mixerFXSectionIsActive(const MixerFXSection* section)
{
    if (!section) return false;
    const double x = knobPosition(section);
    if (section->_knobBipolar) return (section->_enableCCW && x < kCCWEdge) || (section->_enableCW && x > kCWEdge);
    return section->_enableCW && x > kUnipolarRest;
}

bool mixerFXSectionIsCW(const MixerFXSection* section)
{
    return section && section->_knobBipolar && knobPosition(section) > 0.5;
}

double mixerFXSectionValue(const MixerFXSection* section)
{
    if (!section) return 0.0;
    const double x = knobPosition(section);
    if (!section->_knobBipolar) return (x - kUnipolarRest) / kUnipolarTravel;
    if (x < 0.5) return 1.0 - x / kCCWEdge;
    return (x - kCWEdge) / kCCWEdge;
}

}  // namespace prasket
