/*
 * Guards the control table and the list of mapping sets with two mutexes, and builds loading,
 * learning and preference syncing on them. Each mutex has an atomic flag raised after locking and
 * lowered before unlocking; the operations that edit mappings test the object flag and give up
 * when it is down instead of locking. Loading, saving, resetting and listing the sets take the
 * object lock themselves, so their caller must not hold it already. Learned MIDI events become
 * mappings in the current set, the front of the list. The preference helpers reach table entries
 * through withControlDefinitions.
 */
#include "control/ControlManager.h"

#include <algorithm>

#include "control/ControlDefinitionDefaults.h"
#include "control/MappingSetFile.h"
#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "platform/UserDefaults.h"

namespace prasket {

namespace {

// Indexed by interpretation mode number, so the order must follow the mode values. A missing text
// would leave a null pointer at the end, which must not be turned into a string. Several modes
// share a text, so a text cannot be turned back into its mode.
constexpr const char* kModeTexts[kInterpretationModeCount] = {
    "Note On",
    "Any",
    "> 50%",
    "Any",
    "Note On Toggle",
    "Analog",
    "> 50% Toggle",
    "> 50% On, < 50% Off",
    "Note On Toggle",
    "Analog",
    "Increment",
    "Decrement",
    "Increment/Decrement",
    "Hold Increment",
    "Hold Decrement",
    "Analog",
    "Relative (Two's Complement)",
    "Relative (Binary Offset)",
    "Relative (MSB)",
    "Increment",
    "Decrement",
    "Increment/Decrement",
};

bool isLearnableEvent(const MIDIEvent* event)
{
    return event && (event->event == MIDIEventNoteOn || event->event == MIDIEventNoteOff ||
                     event->event == MIDIEventControlChange);
}

// Note on and note off both become the note type. Anything but a control change would too, so
// callers filter with isLearnableEvent first.
uint32_t mappingEventTypeOf(const MIDIEvent& event)
{
    return event.event == MIDIEventControlChange ? MIDIMappingControlChange : MIDIMappingNote;
}

}  // namespace

// lastUpdateTime copies startTime, which works because startTime is declared first and so is
// initialised first. A new ramp thus begins with no elapsed time between the two.
HeldControl::HeldControl() : startTime(controlClockSecondsNow()), lastUpdateTime(startTime) {}

ControlManager::ControlManager() = default;
ControlManager::~ControlManager() = default;

void ControlManager::loadXML(const std::string& path)
{
    std::string whyUnreadable;
    // A failure with an empty reason means the file is missing, as on a first launch, and is
    // passed over without a report. Only a file that exists but could not be read goes on to be
    // moved aside.
    if (loadMappingSet(path, whyUnreadable) || whyUnreadable.empty()) return;
    // The next save would write the defaults over a file that could not be read; the user's
    // file is moved out of the way first and the program goes on with the defaults.
    const std::string aside = setAsideUnreadableFile(path);
    reportProblem("Control mappings file " + path + " could not be read (" + whyUnreadable + "); " +
                  (aside.empty() ? std::string("it could not be kept aside") : "kept as " + aside) +
                  ", starting with the default mappings");
}

bool ControlManager::loadMappingSet(const std::string& path, std::string& whyUnreadable)
{
    // No lock is needed to parse: the file reader only reads each control's type, which never
    // changes after the table is created.
    std::optional<MappingSetList> sets = readMappingSetFile(path, &whyUnreadable);
    if (!sets) return false;
    // The new list goes in whole under the lock, so whoever holds the lock next sees either the
    // old sets or the new ones, never a mixture.
    lockObject();
    setMappings(*sets);
    unlockObject();
    return true;
}

bool ControlManager::saveXML(const std::string& path)
{
    lockObject();
    const MappingSetList sets = _mappings;
    unlockObject();
    // The sets are shared with the list; they are only changed on this (main) thread, so
    // writing them outside the lock is safe and keeps disk work out of it.
    return writeMappingSetFile(path, sets);
}

// Leaves the list empty; currentControlMapping puts in a fresh set the next time it is asked.
void ControlManager::resetMapping()
{
    lockObject();
    _mappings.clear();
    unlockObject();
}

// Takes no lock, because loadMappingSet calls it with the object lock held and the mutex is not
// recursive. Other callers have to hold the lock as well. The sets are shared with the given list,
// not duplicated.
void ControlManager::setMappings(const MappingSetList& mappings)
{
    if (&mappings == &_mappings) return;
    _mappings = mappings;
}

// Locks the mutex directly, so isLockedObject does not report this short hold. The returned list
// is the caller's own, but its pointers lead to the same sets, so an edit to a set shows in both.
MappingSetList ControlManager::mappings()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    return _mappings;
}

