/*
 * Turns one FX sequence and its row bindings into pugixml elements and back. The member writer and
 * reader handle the outer element and pass each part to the static functions, which also work
 * alone on records the caller supplies. Rows and steps are matched by their position in the
 * element, curves by an id that both directions take from one table. Reading overwrites in place
 * without clearing first, so a caller that wants a file to replace everything calls reset before
 * eatXML.
 */
#include "fxauto/PresetFXSequence.h"

#include <cstring>

#include "fxauto/DecimalText.h"
#include "fxauto/XMLNames.h"

namespace prasket {

namespace {

// The position ties three places together: graphForID and the graphs array in spitMapping must
// keep this same order. The strings are stored in files, so changing one makes existing curves
// unrecognised on reading.
const char* const kGraphIDs[3] = {"mix", "p0", "p1"};

MappingGraphData* graphForID(MappingEffectData* row, const char* id)
{
    if (std::strcmp(id, kGraphIDs[0]) == 0) return &row->_mixGraph;
    if (std::strcmp(id, kGraphIDs[1]) == 0) return &row->_parameterGraphs[0];
    if (std::strcmp(id, kGraphIDs[2]) == 0) return &row->_parameterGraphs[1];
    return nullptr;
}

// The older form of a sequence: one "number" child per column naming the row whose step is on
// (-1 for an empty column). It only switches steps on.
void eatColumnNumbers(pugi::xml_node element, FXSequenceData* sequence)
{
    int column = 0;
    for (pugi::xml_node child : element.children()) {
        // Only elements advance the column. White space kept by the parser appears as text nodes
        // between them and would otherwise shift the later columns.
        if (child.type() != pugi::node_element) continue;
        if (column >= FXSequenceData::kColumns) break;
        const int row = readInteger(child.text().get());
        // For example, 3 in the third element switches on row 3, column 2; -1 switches nothing on
        // but still uses up its column.
        if (row >= 0 && row < FXSequenceData::kRows) setFXSequenceStep(sequence, row, column, true);
        ++column;
    }
}

void eatRows(pugi::xml_node element, FXSequenceData* sequence)
{
    int row = 0;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        if (row >= FXSequenceData::kRows) break;
        const char* steps = child.text().get();
        // The character's position is the column, and anything but '1' clears the step. The text
        // "1001" sets columns 0 and 3, clears 1 and 2 and leaves the columns from 4 on as they
        // were.
        for (int column = 0; steps[column] && column < FXSequenceData::kColumns; ++column)
            setFXSequenceStep(sequence, row, column, steps[column] == '1');
        // Takes a fraction as well as a plain flag: 0.75 is on, 0.5 is off.
        if (pugi::xml_attribute mix = child.attribute("mix"))
            sequence->_sequenceEnabled[row] = readDecimal(mix.value()) > 0.5;
        ++row;
    }
}

}  // namespace

// The constructor runs this too, so the release below has to cope with rows that have only been
// default-constructed.
void PresetFXSequence::reset()
{
    resetDisplayName();
    for (MappingEffectData& row : _fxMappings) {
        releaseMappingEffectData(&row);
        initMappingEffectData(&row);
    }
    initFXSequenceData(&_fxSequence);
}

// A negative int passed here converts to a huge unsigned value, so the single upper bound check
// rejects it too.
MappingEffectData* PresetFXSequence::fxMappingsData(unsigned row)
{
    return row < FXSequenceData::kRows ? &_fxMappings[row] : nullptr;
}

const MappingEffectData* PresetFXSequence::fxMappingsData(unsigned row) const
{
    return row < FXSequenceData::kRows ? &_fxMappings[row] : nullptr;
}

void PresetFXSequence::setFXMappingsData(const MappingEffectData* row, unsigned index)
{
    if (index < FXSequenceData::kRows) copyMappingEffectData(&_fxMappings[index], row);
}

void PresetFXSequence::setFXSequenceData(const FXSequenceData* sequence)
{
    copyFXSequenceData(&_fxSequence, sequence);
}

int32_t PresetFXSequence::typeForTypeString(const char* text)
{
    // Null has to be caught before strcmp, which must not receive it.
    if (!text) return kFXSequenceLoopSynced;
    if (std::strcmp(text, "OneShotSynced") == 0) return kFXSequenceOneShotSynced;
    if (std::strcmp(text, "OneShot") == 0) return kFXSequenceOneShot;
    return kFXSequenceLoopSynced;
}

// An unlisted number is written as the synced loop, so saving and reading back turns it into 0.
const char* PresetFXSequence::typeStringForType(int32_t type)
{
    if (type == kFXSequenceOneShot) return "OneShot";
    if (type == kFXSequenceOneShotSynced) return "OneShotSynced";
    return "LoopSynced";
}

pugi::xml_node PresetFXSequence::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("fxsequence");
    appendTextElement(element, "displayname", displayName());
    spitSequenceXML(&_fxSequence, element);
    spitMappings(_fxMappings, FXSequenceData::kRows, element);
    return element;
}

void PresetFXSequence::eatXML(pugi::xml_node element)
{
    if (!isNamed(element, "fxsequence")) return;
    for (pugi::xml_node child : element.children()) {
        if (isNamed(child, "displayname"))
            setDisplayName(child.text().get());
        else if (isNamed(child, "sequence"))
            eatSequenceXML(child, &_fxSequence);
        else if (isNamed(child, "fxmappingarray"))
            eatMappings(child, _fxMappings, FXSequenceData::kRows);
    }
}

