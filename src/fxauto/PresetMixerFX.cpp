/*
 * Writes a mixer FX binding table as pugixml elements and reads it back. Writing walks the table
 * by section, index and sub-index and leaves out bindings equal to the default; reading finds each
 * binding's place from the element's attributes, so the order of different bindings in the file
 * does not matter. Because defaults are left out, reading alone cannot restore them: call reset
 * before eatXML when the file must replace the table rather than be merged into it.
 */
#include "fxauto/PresetMixerFX.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "fxauto/DecimalText.h"
#include "fxauto/XMLNames.h"

namespace prasket {

namespace {

// The first id belongs to _mix and the others to _parameters in order, so "parameter2" at position
// 2 selects _parameters[1]. Writer and reader share these strings.
const char* const kGeneratorIDs[3] = {"mix", "parameter1", "parameter2"};

MixerFXMappingGraphData* generatorForID(MixerFXMapping* mapping, const char* id)
{
    for (int generator = 0; generator < 3; ++generator)
        if (std::strcmp(id, kGeneratorIDs[generator]) == 0)
            return generator == 0 ? &mapping->_mix : &mapping->_parameters[generator - 1];
    return nullptr;
}

// The binding an element names by its type, index and subindex attributes; null when any of
// them is missing (subindex may be) or out of the table.
MixerFXMapping* mappingNamedBy(pugi::xml_node element, MixerFXMappings* mappings)
{
    // A binding without type or index is skipped, while a missing subindex means 0. So "fx" with
    // index 5 alone names _fx[5][0], and "hi" with index 2 names nothing.
    const pugi::xml_attribute type = element.attribute("type");
    const pugi::xml_attribute index = element.attribute("index");
    if (!type || !index) return nullptr;
    const int section = mixerFXSectionForName(type.value());
    const pugi::xml_attribute subIndex = element.attribute("subindex");
    return mixerFXMapping(mappings, readInteger(index.value()), section, subIndex ? readInteger(subIndex.value()) : 0);
}

}  // namespace

void PresetMixerFX::reset()
{
    resetDisplayName();
    releaseMixerFXMappings(&_mappings);
    initMixerFXMappings(&_mappings);
}

const char* PresetMixerFX::mixerFXMappingGraphDataTypeString(const MixerFXMappingGraphData* data)
{
    if (!data) return nullptr;
    if (data->_type == MixerFXMappingGraphData::kDirect) return "default";
    if (data->_type == MixerFXMappingGraphData::kBeats) return "beat";
    return nullptr;
}

pugi::xml_node PresetMixerFX::spitMixerFXMappingGraphData(const MixerFXMappingGraphData* data, const char* idString,
                                                          pugi::xml_node parent)
{
    if (!data) return {};
    pugi::xml_node element = parent.append_child("mappinggraphdata");
    element.append_attribute("id") = idString;
    element.append_attribute("beats") = decimalText(int64_t(data->_beatLength)).c_str();
    // A type other than the two known ones writes no attribute, and the reader then keeps the
    // destination's type.
    if (const char* type = mixerFXMappingGraphDataTypeString(data)) element.append_attribute("type") = type;
    // Direct mode reads only the Blend curve, so only that one is kept.
    const int curves = data->_type == MixerFXMappingGraphData::kDirect ? 1 : 3;
    // Direct writes index 0 alone, so reading it back leaves curves 1 and 2 of the destination
    // untouched.
    for (int curve = 0; curve < curves; ++curve) {
        pugi::xml_node graph = element.append_child("mappinggraph");
        graph.append_attribute("index") = decimalText(int64_t(curve)).c_str();
        spitMappingGraphArray(&data->_graphs[curve], graph);
    }
    return element;
}

pugi::xml_node PresetMixerFX::spitMixerFXMapping(const MixerFXMapping* mapping, const char* typeString, int index,
                                                 int subIndex, bool forceWrite, pugi::xml_node parent)
{
    if (!mapping) return {};
    const MixerFXMapping defaults;
    // A skipped binding is later taken from whatever reset put in the table, so the constructor's
    // values used here and those of initMixerFXMappings must agree.
    if (!forceWrite && isEqualMixerFXMapping(mapping, &defaults)) return {};
    pugi::xml_node element = parent.append_child("mixerfxmapping");
    element.append_attribute("type") = typeString;
    element.append_attribute("index") = decimalText(int64_t(index)).c_str();
    element.append_attribute("subindex") = decimalText(int64_t(subIndex)).c_str();
    spitBindingNames(element, mapping->_title, mapping->_fxID, mapping->_blendModeID);
    spitMixerFXMappingGraphData(&mapping->_mix, kGeneratorIDs[0], element);
    spitMixerFXMappingGraphData(&mapping->_parameters[0], kGeneratorIDs[1], element);
    spitMixerFXMappingGraphData(&mapping->_parameters[1], kGeneratorIDs[2], element);
    return element;
}

pugi::xml_node PresetMixerFX::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("mixerfx");
    appendTextElement(element, "displayname", displayName());
    for (int section = 0; section < MixerFXChannel::kSections; ++section) {
        // Four sections of 2 directions by 2 sub-mappings, plus 6 by 2 for fx, give 16 + 12 = 28
        // bindings.
        const int indexes = section == 4 ? 6 : 2;
        for (int index = 0; index < indexes; ++index)
            for (int subIndex = 0; subIndex < 2; ++subIndex)
                spitMixerFXMapping(mixerFXMapping(&_mappings, index, section, subIndex), mixerFXSectionName(section),
                                   index, subIndex, false, element);
    }
    return element;
}