// The flag tells that some thread holds the lock, not which one.
void ControlManager::lockObject()
{
    _lockObject.lock();
    _isLockedObject = true;
}

void ControlManager::unlockObject()
{
    _isLockedObject = false;
    _lockObject.unlock();
}

void ControlManager::lockControlDefinitions()
{
    _lockControlDefinitions.lock();
    _isLockedControlDefinitions = true;
    _threadForLockedControlDefinitions = std::this_thread::get_id();
}

void ControlManager::unlockControlDefinitions()
{
    // Owner and flag are cleared while the mutex is still held. Clearing them after the unlock
    // could wipe what the next holder has just stored.
    _threadForLockedControlDefinitions = std::thread::id();
    _isLockedControlDefinitions = false;
    _lockControlDefinitions.unlock();
}

bool ControlManager::isLockedControlDefinitions() const
{
    // A thread's own id is stored only by that thread, so a match cannot come from another
    // thread's locking or unlocking at the same moment.
    return _isLockedControlDefinitions && _threadForLockedControlDefinitions.load() == std::this_thread::get_id();
}

// The entry belongs to the live table, so use the pointer, or copy what it points to, before the
// lock is released.
ControlDefinition* ControlManager::controlDefinition(ControlEnum number) const
{
    return _isLockedControlDefinitions ? controlDefinitionAt(number) : nullptr;
}

std::shared_ptr<MapControlMapping> ControlManager::currentControlMapping()
{
    if (!_isLockedObject) return nullptr;
    // Creating the set on demand means a caller that holds the object lock never gets nullptr,
    // which is why the learn operations use the result without testing it.
    if (_mappings.empty()) _mappings.push_back(std::make_shared<MapControlMapping>());
    return _mappings.front();
}

void ControlManager::setMIDIControl(std::shared_ptr<MIDIControl> midiControl)
{
    if (_isLockedObject) _midiControl = std::move(midiControl);
}

// Entries are compared by address. A second ramp for a held control is dropped, even in the other
// direction, and the first keeps its start time.
void ControlManager::addHeldControl(const HeldControl& held)
{
    const bool alreadyHeld = std::any_of(_heldControls.begin(), _heldControls.end(),
                                         [&](const HeldControl& other) { return other.cdef == held.cdef; });
    if (!alreadyHeld) _heldControls.push_back(held);
}

// Erasing one match is enough because addHeldControl admits one ramp per entry. An entry that is
// not held is ignored.
void ControlManager::removeHeldControl(const ControlDefinition* cdef)
{
    auto found = std::find_if(_heldControls.begin(), _heldControls.end(),
                              [&](const HeldControl& held) { return held.cdef == cdef; });
    if (found != _heldControls.end()) _heldControls.erase(found);
}

void ControlManager::removeMIDIMapping(const std::shared_ptr<MapControlDataMIDI>& mapping,
                                       const std::string& forControlKey)
{
    // With an empty list this first creates the empty current set and then asks it to remove the
    // mapping.
    if (_isLockedObject) currentControlMapping()->removeMapping(mapping, forControlKey);
}

