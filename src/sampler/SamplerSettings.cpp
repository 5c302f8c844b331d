/*
 * Converts pad settings, banks and whole presets to and from pugixml elements, and maps the
 * enumerations to their stored texts. Writing runs top down: a preset writes its name and banks, a
 * bank writes its pads, a pad writes its fields and its three curves. Reading follows the same
 * nesting, and each level checks its element's name first and leaves its target alone when the
 * name differs. Pads and banks carry no number in the XML, so their place among their siblings
 * decides where they land. The element names and texts must stay the same on both sides, or stored
 * files no longer read back.
 */
#include "sampler/SamplerSettings.h"

#include <cstring>

#include "fxauto/DecimalText.h"

namespace prasket {

namespace {

// An empty node handle converts to false, so a reader given a lookup that found nothing simply
// returns. The comparison is exact, including case.
bool named(pugi::xml_node element, const char* name)
{
    return element && std::strcmp(element.name(), name) == 0;
}

void addText(pugi::xml_node parent, const char* name, const std::string& text)
{
    parent.append_child(name).text().set(text.c_str());
}

void addDouble(pugi::xml_node parent, const char* name, double value)
{
    addText(parent, name, decimalText(value));
}

void addFlag(pugi::xml_node parent, const char* name, bool value)
{
    addText(parent, name, value ? "1" : "0");
}

// Booleans are the integer value of their text, non-zero meaning yes.
bool readBool(const char* text)
{
    return readInteger(text) != 0;
}

// The ids must match those passed in spitSamplerSettingsXML. Any other id, or a missing attribute
// (which reads as ""), gives null, and eatSamplerMappingGraphData then skips the element. The
// pointer refers into the settings passed in and lives no longer than they do.
SamplerMappingGraphData* curveForID(SamplerSettings& settings, std::string_view id)
{
    if (id == "scale") return &settings._scaleMappingData;
    if (id == "x") return &settings._positionXMappingData;
    if (id == "y") return &settings._positionYMappingData;
    return nullptr;
}

}  // namespace

// Sets mode and beat length to the same values as the member initializers, so a used record
// returns to its fresh state.
void initSamplerMappingGraphData(SamplerMappingGraphData* record)
{
    if (!record) return;
    record->_graphMode = kSampleGraphDuration;
    record->_beatLength = 1;
    initMappingGraphData(&record->_graph);
}

// With either pointer null the destination keeps all it held; there is no partial copy.
void copySamplerMappingGraphData(SamplerMappingGraphData* destination, const SamplerMappingGraphData* source)
{
    if (!destination || !source) return;
    destination->_graphMode = source->_graphMode;
    destination->_beatLength = source->_beatLength;
    copyMappingGraphData(&destination->_graph, &source->_graph);
}

std::string stringForPlayMode(int32_t playMode)
{
    switch (playMode) {
        case kSamplePlayAll:
            return "PlayAll";
        case kSamplePlayWhileHeld:
            return "PlayWhileHeld";
        case kSamplePlayStop:
            return "PlayStop";
        default:
            return "";
    }
}

// "PlayAll" needs no test of its own, since it shares the last return with unrecognised text. A
// mode of 7, for example, is written as "" and comes back as kSamplePlayAll.
int32_t playModeForString(std::string_view text)
{
    if (text == "PlayWhileHeld") return kSamplePlayWhileHeld;
    if (text == "PlayStop") return kSamplePlayStop;
    return kSamplePlayAll;
}

// Every value but kSamplePlayFromTime is written as "Start", so an out-of-range 5 comes back as 0.
std::string stringForPlayFrom(int32_t playFrom)
{
    return playFrom == kSamplePlayFromTime ? "Time" : "Start";
}

int32_t playFromForString(std::string_view text)
{
    return text == "Time" ? kSamplePlayFromTime : kSamplePlayFromStart;
}

// These texts, spaces included, are stored data rather than labels: rewording one here alone would
// make playRateModeForString read it as pitch.
std::string stringForPlayRateMode(int32_t playRateMode)
{
    return playRateMode == kSamplePlayRateSyncToBPM ? "Sync to BPM" : "Pitch";
}

int32_t playRateModeForString(std::string_view text)
{
    return text == "Sync to BPM" ? kSamplePlayRateSyncToBPM : kSamplePlayRatePitch;
}

std::optional<std::string> samplerMappingGraphDataModeString(int32_t graphMode)
{
    if (graphMode == kSampleGraphDuration) return "duration";
    if (graphMode == kSampleGraphBeats) return "beats";
    return std::nullopt;
}

void spitSamplerMappingGraphData(const SamplerMappingGraphData& record, const char* id, pugi::xml_node parent)
{
    pugi::xml_node element = parent.append_child("mappinggraphdata");
    element.append_attribute("id").set_value(id);
    // Widening to int64_t keeps the full unsigned range, so 4294967295 is not turned into a
    // negative number.
    element.append_attribute("beats").set_value(decimalText(int64_t(record._beatLength)).c_str());
    // A mode outside the two known ones leaves the attribute out, and the reader then keeps the
    // mode its record already has.
    if (const auto mode = samplerMappingGraphDataModeString(record._graphMode))
        element.append_attribute("mode").set_value(mode->c_str());
    spitMappingGraphArray(&record._graph, element.append_child("mappinggraph"));
}

void eatSamplerMappingGraphData(pugi::xml_node element, SamplerMappingGraphData* record)
{
    if (!record || !named(element, "mappinggraphdata")) return;
    if (const pugi::xml_attribute beats = element.attribute("beats"))
        record->_beatLength = uint32_t(readInteger(beats.value()));
    // Text that is neither of the two leaves the mode as it was, unlike the play mode texts, which
    // fall back to a default.
    if (const pugi::xml_attribute mode = element.attribute("mode")) {
        const std::string_view text = mode.value();
        if (text == "duration") record->_graphMode = kSampleGraphDuration;
        if (text == "beats") record->_graphMode = kSampleGraphBeats;
    }
    for (pugi::xml_node graph : element.children("mappinggraph"))
        eatMappingGraphArray(graph, &record->_graph);
}

pugi::xml_node spitSamplerSettingsXML(const SamplerSettings& settings, const std::optional<std::string>& path,
                                      pugi::xml_node parent)
{
    pugi::xml_node sample = parent.append_child("sample");
    // The empty element still holds the pad's place. With media on pads 0 and 2 only, the bank
    // reader counts the empty second element as pad 1, so the third lands on pad 2.
    if (!path) return sample;
    addText(sample, "path", *path);
    addText(sample, "playmode", stringForPlayMode(settings._playMode));
    addText(sample, "playfrom", stringForPlayFrom(settings._playFrom));
    addDouble(sample, "playfromtime", settings._playFromTime);
    addText(sample, "playratemode", stringForPlayRateMode(settings._playRateMode));
    addDouble(sample, "playrate", settings._playRate);
    addFlag(sample, "loop", settings._loop);
    addFlag(sample, "usealpha", settings._useAlpha);
    addText(sample, "compositionmode", settings._compositionMode);
    addFlag(sample, "overridebpm", settings._overrideBPM);
    addDouble(sample, "overridebpmvalue", settings._overrideBPMValue);
    addFlag(sample, "overrideduration", settings._overrideDuration);
    addDouble(sample, "overridedurationtime", settings._overrideDurationTime);
    spitSamplerMappingGraphData(settings._scaleMappingData, "scale", sample);
    spitSamplerMappingGraphData(settings._positionXMappingData, "x", sample);
    spitSamplerMappingGraphData(settings._positionYMappingData, "y", sample);
    return sample;
}

// Children may come in any order, and for the plain fields a repeated one overwrites the earlier.
// Names not listed, "path" among them, are passed over.
void eatSamplerSettingsXML(pugi::xml_node element, SamplerSettings& settings)
{
    if (!named(element, "sample")) return;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        // pugixml gives "" for an element without text, never null. A child that is present but
        // empty therefore still sets its field: an empty "playmode" selects kSamplePlayAll instead
        // of keeping the held mode.
        const char* text = child.text().get();
        if (name == "playmode")
            settings._playMode = playModeForString(text);
        else if (name == "playfrom")
            settings._playFrom = playFromForString(text);
        else if (name == "playfromtime")
            settings._playFromTime = readDecimal(text);
        else if (name == "playratemode")
            settings._playRateMode = playRateModeForString(text);
        else if (name == "playrate")
            settings._playRate = readDecimal(text);
        else if (name == "loop")
            settings._loop = readBool(text);
        else if (name == "usealpha")
            settings._useAlpha = readBool(text);
        else if (name == "overridebpm")
            settings._overrideBPM = readBool(text);
        else if (name == "overrideduration")
            settings._overrideDuration = readBool(text);
        else if (name == "compositionmode")
            settings._compositionMode = text;
        else if (name == "overridebpmvalue")
            settings._overrideBPMValue = readDecimal(text);
        else if (name == "overridedurationtime")
            settings._overrideDurationTime = readDecimal(text);
        else if (name == "mappinggraphdata")
            eatSamplerMappingGraphData(child, curveForID(settings, child.attribute("id").value()));
    }
}

