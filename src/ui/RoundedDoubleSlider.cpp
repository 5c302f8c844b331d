/*
 * Turns presses and drags along a fader track into values and paints them, once for a pair of
 * knobs and once for a single growing bar. Each mouse event is offered to the mapping helper
 * first, then used for a drag, and otherwise passed on to QWidget. A press records its point and
 * the value at that moment, and every move is worked out from that pair until the release ends the
 * drag. The value setters send no action; the mouse handlers do that after storing the value.
 */
#include "ui/RoundedDoubleSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/ColorManager.h"
#include "ui/RoundedBezierPath.h"
#include "ui/ViewPainter.h"

namespace prasket {

namespace {

// Both views have y growing upward while Qt's event positions grow downward, so hit tests and
// drags take their points from here; a raw position would be mirrored vertically.
QPointF viewPoint(const QWidget& view, const QMouseEvent& event)
{
    return ViewCoordinates(view.size(), false).fromDevice(event.position());
}

}  // namespace

// The frame is set before the helper is made, so the helper gets the slider's frame.
RoundedDoubleSlider::RoundedDoubleSlider(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

RoundedDoubleSlider::~RoundedDoubleSlider() = default;

void RoundedDoubleSlider::setUserDefaultsKey(const std::string& key)
{
    if (key == _userDefaultsKey) return;
    _userDefaultsKey = key;
    loadUserDefault();
}

double RoundedDoubleSlider::normalisedValue(int index) const
{
    const double range = _maxValue - _minValue;
    // An empty or inverted range gives 0 instead of a division by zero or a negative scale. With a
    // range of 10 to 50, the value 20 gives 10 / 40 = 0.25.
    return range > 0 ? (doubleValue(index) - _minValue) / range : 0.0;
}

void RoundedDoubleSlider::setNormalisedValue(double value, int index)
{
    setDoubleValue(_minValue + std::clamp(value, 0.0, 1.0) * (_maxValue - _minValue), index);
}

void RoundedDoubleSlider::setDoubleValue(double value, int index)
{
    // Folds any index onto knob 0 or 1, which keeps the array accesses below in range.
    index &= 1;
    // Nested min and max stay defined when the minimum lies above the maximum, which std::clamp
    // does not allow; the maximum wins in that case.
    double clamped = std::min(_maxValue, std::max(_minValue, value));
    // The knobs never cross.
    if (index == 1) clamped = std::max(clamped, _currentValue[0]);
    // The order of calls matters when both knobs move up. From the initial 0 and 1 in a range of 0
    // to 60, setting knob 0 to 30 stops at 1; setting knob 1 to 40 first lets knob 0 reach 30.
    if (index == 0) clamped = std::min(clamped, _currentValue[1]);
    if (clamped == _currentValue[static_cast<size_t>(index)]) return;
    _currentValue[static_cast<size_t>(index)] = clamped;
    update();
    saveUserDefault();
}

double RoundedDoubleSlider::valueForPoint(const QPointF& point) const
{
    // When the track yields no value for the point, the dragged knob's present value is returned,
    // so the knob stays where it is.
    return track().valueForPoint(point).value_or(normalisedValue(_dragIndex));
}

int RoundedDoubleSlider::closestKnobIndex(const QPointF& point) const
{
    const auto squared = [&](int index) {
        const QPointF d = knobRect(index).center() - point;
        return d.x() * d.x() + d.y() * d.y();
    };
    // Squared distances order the same way as distances, so no root is needed.
    return squared(1) < squared(0) ? 1 : 0;
}

void RoundedDoubleSlider::sendAction()
{
    if (_action) _action->performActionWithObject(this);
}

void RoundedDoubleSlider::startDrag(const QPointF& point, int index)
{
    _dragging = true;
    _dragPoint = point;
    _dragIndex = index;
    _dragValue = normalisedValue(index);
}

void RoundedDoubleSlider::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    const QPointF point = viewPoint(*this, *event);
    // Cleared first so that the test after the loop tells whether this press hit a knob, not
    // whether an earlier drag was left open.
    _dragging = false;
    // Knob 1 is tested last, so it wins where the two knobs overlap.
    for (const int index : {0, 1}) {
        if (knobRect(index).contains(point)) startDrag(point, index);
    }
    if (_dragging) return;
    if (knobTrackRect().contains(point)) {
        const int index = closestKnobIndex(point);
        // Must come before valueForPoint, whose fallback reads the knob index stored here.
        startDrag(point, index);
        setNormalisedValue(valueForPoint(point), index);
        // Read again after the jump, because startDrag saved the value from before it and the
        // other knob may have limited the move. Later moves then start from where the knob really
        // is.
        _dragValue = normalisedValue(index);
        sendAction();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RoundedDoubleSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDragged()) return;
    if (!_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const std::optional<double> moved = track().draggedValue(_dragValue, _dragPoint, viewPoint(*this, *event));
    if (!moved) return;
    const double old = normalisedValue(_dragIndex);
    setNormalisedValue(*moved, _dragIndex);
    // Sent even when the other knob holds this one back.
    if (*moved != old) sendAction();
}

void RoundedDoubleSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    if (_dragging) {
        _dragging = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RoundedDoubleSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ViewPainter view(painter, QSizeF(size()), false);
    view.fill(bezierPathWithRoundedRect(bounds(), _radius), ColorManager::getColor(6));
    // The union covers both whole knobs, so the selected range stays visible even when the two
    // values are equal.
    view.fill(bezierPathWithRoundedRect(knobRect(0).united(knobRect(1)), _radius), ColorManager::getColor(10));
}

// The frame is set before the helper is made, so the helper gets the slider's frame.
RoundedProgress::RoundedProgress(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

RoundedProgress::~RoundedProgress() = default;

void RoundedProgress::setDoubleValue(double value)
{
    const double clamped = std::clamp(value, 0.0, 1.0);
    if (clamped == _value) return;
    _value = clamped;
    // The 2 is the one-point border left on each side by paintEvent. At width 102 the bar has 200
    // half points: going from 0.5 to 0.504 stays at 100 and skips the repaint, while 0.506 reaches
    // 101. The value is already stored, so doubleValue is exact even when the picture is not
    // renewed.
    const auto barEnd = static_cast<int32_t>(std::trunc((width() - 2) * 2 * _value));
    if (barEnd == _valueXBoundsX2) return;
    _valueXBoundsX2 = barEnd;
    update();
}

void RoundedProgress::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

double RoundedProgress::valueForPoint(const QPointF& point) const
{
    return track().valueForPoint(point).value_or(_value);
}

void RoundedProgress::performAction()
{
    if (_action) _action->performActionWithObject(this);
}

void RoundedProgress::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    const QPointF point = viewPoint(*this, *event);
    // The knob is tested before the track, so grabbing it leaves the value alone, while a press
    // elsewhere on the track makes the value jump to the pointer.
    if (knobRect().contains(point)) {
        _dragging = true;
        _dragPoint = point;
        _dragValue = _value;
    } else if (knobTrackRect().contains(point)) {
        _dragging = true;
        _dragPoint = point;
        setDoubleValue(valueForPoint(point));
        _dragValue = _value;
        performAction();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void RoundedProgress::mouseMoveEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDragged()) return;
    if (!_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const std::optional<double> moved = track().draggedValue(_dragValue, _dragPoint, viewPoint(*this, *event));
    if (!moved) return;
    const double old = _value;
    setDoubleValue(*moved);
    // Compares the stored, clamped value, so pulling further past an end sends nothing more. A
    // change too small to repaint still sends the action.
    if (_value != old) performAction();
}

void RoundedProgress::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    if (_dragging) {
        _dragging = false;
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RoundedProgress::paintEvent(QPaintEvent*)
{
    // The rounded background is kept as an image and rebuilt only when it is missing or the
    // enabled state or size has changed, so a moving bar costs one image copy and one fill.
    if (_backgroundImage.isNull() || _backgroundEnabled != _enabled || _backgroundImage.size() != size()) {
        _backgroundImage = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, and the rounded shape leaves the corners
        // uncovered, so the whole image is filled first.
        _backgroundImage.fill(ColorManager::getColor(1));
        QPainter imagePainter(&_backgroundImage);
        ViewPainter view(imagePainter, QSizeF(size()), false);
        view.fill(bezierPathWithRoundedRect(bounds(), _radius), ColorManager::getColor(_enabled ? 6 : 9));
        _backgroundEnabled = _enabled;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(), _backgroundImage);
    if (!_enabled) return;
    ViewPainter view(painter, QSizeF(size()), false);
    QRectF bar = bounds().adjusted(1, 1, -1, -1);
    bar.setWidth(bar.width() * _value);
    // A positive level scales red from 0.2 up to 1.0 with green and blue fixed at 0.2; level 0.5
    // gives red 0.6.
    const QColor color =
        _warningLevel > 0 ? QColor::fromRgbF(_warningLevel * 0.8 + 0.2, 0.2, 0.2) : ColorManager::getColor(15);
    view.fill(bar, color);
}

}  // namespace prasket
