/*
 * Decides whether a MIDI event belongs to a mapping and converts the mapping to and from its
 * `control` element. Several interpretation modes share one file word, so a word is only resolved
 * together with the control's type and the mapping's event type. Writing needs neither, since the
 * mode number alone picks the word. Modifier bits are stored and converted here but play no part
 * in matching an event.
 */
#include "control/MapControlDataMIDI.h"

#include <cstring>
#include <iostream>

#include "control/ControlDefinition.h"

namespace prasket {

namespace {

// The file word of each mode, by mode number.
constexpr const char* kModeWords[kInterpretationModeCount] = {
    "On",
    "Both",
    "On",
    "All",
    "On",
    "Analog",
    "On",
    "Both",
    "On",
    "Analog",
    "Increment",
    "Decrement",
    "IncDec",
    "HoldIncrement",
    "HoldDecrement",
    "Analog",
    "RelativeTwosComplement",
    "RelativeBinaryOffset",
    "RelativeMSB",
    "Increment",
    "Decrement",
    "IncDec",
};

struct ModifierWord {
    uint32_t bit;
    const char* word;
};

// Ordered from the lowest bit to the highest; lowestModifierBit relies on this because it returns
// the first entry that hits.
constexpr ModifierWord kModifierWords[] = {
    {ModifierShiftKey, "ShiftKey"},     {ModifierControlKey, "ControlKey"}, {ModifierOptionKey, "OptionKey"},
    {ModifierCommandKey, "CommandKey"}, {ModifierButton1, "Button1"},       {ModifierButton2, "Button2"},
    {ModifierButton3, "Button3"},       {ModifierButton4, "Button4"},
};

// The first mode of `candidates` whose word equals `word`, else `fallback`.
uint32_t modeForWord(const std::string& word, std::initializer_list<uint32_t> candidates, uint32_t fallback)
{
    // The candidates keep equal words apart: "Increment" stands for both mode 10 and mode 19, and
    // only the caller knows which one can apply.
    for (uint32_t mode : candidates) {
        if (word == kModeWords[mode]) return mode;
    }
    return fallback;
}

}  // namespace

uint32_t lowestModifierBit(uint32_t mask)
{
    // A mask of 40 (8 + 32) gives 8, the option key, because its entry comes before the one for
    // button 1.
    for (const ModifierWord& entry : kModifierWords) {
        if (mask & entry.bit) return entry.bit;
    }
    return 0;
}

// Modifier bits are deliberately not compared, since choosing between plain and modified mappings
// needs all matches at once; MapControlMapping::mappingsMatching does that afterwards.
bool MapControlDataMIDI::matchesEvent(const MIDIEvent* event) const
{
    if (!event) return false;
    const uint32_t eventChannel = static_cast<uint32_t>(event->channel);
    // A channel rules the event out only when both sides name a specific one and they differ:
    // mapping channel 16 accepts an event on channel 5, mapping channel 4 does not.
    if (eventChannel != kAnyMIDIChannel && _controlChannel != kAnyMIDIChannel && eventChannel != _controlChannel)
        return false;
    if (static_cast<uint32_t>(event->note) != _controlMIDIID) return false;
    // Note on and note off both answer a note mapping, so the release reaches the same mapping as
    // the press. The number alone is not enough, as note 7 and controller 7 arrive in the same
    // field.
    switch (event->event) {
        case MIDIEventNoteOn:
        case MIDIEventNoteOff:
            return _controlMIDIEventType == MIDIMappingNote;
        case MIDIEventControlChange:
            return _controlMIDIEventType == MIDIMappingControlChange;
        default:
            return false;
    }
}

void MapControlDataMIDI::eatXML(const pugi::xml_node& element, int32_t controlMsgType)
{
    if (std::strcmp(element.name(), "control") != 0) {
        std::cerr << "Error: not MapControlDataMIDI XML node." << std::endl;
        return;
    }
    if (auto a = element.attribute("channel")) _controlChannel = a.as_uint();
    if (auto a = element.attribute("control")) _controlMIDIID = a.as_uint();
    // The event type has to be set before the interpretation is read below, which depends on it.
    // The order of the attributes in the file does not matter, as each is looked up by name.
    if (auto a = element.attribute("controlType")) _controlMIDIEventType = convertStringToMIDIEventType(a.value());
    // Only the exact word "true" sets the flag; any other value present, "1" included, clears it.
    if (auto a = element.attribute("invert")) _controlReversed = std::strcmp(a.value(), "true") == 0;
    if (auto a = element.attribute("interpretation"))
        _controlInterpretationMode =
            convertStringToInterpretationMode(a.value(), _controlMIDIEventType, controlMsgType);
    if (auto a = element.attribute("is14Bit")) _controlIs14Bit = std::strcmp(a.value(), "true") == 0;
    if (auto a = element.attribute("controlFine")) _control14BitMIDIID = a.as_uint();
    if (auto a = element.attribute("modifier")) _controlModifierMask = convertStringToModifierMask(a.value());
}

pugi::xml_node MapControlDataMIDI::spitXML(pugi::xml_node parent) const
{
    pugi::xml_node element = parent.append_child("control");
    // The channel is written as a number, so "any channel" appears in the file as 16.
    element.append_attribute("channel") = _controlChannel;
    element.append_attribute("control") = _controlMIDIID;
    element.append_attribute("invert") = _controlReversed ? "true" : "false";
    element.append_attribute("controlType") = convertMIDIEventTypeToString(_controlMIDIEventType).c_str();
    element.append_attribute("interpretation") = convertInterpretationModeToString(_controlInterpretationMode).c_str();
    // The fine controller number is written only along with the 14-bit flag; a number set while
    // the flag is off is not saved.
    if (_controlIs14Bit) {
        element.append_attribute("is14Bit") = "true";
        element.append_attribute("controlFine") = _control14BitMIDIID;
    }
    // Only the word of the lowest bit is written, so a mask of 6 is saved as "ShiftKey" and comes
    // back as 2.
    if (_controlModifierMask != 0)
        element.append_attribute("modifier") = convertModifierMaskToString(_controlModifierMask).c_str();
    return element;
}

uint32_t MapControlDataMIDI::convertStringToMIDIEventType(const std::string& word)
{
    // Every word other than "ControlChange" reads as a note, the default event type.
    return word == "ControlChange" ? MIDIMappingControlChange : MIDIMappingNote;
}

std::string MapControlDataMIDI::convertMIDIEventTypeToString(uint32_t eventType)
{
    return eventType == MIDIMappingControlChange ? "ControlChange" : "Note";
}

uint32_t MapControlDataMIDI::convertStringToInterpretationMode(const std::string& word, uint32_t controlMIDIEventType,
                                                               int32_t controlMsgType)
{
    // An empty word gives mode 0 whatever the control's type, without going through the fallbacks
    // below.
    if (word.empty()) return 0;
    const bool note = controlMIDIEventType != MIDIMappingControlChange;
    // Each case lists the words that differ from its default and passes the default as fallback,
    // so unknown words land there too. For a range control, "Increment" gives 10 with a note and
    // 19 with a control change; "On" gives the toggle mode 8 with a note but the analog mode 15
    // with a control change.
    switch (controlMsgType) {
        case ControlTypeSignal:
            return note ? modeForWord(word, {ModeSignalNoteBoth}, ModeSignalNoteOn)
                        : modeForWord(word, {ModeSignalCCAll}, ModeSignalCCOn);
        case ControlTypeSwitch:
            return note ? modeForWord(word, {ModeSwitchNoteAnalog}, ModeSwitchNoteToggle)
                        : modeForWord(word, {ModeSwitchCCBoth}, ModeSwitchCCToggle);
        case ControlTypeRange:
            if (note)
                return modeForWord(word,
                                   {ModeRangeNoteAnalog, ModeRangeNoteIncrement, ModeRangeNoteDecrement,
                                    ModeRangeNoteIncDec, ModeRangeNoteHoldIncrement, ModeRangeNoteHoldDecrement},
                                   ModeRangeNoteToggle);
            return modeForWord(word,
                               {ModeRangeCCRelativeTwosComplement, ModeRangeCCRelativeBinaryOffset,
                                ModeRangeCCRelativeMSB, ModeRangeCCIncrement, ModeRangeCCDecrement, ModeRangeCCIncDec},
                               ModeRangeCCAnalog);
        default:
            return 0;
    }
}

std::string MapControlDataMIDI::convertInterpretationModeToString(uint32_t mode)
{
    // The setter takes any number, so the bound check keeps a mode of 22 or more from indexing
    // past the table.
    return mode < kInterpretationModeCount ? kModeWords[mode] : "On";
}

uint32_t MapControlDataMIDI::convertStringToModifierMask(const std::string& word)
{
    // One word is expected, not a list, and a word not in the table, "None" included, gives 0,
    // which means no modifier is required.
    for (const ModifierWord& entry : kModifierWords) {
        if (word == entry.word) return entry.bit;
    }
    return 0;
}

std::string MapControlDataMIDI::convertModifierMaskToString(uint32_t mask)
{
    // A mask without any known bit gives 0 here, which equals no entry in the table, so the loop
    // falls through to "None".
    const uint32_t bit = lowestModifierBit(mask);
    for (const ModifierWord& entry : kModifierWords) {
        if (entry.bit == bit) return entry.word;
    }
    return "None";
}

}  // namespace prasket