uint32_t ControlManager::defaultAdvancedControlTypeForControlType(int32_t controlType, uint32_t andBasicMIDIType,
                                                                  const std::string& controlKey) const
{
    // A mode declared by the widget wins over the table below, even when the declared mode is 0.
    // Without a key or a provider the choice rests on the control type alone.
    if (!controlKey.empty() && widgetDefaultMode_) {
        if (std::optional<uint32_t> declared = widgetDefaultMode_(andBasicMIDIType, controlKey)) return *declared;
    }
    // Any basic type other than note is treated as a control change. A range control, for example,
    // gets ModeRangeNoteToggle for a note and ModeRangeCCAnalog otherwise.
    const bool note = andBasicMIDIType == MIDIMappingNote;
    switch (controlType) {
        case ControlTypeSignal:
            return note ? ModeSignalNoteOn : ModeSignalCCOn;
        case ControlTypeSwitch:
            return note ? ModeSwitchNoteToggle : ModeSwitchCCToggle;
        case ControlTypeRange:
            return note ? ModeRangeNoteToggle : ModeRangeCCAnalog;
        default:
            return 0;
    }
}

bool ControlManager::updateMIDIMapping(const MIDIEvent* event,
                                       const std::shared_ptr<MapControlDataMIDI>& forControlDataMIDI,
                                       const std::string& forControlKey, const ControlDefinition* controlDefinition)
{
    // All checks come before the first write, so a false answer leaves the mapping as it was.
    if (!_isLockedObject || !forControlDataMIDI || !controlDefinition || !isLearnableEvent(event)) return false;
    MapControlDataMIDI& mapping = *forControlDataMIDI;
    mapping.setControlMIDIID(static_cast<uint32_t>(event->note));
    mapping.setControlChannel(static_cast<uint32_t>(event->channel));
    const uint32_t eventType = mappingEventTypeOf(*event);
    // The mode is reset only when the event type changes. Relearning from note 36 to note 40 keeps
    // the mode the mapping had, while moving from a note to a control change picks a new default,
    // since modes are chosen per event type.
    if (mapping.controlMIDIEventType() != eventType) {
        mapping.setControlMIDIEventType(eventType);
        mapping.setControlInterpretationMode(
            defaultAdvancedControlTypeForControlType(controlDefinition->_type, eventType, forControlKey));
    }
    return true;
}

// Builds a separate mapping for the event and adds it to the current set, where updateMIDIMapping
// changes an existing one. The mapping is filled in completely before it is handed over.
bool ControlManager::addNewMIDIMapping(const MIDIEvent* event, const std::string& forControlKey,
                                       const ControlDefinition* controlDefinition)
{
    if (!_isLockedObject || forControlKey.empty() || !controlDefinition || !isLearnableEvent(event)) return false;
    auto mapping = std::make_shared<MapControlDataMIDI>();
    const uint32_t eventType = mappingEventTypeOf(*event);
    mapping->setControlMIDIID(static_cast<uint32_t>(event->note));
    mapping->setControlChannel(static_cast<uint32_t>(event->channel));
    mapping->setControlMIDIEventType(eventType);
    mapping->setControlInterpretationMode(
        defaultAdvancedControlTypeForControlType(controlDefinition->_type, eventType, forControlKey));
    currentControlMapping()->addMapping(mapping, forControlKey);
    return true;
}

bool ControlManager::addNew14BitMIDIMapping(const MIDIEvent* event, const MIDIEvent* midiEvent2,
                                            const std::string& forControlKey,
                                            const ControlDefinition* controlDefinition)
{
    if (!_isLockedObject || !event || !midiEvent2 || forControlKey.empty() || !controlDefinition) return false;
    // Notes are refused here, so the mode below is always chosen for a control change.
    if (event->event != MIDIEventControlChange) return false;
    auto mapping = std::make_shared<MapControlDataMIDI>();
    mapping->setControlMIDIID(static_cast<uint32_t>(event->note));
    mapping->setControlChannel(static_cast<uint32_t>(event->channel));
    mapping->setControlMIDIEventType(MIDIMappingControlChange);
    mapping->setControlInterpretationMode(
        defaultAdvancedControlTypeForControlType(controlDefinition->_type, MIDIMappingControlChange, forControlKey));
    // The second event contributes only its number; channel and type come from the first. Learning
    // controllers 1 and 33 gives the ID 1 and the 14-bit ID 33.
    mapping->setControl14BitMIDIID(static_cast<uint32_t>(midiEvent2->note));
    mapping->setControlIs14Bit(true);
    currentControlMapping()->addMapping(mapping, forControlKey);
    return true;
}

