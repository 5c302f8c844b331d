/*
 * Copies one value at a time between a user-defaults key and a control entry: two functions load a
 * bool or a double default into the entry through its setters, and the third writes the entry's
 * flag back.
 */
#include "control/ControlDefinitionDefaults.h"

#include "platform/UserDefaults.h"

namespace prasket {

void setControlDefinitionFromBoolDefault(ControlDefinition* cdef, const std::string& key,
                                         platform::UserDefaults& defaults)
{
    if (!cdef || key.empty()) return;
    setControlDefinitionOn(cdef, defaults.boolForKey(key));
}

void setControlDefinitionFromDoubleDefault(ControlDefinition* cdef, const std::string& key,
                                           platform::UserDefaults& defaults)
{
    if (!cdef || key.empty()) return;
    setControlDefinitionValue(cdef, defaults.doubleForKey(key));
}

void storeControlDefinitionToBoolDefault(const ControlDefinition* cdef, const std::string& key,
                                         platform::UserDefaults& defaults)
{
    if (!cdef || key.empty()) return;
    // Only the flag is stored; the entry's numeric value never reaches the defaults here.
    defaults.setBool(cdef->_boolValue, key);
}

}  // namespace prasket
