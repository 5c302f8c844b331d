// The one object through which the program reaches the control table and the MIDI mapping
// sets: it owns the two locks of the control world, the list of mapping sets (the first is the
// current set) and the held-note ramps; reads and writes mapping-set files; offers the learn
// operations of the mapping editor; answers the display texts of interpretation modes and
// modifiers; and keeps controls that mirror a preference in step with the user defaults.
// The application core creates one at launch (after createControlDefinitions) and releases it
// at quit.
//
// Threads and locks:
// - The object lock guards the mapping sets, the held controls and the MIDI connection; only
//   the main thread takes it. Operations marked "needs the object lock" do nothing (or answer
//   nothing/false) unless some caller holds it.
// - The control-definition lock guards the control table; the main thread and the display-link
//   thread take it, for short stretches only (the frame loop waits on it). It is not recursive;
//   isLockedControlDefinitions() tells a thread whether it already holds it.
// - Lock order: object lock, then control-definition lock. Nobody takes the object lock while
//   holding the control-definition lock.
// The MIDI interpreter (updateControlDefinitions, updateHeldControls) and MIDI feedback
// (broadcastUpdates) run on the main-thread poll; they live in ControlManagerMIDI.cpp.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/ControlDefinition.h"
#include "control/MappingSetFile.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class MIDIControl;

// One ramp of a held note (Hold Increment / Hold Decrement), advanced by the interpreter.
struct HeldControl {
    HeldControl();
    bool increment = false;
    double startTime;
    double lastUpdateTime;
    ControlDefinition* cdef = nullptr;  // identifies the held control
};

class ControlManager {
public:
    // Asks the mappable-widget registry for the mode that the widget bound to a key declares
    // for a basic MIDI type (0 note, other control change); nothing when it declares none.
    using WidgetDefaultModeProvider =
        std::function<std::optional<uint32_t>(uint32_t basicMIDIType, const std::string& key)>;
    // Moves an on-screen button to an on state.
    using ButtonStateSetter = std::function<void(bool on)>;

    ControlManager();
    ~ControlManager();
    ControlManager(const ControlManager&) = delete;
    ControlManager& operator=(const ControlManager&) = delete;

    // Reads a mapping-set file and makes its sets the list (an older version is first copied
    // to "Backup" beside it). Unreadable or foreign files leave the list unchanged.
    // A file that exists but cannot be read is moved aside and the program starts with the
    // default mappings (said to the performer): for the live mappings at launch.
    void loadXML(const std::string& path);
    // A named mapping set chosen by the user: when it cannot be read the live mappings stay and
    // false comes back with why (empty for a file that is missing); the file is left to the
    // caller.
    bool loadMappingSet(const std::string& path, std::string& whyUnreadable);
    // Writes all sets; false (and a console line) when the file could not be written.
    bool saveXML(const std::string& path);
    void resetMapping();
    void setMappings(const MappingSetList& mappings);
    MappingSetList mappings();

    void reverseXFader(bool reverse) { _reverseXFader = reverse; }
    bool isReverseXFader() const { return _reverseXFader; }
    // MIDI drives the crossfader whatever the link setting; accepted for the caller's sake.
    void linkXFader(bool /*link*/) {}

    bool isLockedObject() const { return _isLockedObject.load(); }
    void lockObject();
    void unlockObject();

    void lockControlDefinitions();
    void unlockControlDefinitions();
    // True only when the calling thread holds the control-definition lock.
    bool isLockedControlDefinitions() const;
    // True while any thread holds it.
    bool internalIsLockedControlDefinitions() const { return _isLockedControlDefinitions.load(); }
    // The table entry while some thread holds the control-definition lock; nullptr otherwise,
    // so code that forgot the lock reads nothing instead of racing.
    ControlDefinition* controlDefinition(ControlEnum number) const;

    // Needs the object lock. The first set; an empty list gets one new empty set.
    std::shared_ptr<MapControlMapping> currentControlMapping();
    // Needs the object lock.
    void setMIDIControl(std::shared_ptr<MIDIControl> midiControl);
    std::shared_ptr<MIDIControl> midiControl() const { return _midiControl; }