std::optional<std::string> samplePathOfXML(pugi::xml_node element)
{
    // An empty "path" child yields an empty string, which is distinct from none and counts as a
    // path for the bank reader.
    std::optional<std::string> path;
    for (pugi::xml_node child : element.children("path"))
        path = child.text().get();
    return path;
}

void SamplerBank::setMediaPath(std::optional<std::string> path, uint32_t pad)
{
    if (pad < kNumPads) _samplerMediaPaths[pad] = std::move(path);
}

std::optional<std::string> SamplerBank::mediaPath(uint32_t pad) const
{
    return pad < kNumPads ? _samplerMediaPaths[pad] : std::nullopt;
}

// The pointer refers to the bank's own record, so writing through it changes the bank at once, and
// a later reset() changes what it points to.
SamplerSettings* SamplerBank::samplerSettings(uint32_t pad)
{
    return pad < kNumPads ? &_samplerSettings[pad] : nullptr;
}

const SamplerSettings* SamplerBank::samplerSettings(uint32_t pad) const
{
    return pad < kNumPads ? &_samplerSettings[pad] : nullptr;
}

void SamplerBank::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node bank = parent.append_child("samplebank");
    for (uint32_t pad = 0; pad < kNumPads; ++pad)
        spitSamplerSettingsXML(_samplerSettings[pad], _samplerMediaPaths[pad], bank);
}