pugi::xml_node PresetFXSequence::spitSequenceXML(const FXSequenceData* sequence, pugi::xml_node parent)
{
    if (!sequence) return {};
    pugi::xml_node element = parent.append_child("sequence");
    element.append_attribute("beats") = decimalText(int64_t(sequence->_beats)).c_str();
    element.append_attribute("beatmultiplier") = decimalText(float(sequence->_beatMultiplier)).c_str();
    element.append_attribute("type") = typeStringForType(sequence->_type);
    element.append_attribute("triggeronload") = sequence->_triggerOnLoad ? "1" : "0";
    element.append_attribute("bpm") = decimalText(float(sequence->_oneShotBPM)).c_str();
    for (int row = 0; row < FXSequenceData::kRows; ++row) {
        // Character c stands for column c: steps 0 and 4 alone give "1000100000000000".
        std::string steps(FXSequenceData::kColumns, '0');
        for (int column = 0; column < FXSequenceData::kColumns; ++column)
            if (sequence->_sequenceState[row][column]) steps[size_t(column)] = '1';
        pugi::xml_node rowElement = appendTextElement(element, "row", steps);
        rowElement.append_attribute("mix") = sequence->_sequenceEnabled[row] ? "1" : "0";
    }
    return element;
}

pugi::xml_node PresetFXSequence::spitMapping(const MappingEffectData* row, pugi::xml_node parent)
{
    if (!row) return {};
    pugi::xml_node element = parent.append_child("fxmapping");
    spitBindingNames(element, row->_title, row->_fxID, row->_blendModeID);
    appendTextElement(element, "beats", decimalText(int64_t(row->_beatLength)));
    const MappingGraphData* graphs[3] = {&row->_mixGraph, &row->_parameterGraphs[0], &row->_parameterGraphs[1]};
    for (int graph = 0; graph < 3; ++graph) {
        pugi::xml_node curve = element.append_child("mappinggraphdata");
        curve.append_attribute("dataid") = kGraphIDs[graph];
        spitMappingGraphArray(graphs[graph], curve);
    }
    return element;
}

pugi::xml_node PresetFXSequence::spitMappings(const MappingEffectData* rows, int numMappings, pugi::xml_node parent)
{
    // With no rows to write, not even the wrapper element is appended.
    if (!rows || numMappings <= 0) return {};
    pugi::xml_node element = parent.append_child("fxmappingarray");
    for (int row = 0; row < numMappings; ++row)
        spitMapping(&rows[row], element);
    return element;
}

void PresetFXSequence::eatSequenceXML(pugi::xml_node element, FXSequenceData* sequence)
{
    if (!sequence || !isNamed(element, "sequence")) return;
    // The first child element decides which form the whole sequence is read as; text nodes are
    // skipped to find it. Without child elements this node is empty, neither form matches, and
    // only the attributes are read.
    const pugi::xml_node first =
        element.find_child([](pugi::xml_node node) { return node.type() == pugi::node_element; });
    if (isNamed(first, "row"))
        eatRows(element, sequence);
    else if (isNamed(first, "number"))
        eatColumnNumbers(element, sequence);
    if (pugi::xml_attribute a = element.attribute("beats")) sequence->_beats = readInteger(a.value());
    if (pugi::xml_attribute a = element.attribute("beatmultiplier")) sequence->_beatMultiplier = readFloat(a.value());
    // An unknown word becomes the synced loop, while a missing attribute keeps the current type.
    if (pugi::xml_attribute a = element.attribute("type")) sequence->_type = typeForTypeString(a.value());
    if (pugi::xml_attribute a = element.attribute("triggeronload")) sequence->_triggerOnLoad = readFlag(a.value());
    if (pugi::xml_attribute a = element.attribute("bpm")) sequence->_oneShotBPM = readFloat(a.value());
}

void PresetFXSequence::eatMapping(pugi::xml_node element, MappingEffectData* row)
{
    if (!row || !isNamed(element, "fxmapping")) return;
    for (pugi::xml_node child : element.children()) {
        if (eatBindingName(child, row->_title, row->_fxID, row->_blendModeID)) continue;
        if (isNamed(child, "beats")) {
            const int32_t length = readInteger(child.text().get());
            // A stored 0 is raised to 1, so a zero length is never taken from a file.
            row->_beatLength = length == 0 ? 1u : uint32_t(length);
        } else if (isNamed(child, "mappinggraphdata")) {
            if (MappingGraphData* curve = graphForID(row, child.attribute("dataid").value()))
                eatMappingGraphArray(child, curve);
        }
    }
}

void PresetFXSequence::eatMappings(pugi::xml_node element, MappingEffectData* rows, int numMappings)
{
    if (!rows || !isNamed(element, "fxmappingarray")) return;
    int row = 0;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element) continue;
        if (row >= numMappings) break;
        // The slot advances for any element, so one with another name leaves its row unchanged and
        // the next still lands on its own row. Three elements fill rows 0 to 2; later rows keep
        // their values.
        eatMapping(child, &rows[row++]);
    }
}

}  // namespace prasket
