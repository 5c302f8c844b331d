// One input mapping of a mapping set: which MIDI message (number, kind, channel, optional
// modifier bits) drives the control of its slot, and how (the interpretation mode). Also the
// word tables of the mapping-set file for event types, interpretation modes and modifiers.
//
// Threads: changed and read only on the main thread while ControlManager's object lock is held;
// the class takes no lock.
#pragma once

#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "control/MIDIEvent.h"

namespace prasket {

// Event types of a mapping.
enum MIDIMappingEventType : uint32_t {
    MIDIMappingNote = 0,  // matches note on and note off
    MIDIMappingControlChange = 1,
};

// How an input mapping drives its control; which modes a mapping may have depends on the
// control's type and the mapping's event type.
enum InterpretationMode : uint32_t {
    ModeSignalNoteOn = 0,
    ModeSignalNoteBoth = 1,
    ModeSignalCCOn = 2,
    ModeSignalCCAll = 3,
    ModeSwitchNoteToggle = 4,
    ModeSwitchNoteAnalog = 5,
    ModeSwitchCCToggle = 6,
    ModeSwitchCCBoth = 7,
    ModeRangeNoteToggle = 8,
    ModeRangeNoteAnalog = 9,
    ModeRangeNoteIncrement = 10,
    ModeRangeNoteDecrement = 11,
    ModeRangeNoteIncDec = 12,
    ModeRangeNoteHoldIncrement = 13,
    ModeRangeNoteHoldDecrement = 14,
    ModeRangeCCAnalog = 15,
    ModeRangeCCRelativeTwosComplement = 16,
    ModeRangeCCRelativeBinaryOffset = 17,
    ModeRangeCCRelativeMSB = 18,
    ModeRangeCCIncrement = 19,
    ModeRangeCCDecrement = 20,
    ModeRangeCCIncDec = 21,
};
constexpr uint32_t kInterpretationModeCount = 22;

class MapControlDataMIDI {
public:
    uint32_t controlMIDIID() const { return _controlMIDIID; }
    void setControlMIDIID(uint32_t value) { _controlMIDIID = value; }
    uint32_t controlMIDIEventType() const { return _controlMIDIEventType; }
    void setControlMIDIEventType(uint32_t value) { _controlMIDIEventType = value; }
    uint32_t controlChannel() const { return _controlChannel; }
    void setControlChannel(uint32_t value) { _controlChannel = value; }
    uint32_t controlInterpretationMode() const { return _controlInterpretationMode; }
    void setControlInterpretationMode(uint32_t value) { _controlInterpretationMode = value; }
    bool controlReversed() const { return _controlReversed; }
    void setControlReversed(bool value) { _controlReversed = value; }
    bool controlIs14Bit() const { return _controlIs14Bit; }
    void setControlIs14Bit(bool value) { _controlIs14Bit = value; }
    uint32_t control14BitMIDIID() const { return _control14BitMIDIID; }
    void setControl14BitMIDIID(uint32_t value) { _control14BitMIDIID = value; }
    uint32_t controlModifierMask() const { return _controlModifierMask; }
    void setControlModifierMask(uint32_t value) { _controlModifierMask = value; }

    // Channel (either side 16 = any), number and kind all agree.
    bool matchesEvent(const MIDIEvent* event) const;

    // Fills the mapping from a `control` element, given the control's ControlType; attributes
    // that are absent keep their current values.
    void eatXML(const pugi::xml_node& element, int32_t controlMsgType);
    // Appends a `control` element (without `id`, which the set adds) to `parent`.
    pugi::xml_node spitXML(pugi::xml_node parent) const;

    static uint32_t convertStringToMIDIEventType(const std::string& word);
    static std::string convertMIDIEventTypeToString(uint32_t eventType);
    static uint32_t convertStringToInterpretationMode(const std::string& word, uint32_t controlMIDIEventType,
                                                      int32_t controlMsgType);
    static std::string convertInterpretationModeToString(uint32_t mode);
    static uint32_t convertStringToModifierMask(const std::string& word);
    // The word of the lowest set bit; "None" for 0.
    static std::string convertModifierMaskToString(uint32_t mask);

private:
    uint32_t _controlMIDIID = 0;
    uint32_t _controlMIDIEventType = MIDIMappingNote;
    uint32_t _controlChannel = kAnyMIDIChannel;
    uint32_t _controlInterpretationMode = 0;
    bool _controlReversed = false;
    bool _controlIs14Bit = false;
    uint32_t _control14BitMIDIID = 0;
    uint32_t _controlModifierMask = 0;
};

// The lowest bit of a modifier mask (0 for none), the bit that files and display texts name.
uint32_t lowestModifierBit(uint32_t mask);

}  // namespace prasket