void SamplerBank::eatXML(pugi::xml_node element)
{
    if (!named(element, "samplebank")) return;
    // Counts "sample" elements whether or not they hold anything, matching the writer, which emits
    // one for each pad.
    uint32_t pad = 0;
    for (pugi::xml_node sample : element.children("sample")) {
        if (pad >= kNumPads) break;
        eatSamplerSettingsXML(sample, _samplerSettings[pad]);
        // A sample without a path leaves the pad's earlier path standing: if pad 1 held "a.mov"
        // and its element is empty, it keeps both "a.mov" and its settings. A caller that wants
        // only the element's content starts from a reset bank.
        if (auto path = samplePathOfXML(sample)) _samplerMediaPaths[pad] = std::move(path);
        ++pad;
    }
}

void PresetSampleBanks::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node preset = parent.append_child("samplebankpreset");
    addText(preset, "displayname", displayName());
    for (const SamplerBank& bank : _banks)
        bank.spitXML(preset);
}

void PresetSampleBanks::eatXML(pugi::xml_node element)
{
    if (!named(element, "samplebankpreset")) return;
    // Advances only on "samplebank" children, so the display name may stand anywhere among them.
    // With two banks in the element, banks 2 and 3 keep their content; a fifth is ignored because
    // the index has reached 4.
    uint32_t index = 0;
    for (pugi::xml_node child : element.children()) {
        const std::string_view name = child.name();
        if (name == "displayname") {
            setDisplayName(child.text().get());
        } else if (name == "samplebank" && index < kNumBanks) {
            _banks[index++].eatXML(child);
        }
    }
}

}  // namespace prasket
