/*
 * Keeps one value inside a range, moves it with the mouse and passes it to a user default, a
 * mapped control and an action. Changes to the value go through setDoubleValue, which clamps,
 * repaints and saves. Writing the control and sending the action are separate, done by sendAction
 * once the mouse handlers have stored the value. The owner's units are used for storage, while
 * geometry, drags and the control work on the normalised value.
 */
#include "ui/RoundedSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/UserDefaults.h"
#include "ui/UIThemeManager.h"
#include "ui/ViewPainter.h"

namespace prasket {

// The frame is set before the helper is made, so the helper gets the fader's frame.
RoundedSlider::RoundedSlider(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

RoundedSlider::~RoundedSlider() = default;

platform::UserDefaults& RoundedSlider::userDefaults() const
{
    return userDefaults_ ? *userDefaults_ : platform::UserDefaults::standardUserDefaults();
}

void RoundedSlider::setUserDefaultsKey(const std::string& key)
{
    if (key == _userDefaultsKey) return;
    _userDefaultsKey = key;
    loadUserDefault();
}

void RoundedSlider::loadUserDefault()
{
    if (_userDefaultsKey.empty()) return;
    // The loaded number passes through the normal setter, so the bounds must be set before the
    // key. With the initial bounds of 0 to 1, a stored 30 becomes 1, and that change is saved over
    // the 30.
    setDoubleValue(userDefaults().floatForKey(_userDefaultsKey));
}

void RoundedSlider::saveUserDefault()
{
    if (_userDefaultsKey.empty()) return;
    userDefaults().setFloat(static_cast<float>(_currentValue), _userDefaultsKey);
}

double RoundedSlider::normalisedValue() const
{
    const double range = _maxValue - _minValue;
    return range > 0 ? (_currentValue - _minValue) / range : 0.0;
}

void RoundedSlider::setNormalisedValue(double value)
{
    // Inverse of normalisedValue: in a range of -12 to 12, 0.75 gives -12 + 0.75 * 24 = 6.
    setDoubleValue(_minValue + std::clamp(value, 0.0, 1.0) * (_maxValue - _minValue));
}

void RoundedSlider::setDoubleValue(double value)
{
    const double clamped = std::min(_maxValue, std::max(_minValue, value));
    // An unchanged value stops here, which avoids a repaint and a write to the user defaults.
    if (clamped == _currentValue) return;
    _currentValue = clamped;
    update();
    saveUserDefault();
}

void RoundedSlider::setMinValue(double value)
{
    _minValue = value;
}

void RoundedSlider::setMaxValue(double value)
{
    _maxValue = value;
}

void RoundedSlider::setSliderBarType(uint32_t type)
{
    if (type == _barType) return;
    _barType = type;
    update();
}

bool RoundedSlider::isHorizontal() const
{
    return track().isHorizontal();
}

double RoundedSlider::trackDistance() const
{
    return track().trackDistance();
}

QRectF RoundedSlider::knobTrackRect() const
{
    return track().knobTrackRect();
}

QRectF RoundedSlider::knobRect() const
{
    return track().knobRect(normalisedValue());
}

double RoundedSlider::valueForPoint(const QPointF& point) const
{
    return track().valueForPoint(point).value_or(normalisedValue());
}

void RoundedSlider::syncControlDefinition()
{
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithDouble(normalisedValue());
}

bool RoundedSlider::sendAction()
{
    syncControlDefinition();
    if (!_action) return false;
    _action->performActionWithObject(this);
    return true;
}

QPointF RoundedSlider::viewPoint(const QMouseEvent& event) const
{
    return ViewCoordinates(size(), isFlipped()).fromDevice(event.position());
}

void RoundedSlider::startDrag(const QPointF& point)
{
    _dragging = true;
    _dragPoint = point;
    _dragValue = normalisedValue();
}

void RoundedSlider::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    const QPointF point = viewPoint(*event);
    if (knobRect().contains(point)) {
        startDrag(point);
    } else if (knobTrackRect().contains(point)) {
        setNormalisedValue(valueForPoint(point));
        // Follows the jump because it copies the current value as the drag's origin; taken
        // earlier, the first move would start from the old position.
        startDrag(point);
        sendAction();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void RoundedSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDragged()) return;
    if (!_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Worked out from the press point and press value, not from the previous move, so a given
    // pointer position gives the same value whatever path led there.
    const std::optional<double> moved = track().draggedValue(_dragValue, _dragPoint, viewPoint(*event));
    if (!moved) return;
    const double old = normalisedValue();
    setNormalisedValue(*moved);
    if (*moved != old) sendAction();
}

void RoundedSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    if (_dragging) {
        _dragging = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RoundedSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without a theme the fader itself is not drawn, but the control state still is; it comes
    // second so that it lies on top.
    if (UITheme* theme = UIThemeManager::theme()) theme->drawFader(painter, *this);
    mappable_.drawControlState(painter);
}

}  // namespace prasket
