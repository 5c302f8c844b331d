// NSCustomKnob: the rotary knob of the panels (effect parameters, mixer FX, transport rate,
// sampler, overlays). It holds a double value in a range and is turned by a vertical drag
// (one point is 1/100 of the range, 1/4000 with Shift held at the press); a Ctrl-click
// (the Command key) jumps between its two default values. It can keep its value in a user
// default, shows its value on a TitledValueReporter while pressed and after changes, and is
// MIDI-mappable through its ControlMapHelper.
//
// The view is flipped (y grows downward). The current theme draws it from bounds(),
// isEnabled(), normalisedDoubleValue() and knobStyle(); the enabled flag changes only the
// drawing, never the mouse handling.
//
// Value out: each user change writes the normalised value into the knob's control, then sends
// the action. Value in: setDoubleValue sends nothing and writes no control.
//
// Main thread only.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "core/ActionObject.h"
#include "ui/MappableControl.h"

namespace prasket {

namespace platform {
class UserDefaults;
}

class TitledValueReporter;

class NSCustomKnob : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<NSCustomKnob>>;

    explicit NSCustomKnob(const QRect& frame, QWidget* parent = nullptr);
    ~NSCustomKnob() override;

    void setValueReporter(std::shared_ptr<TitledValueReporter> reporter) { _valueReporter = std::move(reporter); }
    const std::shared_ptr<TitledValueReporter>& valueReporter() const { return _valueReporter; }

    // The store is the standard one unless set (before the key).
    void setUserDefaults(platform::UserDefaults* defaults) { userDefaults_ = defaults; }
    // A new key loads the stored value at once (0 when missing); every later change is stored.
    void setUserDefaultsKey(const std::string& key);
    void loadUserDefault();
    void saveUserDefault();

    double minValue() const { return _minValue; }
    double maxValue() const { return _maxValue; }
    // A new bound redraws; the current value is clamped only at its next change.
    void setMinValue(double value);
    void setMaxValue(double value);
    void setNumMarks(int32_t marks);
    int32_t numMarks() const { return _numMarks; }

    // (value - min) / (max - min), 0 when the range is not positive.
    double normalisedDoubleValue() const;
    double doubleValue() const { return _value; }
    // A changed value is clamped, redrawn, stored and reported; the same value does nothing.
    void setDoubleValue(double value);
    void setNormalisedDoubleValue(double value);
    void setDefaultValues(double value) { _defaultValue1 = _defaultValue2 = value; }
    double getDefaultValue() const { return _defaultValue1; }
    void setDefaultValue2(double value) { _defaultValue2 = value; }
    double getDefaultValue2() const { return _defaultValue2; }

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled);
    void setKnobStyle(int32_t style);
    int32_t knobStyle() const { return _knobStyle; }

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setAction(Action action) { _action = std::move(action); }

    // Size classes from the height: tiny up to 18 points, big above 20, huge above 30.
    bool isTiny() const { return height() <= 18; }
    bool isBig() const { return height() > 20; }
    bool isHuge() const { return height() > 30; }
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return true; }

    // Writes the normalised value into the control, then sends the action; true when an
    // action was sent.
    bool sendAction();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    platform::UserDefaults& userDefaults() const;
    // The normalised value for the pointer at `windowPoint` during a drag.
    double dragValue(const QPointF& windowPoint) const;
    void setReporterLatch(bool latch);

    MappableControl mappable_;
    std::shared_ptr<TitledValueReporter> _valueReporter;
    bool _dragging = false;
    bool _fineDragging = false;
    QPointF _clickPoint;
    double _clickValue = 0.0;
    double _value = 0.0;
    double _defaultValue1 = 0.0;
    double _defaultValue2 = 0.0;
    double _minValue = 0.0;
    double _maxValue = 1.0;
    int32_t _numMarks = 0;
    bool _enabled = true;
    int32_t _knobStyle = 0;
    Action _action;
    std::string _userDefaultsKey;
    platform::UserDefaults* userDefaults_ = nullptr;
};

}  // namespace prasket
