// What each sample pad carries: how a press plays it, from where, whether it loops, how it is
// laid over the picture, at what rate, an optional end after a fixed time, and three curves that
// move its scale and position with the beat or with its progress (SamplerSettings); eight pads
// with their media paths (SamplerBank); and four banks under a name (PresetSampleBanks), the
// form in which the settings file and sample-banks presets hold them.
//
// The XML elements here are those of the settings file, the presets and the clipboard copies of
// a pad: "sample", "samplebank", "samplebankpreset" and, inside "sample", "mappinggraphdata".
// Readers change only what an element names; a missing child keeps the value the record held.
//
// Plain values without locks: the sampler manager guards the settings of its banks with the
// sampler lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "fxauto/MappingGraph.h"
#include "fxauto/NamedPreset.h"

namespace prasket {

// Play modes: what a press and a release do.
enum : int32_t {
    kSamplePlayAll = 0,        // a press plays from the start; a release does nothing
    kSamplePlayWhileHeld = 1,  // plays while held; a release stops and rewinds
    kSamplePlayStop = 2,       // a press starts, the next press stops
};
enum : int32_t { kSamplePlayFromStart = 0, kSamplePlayFromTime = 1 };
enum : int32_t { kSamplePlayRatePitch = 0, kSamplePlayRateSyncToBPM = 1 };
// What drives a sample curve.
enum : int32_t { kSampleGraphDuration = 0, kSampleGraphBeats = 1 };

struct SamplerMappingGraphData {
    int32_t _graphMode = kSampleGraphDuration;
    uint32_t _beatLength = 1;  // beats per curve cycle
    MappingGraphData _graph;   // one point at (0.5, 0.5)
};

void initSamplerMappingGraphData(SamplerMappingGraphData* record);
void copySamplerMappingGraphData(SamplerMappingGraphData* destination, const SamplerMappingGraphData* source);

struct SamplerSettings {
    void reset() { *this = SamplerSettings(); }

    int32_t _playMode = kSamplePlayAll;
    int32_t _playFrom = kSamplePlayFromStart;
    double _playFromTime = 0.0;  // seconds
    bool _loop = false;
    bool _useAlpha = true;
    int32_t _playRateMode = kSamplePlayRatePitch;
    double _playRate = 1.0;
    bool _overrideBPM = false;
    double _overrideBPMValue = 120.0;
    bool _overrideDuration = false;
    double _overrideDurationTime = 2.0;  // seconds
    std::string _compositionMode = "Normal";
    SamplerMappingGraphData _scaleMappingData;
    SamplerMappingGraphData _positionXMappingData;
    SamplerMappingGraphData _positionYMappingData;
};

// Texts of the enumerations as the files store them; unknown texts read as 0.
std::string stringForPlayMode(int32_t playMode);  // "" for a value outside 0..2
int32_t playModeForString(std::string_view text);
std::string stringForPlayFrom(int32_t playFrom);
int32_t playFromForString(std::string_view text);
std::string stringForPlayRateMode(int32_t playRateMode);
int32_t playRateModeForString(std::string_view text);
// "duration", "beats", none for other values.
std::optional<std::string> samplerMappingGraphDataModeString(int32_t graphMode);

// Appends a "mappinggraphdata" element with the id ("scale", "x" or "y") to the parent.
void spitSamplerMappingGraphData(const SamplerMappingGraphData& record, const char* id, pugi::xml_node parent);
void eatSamplerMappingGraphData(pugi::xml_node element, SamplerMappingGraphData* record);
// Appends a "sample" element; without a path it is empty (a pad without media keeps no settings).
pugi::xml_node spitSamplerSettingsXML(const SamplerSettings& settings, const std::optional<std::string>& path,
                                      pugi::xml_node parent);
// Reads a "sample" element into the settings field by field; its "path" is not read here.
void eatSamplerSettingsXML(pugi::xml_node element, SamplerSettings& settings);
// The text of the element's last "path" child, none without one.
std::optional<std::string> samplePathOfXML(pugi::xml_node element);

class SamplerBank {
public:
    static constexpr uint32_t kNumPads = 8;

    // Every path none, every settings reset.
    void reset() { *this = SamplerBank(); }
    // Setters do nothing and getters answer none above pad 7.
    void setMediaPath(std::optional<std::string> path, uint32_t pad);
    std::optional<std::string> mediaPath(uint32_t pad) const;
    SamplerSettings* samplerSettings(uint32_t pad);
    const SamplerSettings* samplerSettings(uint32_t pad) const;

    void spitXML(pugi::xml_node parent) const;
    // Reads a "samplebank" element over the bank (not reset first): the first eight "sample"
    // children fill pads 0..7, each "path" setting the pad's path.
    void eatXML(pugi::xml_node element);

private:
    std::array<std::optional<std::string>, kNumPads> _samplerMediaPaths;
    std::array<SamplerSettings, kNumPads> _samplerSettings;
};

class PresetSampleBanks : public NamedPreset {
public:
    static constexpr uint32_t kNumBanks = 4;

    SamplerBank* samplerBank(uint32_t index) { return index < kNumBanks ? &_banks[index] : nullptr; }
    const SamplerBank* samplerBank(uint32_t index) const { return index < kNumBanks ? &_banks[index] : nullptr; }
    void setSamplerBank(const SamplerBank& bank, uint32_t index)
    {
        if (index < kNumBanks) _banks[index] = bank;
    }
    void spitXML(pugi::xml_node parent) const;
    void eatXML(pugi::xml_node element);

private:
    std::array<SamplerBank, kNumBanks> _banks;
};

}  // namespace prasket
