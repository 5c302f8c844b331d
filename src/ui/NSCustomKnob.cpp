#include "ui/NSCustomKnob.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/UserDefaults.h"
#include "ui/TitledValueReporter.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace {

// Normalised change per point of vertical drag.
constexpr double kDragScale = 0.01;
constexpr double kFineDragScale = 0.00025;

}  // namespace

// The frame is set before the helper is made, so the helper gets the knob's frame.
NSCustomKnob::NSCustomKnob(const QRect& frame, QWidget* parent) : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

NSCustomKnob::~NSCustomKnob() = default;

platform::UserDefaults& NSCustomKnob::userDefaults() const
{
    return userDefaults_ ? *userDefaults_ : platform::UserDefaults::standardUserDefaults();
}

void NSCustomKnob::setUserDefaultsKey(const std::string& key)
{
    if (key == _userDefaultsKey) return;
    _userDefaultsKey = key;
    loadUserDefault();
}

void NSCustomKnob::loadUserDefault()
{
    if (_userDefaultsKey.empty()) return;
    setDoubleValue(userDefaults().floatForKey(_userDefaultsKey));
}

void NSCustomKnob::saveUserDefault()
{
    if (_userDefaultsKey.empty()) return;
    userDefaults().setFloat(static_cast<float>(_value), _userDefaultsKey);
}

void NSCustomKnob::setMinValue(double value)
{
    if (value == _minValue) return;
    _minValue = value;
    update();
}

void NSCustomKnob::setMaxValue(double value)
{
    if (value == _maxValue) return;
    _maxValue = value;
    update();
}

void NSCustomKnob::setNumMarks(int32_t marks)
{
    if (marks == _numMarks) return;
    _numMarks = marks;
    update();
}

double NSCustomKnob::normalisedDoubleValue() const
{
    const double range = _maxValue - _minValue;
    return range > 0 ? (_value - _minValue) / range : 0.0;
}

void NSCustomKnob::setDoubleValue(double value)
{
    if (value == _value) return;
    // The upper bound first, then the lower: an inverted range settles on the minimum.
    _value = value;
    if (_value > _maxValue) _value = _maxValue;
    if (_value < _minValue) _value = _minValue;
    update();
    saveUserDefault();
    if (_valueReporter) _valueReporter->updateValue();
}

void NSCustomKnob::setNormalisedDoubleValue(double value)
{
    setDoubleValue(_minValue + (_maxValue - _minValue) * std::clamp(value, 0.0, 1.0));
}

void NSCustomKnob::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

void NSCustomKnob::setKnobStyle(int32_t style)
{
    if (style == _knobStyle) return;
    _knobStyle = style;
    update();
}

bool NSCustomKnob::sendAction()
{
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithDouble(normalisedDoubleValue());
    if (!_action) return false;
    _action->performActionWithObject(this);
    return true;
}

void NSCustomKnob::setReporterLatch(bool latch)
{
    if (_valueReporter) _valueReporter->setLatchValue(latch);
}

double NSCustomKnob::dragValue(const QPointF& windowPoint) const
{
    // Window points grow downward here, so an upward drag (smaller y) raises the value.
    const double scale = _fineDragging ? kFineDragScale : kDragScale;
    return (_clickPoint.y() - windowPoint.y()) * scale + _clickValue;
}

void NSCustomKnob::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    setReporterLatch(true);
    _dragging = false;
    if (event->modifiers() & Qt::ControlModifier) {
        const double v = _value, d1 = _defaultValue1, d2 = _defaultValue2;
        double target;
        if (v == d1) {
            target = d2;
        } else if (v == d2) {
            target = d1;
        } else {
            target = std::abs(v - d1) < std::abs(v - d2) ? d1 : d2;
        }
        setDoubleValue(target);
        sendAction();
        return;
    }
    _fineDragging = (event->modifiers() & Qt::ShiftModifier) != 0;
    _dragging = true;
    _clickPoint = event->scenePosition();
    _clickValue = normalisedDoubleValue();
}

void NSCustomKnob::mouseMoveEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDragged() || !_dragging) return;
    setNormalisedDoubleValue(dragValue(event->scenePosition()));
    sendAction();
}

void NSCustomKnob::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    if (_dragging) {
        setNormalisedDoubleValue(dragValue(event->scenePosition()));
        sendAction();
    }
    _dragging = false;
    setReporterLatch(false);
}

void NSCustomKnob::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawKnob(painter, *this);
    mappable_.drawControlState(painter);
}

}  // namespace prasket