bool ControlManager::addNewMIDIOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping,
                                             const std::string& forControlKey)
{
    if (!_isLockedObject || !mapping || forControlKey.empty()) return false;
    currentControlMapping()->addOutputMapping(mapping, forControlKey);
    return true;
}

void ControlManager::removeMIDIOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping,
                                             const std::string& forControlKey)
{
    if (_isLockedObject) currentControlMapping()->removeOutputMapping(mapping, forControlKey);
}

std::string ControlManager::humanReadableTextForAdvancedControlType(uint32_t mode)
{
    // The bound is tested before indexing, so a mode number beyond the table, such as one from a
    // file, still gets a text.
    return mode < kInterpretationModeCount ? kModeTexts[mode] : "Undefined";
}

// A mask is reduced to a single bit before the switch, so one with several modifiers is shown
// under one name. A mask that matches no case reads as None.
std::string ControlManager::humanReadableTextForModifierType(uint32_t mask)
{
    switch (lowestModifierBit(mask)) {
        case ModifierShiftKey:
            return "Shift Key";
        case ModifierControlKey:
            return "Control Key";
        case ModifierOptionKey:
            return "Option Key";
        case ModifierCommandKey:
            return "Command Key";
        case ModifierButton1:
            return "Button 1";
        case ModifierButton2:
            return "Button 2";
        case ModifierButton3:
            return "Button 3";
        case ModifierButton4:
            return "Button 4";
        default:
            return "None";
    }
}

// A store given to setUserDefaults is held as a plain pointer, so it must outlive its use here.
// Passing nullptr goes back to the standard defaults.
platform::UserDefaults& ControlManager::userDefaults() const
{
    return userDefaults_ ? *userDefaults_ : platform::UserDefaults::standardUserDefaults();
}

void ControlManager::withControlDefinitions(const std::function<void()>& body)
{
    // The mutex is not recursive, so locking again on a thread that already holds it would hang.
    // The answer is remembered so that only a lock taken here is released here, and an outer
    // holder keeps its own.
    const bool takeLock = !isLockedControlDefinitions();
    if (takeLock) lockControlDefinitions();
    body();
    if (takeLock) unlockControlDefinitions();
}

void ControlManager::helperSyncControlDefinitionWithBooleanPreference(ControlEnum control,
                                                                      const std::string& preference,
                                                                      const ButtonStateSetter& forButton)
{
    withControlDefinitions([&] {
        // The button setter runs with the control-definition lock held, so it must not take that
        // lock unconditionally. It gets the stored preference, the same source the entry is set
        // from on the next line.
        if (forButton) forButton(userDefaults().boolForKey(preference));
        setControlDefinitionFromBoolDefault(controlDefinition(control), preference, userDefaults());
    });
}

void ControlManager::helperSyncControlDefinitionWithRangePreference(ControlEnum control, const std::string& preference)
{
    withControlDefinitions(
        [&] { setControlDefinitionFromDoubleDefault(controlDefinition(control), preference, userDefaults()); });
}

// Goes the opposite way to the two helpers above, from the control entry to the preference.
void ControlManager::helperSyncBooleanPreference(const std::string& preference, ControlEnum withControlDefinition,
                                                 const ButtonStateSetter& forButton)
{
    // Copy the entry under the lock and store it after: storing writes the preferences file,
    // and the frame loop must not wait for disk work.
    std::optional<ControlDefinition> entry;
    withControlDefinitions([&] {
        if (const ControlDefinition* cdef = controlDefinition(withControlDefinition)) entry = *cdef;
    });
    // Without an entry neither the preference nor the button is touched.
    if (!entry) return;
    storeControlDefinitionToBoolDefault(&*entry, preference, userDefaults());
    // The button gets the value read back from the defaults, so it shows what was stored.
    if (forButton) forButton(userDefaults().boolForKey(preference));
}

}  // namespace prasket
