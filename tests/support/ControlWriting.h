// Writes a control the way MIDI and the panels write it: the value, then the touch, under the
// control-definition lock. Header-only, for test programs that link the control table.
#pragma once

#include "control/ControlManager.h"

namespace prasket::test {

inline void writeControl(ControlManager& controls, ControlEnum number, double value)
{
    controls.lockControlDefinitions();
    ControlDefinition* definition = controls.controlDefinition(number);
    setControlDefinitionValue(definition, value);
    touchControlDefinition(definition);
    controls.unlockControlDefinitions();
}

}  // namespace prasket::test
