// What the on-screen control notifications show: a notification names the item that changed
// (an effect, a transition, an FX sequence) and carries up to one knob line for its mix
// (position 0) and knob or range lines for its parameters (position 1). Producers build them
// on the main thread's poll and hand them to the notification controller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace prasket {

// A mapping range on a 0..255 scale, in the order the producers copy it from a control.
struct NotificationRange {
    uint32_t outputRangeTop = 255;
    uint32_t outputRangeBottom = 0;
    uint32_t inputRangeTop = 255;
    uint32_t inputRangeBottom = 0;
};

class ControlNotificationParameter {
public:
    enum Type : uint32_t { Value = 0, MixValue = 1, MappingRange = 2 };
    using ValueType = std::variant<double, NotificationRange>;

    static ControlNotificationParameter controlNotificationParameterWithTitle(std::string title, uint32_t position,
                                                                              uint32_t type, ValueType value);

    const std::string& title() const { return _title; }
    uint32_t position() const { return _position; }
    uint32_t type() const { return _type; }
    const ValueType& value() const { return _value; }
    void setTitle(std::string title) { _title = std::move(title); }
    void setPosition(uint32_t position) { _position = position; }
    void setType(uint32_t type) { _type = type; }
    void setValue(ValueType value) { _value = value; }

    // The value as a number (0 for a range), and the range (the full one for a number).
    double doubleValue() const;
    NotificationRange rangeValue() const;

private:
    std::string _title;
    uint32_t _position = 0;
    uint32_t _type = Value;
    ValueType _value = 0.0;
};

class ControlNotification {
public:
    enum Flags : uint32_t { ItemChanged = 1, ParameterChanged = 2 };

    static std::shared_ptr<ControlNotification> controlNotificationWith(std::shared_ptr<const void> sender,
                                                                        uint32_t notificationFlags, std::string title);

    const std::string& title() const { return _title; }
    uint32_t notificationFlags() const { return _notificationFlags; }
    const std::shared_ptr<const void>& sender() const { return _sender; }
    // The parameters with that position, in the order they were added.
    std::vector<ControlNotificationParameter> parametersForPosition(uint32_t position) const;

    void setSender(std::shared_ptr<const void> sender) { _sender = std::move(sender); }
    void setNotificationFlags(uint32_t flags) { _notificationFlags = flags; }
    void setTitle(std::string title) { _title = std::move(title); }
    void addControlNotificationParameter(ControlNotificationParameter parameter);

private:
    std::shared_ptr<const void> _sender;
    uint32_t _notificationFlags = 0;
    std::string _title;
    std::vector<ControlNotificationParameter> _parameters;
};

}  // namespace prasket
