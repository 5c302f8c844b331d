// MIDI learn wired as the application wires it, for the tests of the learn pop-up: the registry
// of mappable widgets knows the control manager, and every widget's learn action opens the
// shared pop-up. Header-only.
#pragma once

#include "control/ControlManager.h"
#include "panels/control/MapControlMapper.h"
#include "ui/ControlMapHelper.h"

namespace prasket::test {

inline void installLearn(ControlManager& manager)
{
    ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(&manager);
    ControlMapHelper::setLearnAction(MapControlMapper::learnActionFor(manager));
}

// Mapping mode off, the pop-up and the learn action gone, the registry released.
inline void removeLearn()
{
    ControlMapHelperManager::setControlMappingEnabled(false);
    MapControlMapper::cleanUpSharedMapControlMapper();
    ControlMapHelper::setLearnAction({});
    ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
}

}  // namespace prasket::test
