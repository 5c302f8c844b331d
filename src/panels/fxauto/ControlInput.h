// How the FX automation panels follow the control table: a control is applied when its change
// time is later than the time the panel last applied for it, and that time is then recorded
// (also when the panel has no widget for it), so every change is applied exactly once.
// Main thread, with the control-definition lock held by the caller.
#pragma once

#include "control/ControlManager.h"

namespace prasket {

// The control's entry when it changed since it was last applied (the time is then recorded).
inline const ControlDefinition* takeChangedControl(double* lastUpdateTimes, ControlManager& controls,
                                                   ControlEnum number)
{
    const ControlDefinition* definition = controls.controlDefinition(number);
    if (!lastUpdateTimes || !definition || !(definition->_updateFlag > lastUpdateTimes[number])) return nullptr;
    lastUpdateTimes[number] = definition->_updateFlag;
    return definition;
}

inline std::string controlKeyOf(ControlEnum number)
{
    return ControlKeyUtils::sharedControlKeyUtils().getControlKey(number);
}

}  // namespace prasket
