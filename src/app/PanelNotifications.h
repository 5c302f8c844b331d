// The on-screen notifications of the poll's producers: what an effect slot or the transition
// choice reported after the poll moved its panel (the same title, flags and lines in the
// notification windows' own terms).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "control/ControlNotification.h"
#include "effects/SlotNotification.h"

namespace prasket {

// The sender is named, not owned: it is only compared with the sender of the notification on show.
std::shared_ptr<ControlNotification> controlNotificationFor(const SlotNotification& slot);

}  // namespace prasket
