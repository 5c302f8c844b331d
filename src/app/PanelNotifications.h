// The on-screen notifications of the poll's producers: what an effect slot or the transition
// choice reported after the poll moved its panel (the same title, flags and lines in the
// notification windows' own terms), and an FX sequence loaded by a preset.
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

// The notification of a loaded FX sequence: its name alone, when the FX-sequencer type mask
// (ControlNotificationController::notificationTypeMaskForFXSequencer) asks for it; none otherwise.
std::shared_ptr<ControlNotification> sequenceNotification(const void* sequencer, const std::string& displayName,
                                                          uint32_t mask);

}  // namespace prasket
