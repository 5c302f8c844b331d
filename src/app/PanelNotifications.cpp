/*
 * Builds a display notification from a slot's report, carrying over its title and flags and adding
 * its lines in their order.
 */
#include "app/PanelNotifications.h"

namespace prasket {

std::shared_ptr<ControlNotification> controlNotificationFor(const SlotNotification& slot)
{
    // Aliasing an empty shared_ptr gives a pointer that compares equal to the sender but owns
    // nothing, so releasing it never deletes the sender.
    const std::shared_ptr<const void> sender(std::shared_ptr<const void>(), slot.sender);
    auto notification = ControlNotification::controlNotificationWith(sender, slot.flags, slot.title);
    for (const SlotNotificationParameter& line : slot.parameters) {
        ControlNotificationParameter::ValueType value = line.value;
        // A mapping line takes its four numbers from mapping; its value field is ignored.
        if (line.type == SlotNotificationParameter::kMappingRange)
            value = NotificationRange{line.mapping[0], line.mapping[1], line.mapping[2], line.mapping[3]};
        notification->addControlNotificationParameter(
            ControlNotificationParameter::controlNotificationParameterWithTitle(line.title, line.position, line.type,
                                                                                value));
    }
    return notification;
}

}  // namespace prasket
