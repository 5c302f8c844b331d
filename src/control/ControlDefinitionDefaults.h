// Bridges between control-table entries and user defaults, for the controls that mirror a
// preference (panel toggles, fader links, contours, auto-fade settings). Used through
// ControlManager's preference synchronisation; the caller holds the control-definition lock.
// Each does nothing without an entry or with an empty key; a default that was never set
// reads as off or 0.0.
#pragma once

#include <string>

#include "control/ControlDefinition.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

// The bool default written as setControlDefinitionOn.
void setControlDefinitionFromBoolDefault(ControlDefinition* cdef, const std::string& key,
                                         platform::UserDefaults& defaults);
// The double default: on flag = default > 0.5, value = default clamped to 0..1.
void setControlDefinitionFromDoubleDefault(ControlDefinition* cdef, const std::string& key,
                                           platform::UserDefaults& defaults);
// Stores the entry's on flag into the bool default.
void storeControlDefinitionToBoolDefault(const ControlDefinition* cdef, const std::string& key,
                                         platform::UserDefaults& defaults);

}  // namespace prasket