void PresetMixerFX::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "mixerfx")) return;
    // A place outside the table yields null, which eatMixerFXMapping ignores. Two elements for the
    // same place are both applied, the later one winning for what it holds.
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, "displayname"))
            setDisplayName(child.text().get());
        else if (isNamed(child, "mixerfxmapping"))
            eatMixerFXMapping(child, mappingNamedBy(child, &_mappings));
    }
}

void PresetMixerFX::eatMixerFXMappingGraphData(pugi::xml_node element, MixerFXMappingGraphData* data)
{
    if (!data || !isNamed(element, "mappinggraphdata")) return;
    if (pugi::xml_attribute beats = element.attribute("beats"))
        data->_beatLength = uint32_t(readInteger(beats.value()));
    // Any other word matches neither test and leaves the type as it was.
    if (pugi::xml_attribute type = element.attribute("type")) {
        if (std::strcmp(type.value(), "default") == 0) data->_type = MixerFXMappingGraphData::kDirect;
        if (std::strcmp(type.value(), "beat") == 0) data->_type = MixerFXMappingGraphData::kBeats;
    }
    for (pugi::xml_node graph : element.children("mappinggraph")) {
        // Clamping keeps the write within the three curves: 7 goes to curve 2, -1 to curve 0.
        const int curve = std::clamp(readInteger(graph.attribute("index").value()), 0, 2);
        eatMappingGraphArray(graph, &data->_graphs[curve]);
    }
}

// Does not look at the element's own type and index attributes; the caller picks the destination,
// which lets a copied binding be applied to another place.
void PresetMixerFX::eatMixerFXMapping(pugi::xml_node element, MixerFXMapping* mapping)
{
    if (!mapping || !isNamed(element, "mixerfxmapping")) return;
    for (pugi::xml_node child : element.children()) {
        if (eatBindingName(child, mapping->_title, mapping->_fxID, mapping->_blendModeID)) continue;
        if (isNamed(child, "mappinggraphdata")) {
            if (pugi::xml_attribute id = child.attribute("id"))
                eatMixerFXMappingGraphData(child, generatorForID(mapping, id.value()));
        }
    }
}

}  // namespace prasket