    // Appends unless a ramp of the same entry is already held.
    void addHeldControl(const HeldControl& held);
    void removeHeldControl(const ControlDefinition* cdef);
    const std::vector<HeldControl>& heldControls() const { return _heldControls; }

    // The MIDI interpreter (needs the object lock; takes the control-definition lock per mapping):
    // drains the MIDI queue oldest first, writes every control whose input mappings answer an
    // event, then advances the held ramps.
    void updateControlDefinitions();
    // Advances the Hold Increment / Hold Decrement ramps; called at the end of the interpreter.
    void updateHeldControls();
    // MIDI feedback (needs both locks): sends every control whose value changed since it was
    // last looked at through its output mappings, skipping values already on the wire.
    void broadcastUpdates();

    // Learn operations of the mapping editor; all need the object lock.
    void removeMIDIMapping(const std::shared_ptr<MapControlDataMIDI>& mapping, const std::string& forControlKey);
    uint32_t defaultAdvancedControlTypeForControlType(int32_t controlType, uint32_t andBasicMIDIType,
                                                      const std::string& controlKey) const;
    bool updateMIDIMapping(const MIDIEvent* event, const std::shared_ptr<MapControlDataMIDI>& forControlDataMIDI,
                           const std::string& forControlKey, const ControlDefinition* controlDefinition);
    bool addNewMIDIMapping(const MIDIEvent* event, const std::string& forControlKey,
                           const ControlDefinition* controlDefinition);
    bool addNew14BitMIDIMapping(const MIDIEvent* event, const MIDIEvent* midiEvent2, const std::string& forControlKey,
                                const ControlDefinition* controlDefinition);
    bool addNewMIDIOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping, const std::string& forControlKey);
    void removeMIDIOutputMapping(const std::shared_ptr<MapOutputDataMIDI>& mapping, const std::string& forControlKey);

    static std::string humanReadableTextForAdvancedControlType(uint32_t mode);
    static std::string humanReadableTextForModifierType(uint32_t mask);

    // Preference synchronisation: each takes the control-definition lock unless the calling
    // thread already holds it. The defaults store is standardUserDefaults() unless set.
    void helperSyncControlDefinitionWithBooleanPreference(ControlEnum control, const std::string& preference,
                                                          const ButtonStateSetter& forButton);
    void helperSyncControlDefinitionWithRangePreference(ControlEnum control, const std::string& preference);
    void helperSyncBooleanPreference(const std::string& preference, ControlEnum withControlDefinition,
                                     const ButtonStateSetter& forButton);
    void setUserDefaults(platform::UserDefaults* defaults) { userDefaults_ = defaults; }

    void setWidgetDefaultModeProvider(WidgetDefaultModeProvider provider) { widgetDefaultMode_ = std::move(provider); }

private:
    platform::UserDefaults& userDefaults() const;
    // One matched input mapping of the interpreter applied to its control.
    void applyMIDIMapping(const MapControlMapping& set, const MapControlDataMIDI& mapping, const MIDIEvent& event);
    // Runs `body` holding the control-definition lock, taking it only if this thread does not.
    void withControlDefinitions(const std::function<void()>& body);

    bool _reverseXFader = false;
    std::vector<HeldControl> _heldControls;
    MappingSetList _mappings;

    std::mutex _lockObject;
    std::atomic<bool> _isLockedObject{false};
    std::mutex _lockControlDefinitions;
    std::atomic<bool> _isLockedControlDefinitions{false};
    std::atomic<std::thread::id> _threadForLockedControlDefinitions{};

    std::shared_ptr<MIDIControl> _midiControl;
    // Per control, the _broadcastFlag that MIDI feedback last handled; made on its first pass.
    std::vector<double> _broadcastUpdateTime;
    platform::UserDefaults* userDefaults_ = nullptr;
    WidgetDefaultModeProvider widgetDefaultMode_;
};

}  // namespace prasket
