/*
 * Builds on-screen notifications and hands their lines back by position. A producer creates a
 * notification for a sender and appends finished parameters; a reader then asks for one position
 * at a time and gets each value through an accessor that falls back to a default.
 */
#include "control/ControlNotification.h"

namespace prasket {

ControlNotificationParameter ControlNotificationParameter::controlNotificationParameterWithTitle(std::string title,
                                                                                                 uint32_t position,
                                                                                                 uint32_t type,
                                                                                                 ValueType value)
{
    // The type is not checked against the kind of value held, so the caller must keep the two
    // consistent.
    ControlNotificationParameter parameter;
    parameter._title = std::move(title);
    parameter._position = position;
    parameter._type = type;
    parameter._value = value;
    return parameter;
}

double ControlNotificationParameter::doubleValue() const
{
    // The stored alternative decides, not _type: get_if gives null for a range, where std::get
    // would throw.
    const double* number = std::get_if<double>(&_value);
    return number ? *number : 0.0;
}

NotificationRange ControlNotificationParameter::rangeValue() const
{
    const NotificationRange* range = std::get_if<NotificationRange>(&_value);
    return range ? *range : NotificationRange{};
}

std::shared_ptr<ControlNotification> ControlNotification::controlNotificationWith(std::shared_ptr<const void> sender,
                                                                                  uint32_t notificationFlags,
                                                                                  std::string title)
{
    auto notification = std::make_shared<ControlNotification>();
    // Shared ownership keeps the sender alive until the notification goes or gets another sender.
    notification->_sender = std::move(sender);
    notification->_notificationFlags = notificationFlags;
    notification->_title = std::move(title);
    return notification;
}

std::vector<ControlNotificationParameter> ControlNotification::parametersForPosition(uint32_t position) const
{
    // The result holds copies, so editing them leaves the notification unchanged.
    std::vector<ControlNotificationParameter> found;
    for (const ControlNotificationParameter& parameter : _parameters)
        if (parameter.position() == position) found.push_back(parameter);
    return found;
}

void ControlNotification::addControlNotificationParameter(ControlNotificationParameter parameter)
{
    _parameters.push_back(std::move(parameter));
}

}  // namespace prasket
