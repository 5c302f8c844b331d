// The MIDI interpreter and MIDI feedback of ControlManager.
//
// The interpreter runs once per main-thread poll under the object lock: it drains MIDIControl's
// queue, and for each event writes the controls whose input mappings answer it, by the mapping's
// interpretation mode, stamping both change times; then it advances the held ramps. Feedback runs
// at the end of the same poll under both locks and sends every control whose _broadcastFlag moved.
#include <algorithm>
#include <cmath>

#include "control/ControlManager.h"
#include "control/MIDIControl.h"

namespace prasket {

namespace {

constexpr ControlEnum kCrossfader = 0;

// What the mapping's mode does to a control after the value work: touch it, or leave even the
// change times alone.
enum class Touch { Yes, No };

struct MappedInput {
    double v;      // 0..1
    int rawValue;  // the 7-bit value (the coarse one of a 14-bit pair)
    bool press;    // note on, or note off for a reversed mapping
    bool reversed;
};

Touch applyRangeControlChange(ControlDefinition* cdef, uint32_t mode, const MappedInput& in)
{
    const int b = in.rawValue;
    double delta = 0.0;
    switch (mode) {
        case ModeRangeCCRelativeTwosComplement:
            delta = b <= 64 ? (b + 1) / 64.0 : -(129 - b) / 64.0;
            break;
        case ModeRangeCCRelativeBinaryOffset:
            delta = b < 64 ? (64 - b) / 64.0 : -(b - 64) / 64.0;
            break;
        case ModeRangeCCRelativeMSB:
            delta = b <= 64 ? b / 64.0 : -(b - 64) / 64.0;
            break;
        case ModeRangeCCIncrement:
            if (in.v > 0.5) stepControlDefinition(cdef, true);
            return Touch::Yes;
        case ModeRangeCCDecrement:
            if (in.v > 0.5) stepControlDefinition(cdef, false);
            return Touch::Yes;
        case ModeRangeCCIncDec:
            stepControlDefinition(cdef, in.v > 0.5);
            return Touch::Yes;
        default:
            setControlDefinitionValue(cdef, in.v);
            return Touch::Yes;
    }
    if (in.reversed) delta = -delta;
    if (delta != 0.0) setControlDefinitionValue(cdef, std::clamp(cdef->_doubleValue + delta, 0.0, 1.0));
    return Touch::Yes;
}

Touch applySwitch(ControlDefinition* cdef, uint32_t eventType, uint32_t mode, const MappedInput& in)
{
    if (eventType == MIDIMappingControlChange) {
        if (mode == ModeSwitchCCBoth) {
            setControlDefinitionOn(cdef, in.v >= 0.5);
            return Touch::Yes;
        }
        if (in.v < 0.5) return Touch::No;
        setControlDefinitionOn(cdef, !cdef->_boolValue);
        return Touch::Yes;
    }
    if (mode == ModeSwitchNoteAnalog) {
        setControlDefinitionOn(cdef, in.press);
        return Touch::Yes;
    }
    if (!in.press) return Touch::No;
    setControlDefinitionOn(cdef, !cdef->_boolValue);
    return Touch::Yes;
}

Touch applySignal(ControlDefinition* cdef, uint32_t eventType, uint32_t mode, const MappedInput& in)
{
    // A Signal fires by being touched; its value write stamps no feedback time.
    setControlDefinitionOn(cdef, true);
    if (eventType == MIDIMappingControlChange) return mode == ModeSignalCCAll || in.v > 0.5 ? Touch::Yes : Touch::No;
    return mode == ModeSignalNoteBoth || in.press ? Touch::Yes : Touch::No;
}

}  // namespace

void ControlManager::updateControlDefinitions()
{
    if (!_isLockedObject || !_midiControl) return;
    MIDIControl& midi = *_midiControl;
    const std::shared_ptr<MapControlMapping> set = currentControlMapping();
    while (std::optional<MIDIEvent> event = midi.getNextEvent()) {
        if (!set) continue;
        for (const auto& mapping : set->mappingsMatching(&*event))
            applyMIDIMapping(*set, *mapping, *event);
    }
    updateHeldControls();
}

void ControlManager::applyMIDIMapping(const MapControlMapping& set, const MapControlDataMIDI& mapping,
                                      const MIDIEvent& event)
{
    if (mapping.controlChannel() != kAnyMIDIChannel && mapping.controlChannel() != static_cast<uint32_t>(event.channel))
        return;
    MappedInput in{event.value / 127.0, event.value, event.event == MIDIEventNoteOn, mapping.controlReversed()};
    if (mapping.controlIs14Bit()) {
        // The fine half must have come in the same delivery; it stays queued and is later
        // interpreted as an event of its own.
        const std::optional<MIDIEvent> fine = _midiControl->getComplementaryEvent(&event, mapping.control14BitMIDIID());
        if (!fine) return;
        in.v = (event.value * 128 + fine->value) / 16383.0;
    }
    if (in.reversed) {
        in.v = 1.0 - in.v;
        in.press = event.event != MIDIEventNoteOn;
    }
    const ControlEnum number = set.controlIDForMapping(&mapping);

    lockControlDefinitions();
    ControlDefinition* cdef = controlDefinition(number);
    if (!cdef) {
        unlockControlDefinitions();
        return;
    }
    const uint32_t mode = mapping.controlInterpretationMode();
    const uint32_t eventType = mapping.controlMIDIEventType();
    Touch touch = Touch::No;
    switch (cdef->_type) {
        case ControlTypeRange:
            if (eventType == MIDIMappingControlChange) {
                if (number == kCrossfader && _reverseXFader) in.v = 1.0 - in.v;
                touch = applyRangeControlChange(cdef, mode, in);
                break;
            }
            touch = Touch::Yes;
            switch (mode) {
                case ModeRangeNoteAnalog:
                    setControlDefinitionOn(cdef, in.press);
                    break;
                case ModeRangeNoteIncrement:
                    if (in.press) stepControlDefinition(cdef, true);
                    break;
                case ModeRangeNoteDecrement:
                    if (in.press) stepControlDefinition(cdef, false);
                    break;
                case ModeRangeNoteIncDec:
                    stepControlDefinition(cdef, in.press);
                    break;
                case ModeRangeNoteHoldIncrement:
                case ModeRangeNoteHoldDecrement:
                    if (in.press) {
                        HeldControl held;
                        held.increment = mode == ModeRangeNoteHoldIncrement;
                        held.cdef = cdef;
                        addHeldControl(held);
                    } else {
                        removeHeldControl(cdef);
                    }
                    break;
                default:
                    if (!in.press)
                        touch = Touch::No;
                    else
                        setControlDefinitionOn(cdef, !cdef->_boolValue);
                    break;
            }
            break;
        case ControlTypeSwitch:
            touch = applySwitch(cdef, eventType, mode, in);
            break;
        case ControlTypeSignal:
            touch = applySignal(cdef, eventType, mode, in);
            break;
        default:
            break;
    }
    if (touch == Touch::Yes) touchControlDefinition(cdef);
    unlockControlDefinitions();
}

void ControlManager::updateHeldControls()
{
    if (_heldControls.empty()) return;
    lockControlDefinitions();
    // A ramp of a wrapping stepped entry has no end: it cycles while the note is held.
    std::erase_if(_heldControls, [](const HeldControl& held) {
        const ControlDefinition* cdef = held.cdef;
        if (controlDefinitionIsStepped(cdef) && cdef->_loopSteps) return false;
        return held.increment ? cdef->_doubleValue >= 1.0 : cdef->_doubleValue <= 0.0;
    });
    const double now = controlClockSecondsNow();
    for (HeldControl& held : _heldControls) {
        ControlDefinition* cdef = held.cdef;
        if (controlDefinitionIsStepped(cdef)) {
            // One step every 0.5 s, the first more than 0.5 s after the press, at most 10 in one
            // poll (after a long stall the rest of the time is dropped).
            double elapsedSteps = (now - held.lastUpdateTime) * 2.0;
            if (elapsedSteps <= 1.0) continue;
            int steps = 0;
            do {
                stepControlDefinition(cdef, held.increment);
                elapsedSteps -= 1.0;
                ++steps;
            } while (elapsedSteps > 1.0 && steps < 10);
            held.lastUpdateTime = steps == 10 ? now : held.lastUpdateTime + 0.5 * steps;
            touchControlDefinition(cdef);
            continue;
        }
        // A full sweep of a continuous entry takes 2 s.
        const double change = (now - held.lastUpdateTime) * 0.5;
        setControlDefinitionValue(cdef, std::clamp(cdef->_doubleValue + (held.increment ? change : -change), 0.0, 1.0));
        touchControlDefinition(cdef);
        held.lastUpdateTime = now;
    }
    unlockControlDefinitions();
}

void ControlManager::broadcastUpdates()
{
    if (!_isLockedControlDefinitions || !_isLockedObject) return;
    if (_broadcastUpdateTime.empty()) {
        // Start from the last outside change, so that the first pass sends only the controls
        // their own widgets changed since.
        _broadcastUpdateTime.assign(kControlCount, 0.0);
        for (ControlEnum number = 0; number < kControlCount; ++number)
            if (const ControlDefinition* cdef = controlDefinition(number))
                _broadcastUpdateTime[number] = cdef->_updateFlag;
    }
    const std::shared_ptr<MapControlMapping> set = currentControlMapping();
    for (ControlEnum number = 0; number < kControlCount; ++number) {
        const ControlDefinition* cdef = controlDefinition(number);
        if (!cdef || cdef->_broadcastFlag <= _broadcastUpdateTime[number]) continue;
        _broadcastUpdateTime[number] = cdef->_broadcastFlag;
        if (!set || !_midiControl) continue;
        for (const auto& output : set->outputMappingsMatching(number)) {
            const double value = output->outputReversed() ? 1.0 - cdef->_doubleValue : cdef->_doubleValue;
            MIDIEvent event;
            event.value = static_cast<int8_t>(std::lround(value * 127.0));
            if (output->outputMIDIEventType() == MIDIMappingControlChange)
                event.event = MIDIEventControlChange;
            else
                event.event = event.value == 0 ? MIDIEventNoteOff : MIDIEventNoteOn;
            event.channel = static_cast<int8_t>(output->outputChannel());
            event.note = static_cast<int8_t>(output->outputMIDIID());
            if (output->matchesLastEvent(&event)) continue;
            output->updateLastEvent(&event);
            _midiControl->sendMIDI(&event);
        }
    }
}

}  // namespace prasket
