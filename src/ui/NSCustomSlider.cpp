/*
 * Paints a slider and a seek bar, and handles the mouse for the seek bar. The slider asks the
 * widget style where its groove and handle lie, then scales a cached bar picture and a shared knob
 * picture into those two rectangles. The seek bar turns a pointer position into a fraction of its
 * inner rectangle; tracking and painting use the same rectangle, so the filled part ends under the
 * pointer. A press starts the tracking, moves continue it and a release ends it.
 */
#include "ui/NSCustomSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

#include "ui/RoundedBezierPath.h"
#include "ui/ThemeDrawingUtils.h"

namespace prasket {

namespace {

constexpr int kKnobSize = 14;

// A light rounded knob with a dark grip line across the direction of travel.
QImage makeKnobImage(bool vertical)
{
    // A new QImage holds undefined pixels, so it is cleared before the painter starts.
    QImage image(kKnobSize, kKnobSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset puts the one-point outline exactly on the outermost pixels: the body
    // runs from 0.5 to 13.5 in a 14-pixel image.
    const QRectF body(0.5, 0.5, kKnobSize - 1, kKnobSize - 1);
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.75, 0.75, 0.75));
    gradient.setColorAt(1, QColor::fromRgbF(0.45, 0.45, 0.45));
    painter.setPen(QPen(QColor::fromRgbF(0.1, 0.1, 0.1), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(body, 3, 3);
    painter.setPen(QPen(QColor::fromRgbF(0.15, 0.15, 0.15), 2));
    const double middle = kKnobSize / 2.0;
    if (vertical) {
        painter.drawLine(QPointF(3, middle), QPointF(kKnobSize - 3, middle));
    } else {
        painter.drawLine(QPointF(middle, 3), QPointF(middle, kKnobSize - 3));
    }
    return image;
}

}  // namespace

NSCustomSlider::NSCustomSlider(Qt::Orientation orientation, QWidget* parent) : ControllableSlider(orientation, parent)
{
}

const QImage& NSCustomSlider::knobImage(bool vertical)
{
    // Both knobs are drawn on the first call and then kept, so the returned reference stays valid
    // between paints.
    static const QImage horizontalKnob = makeKnobImage(false);
    static const QImage verticalKnob = makeKnobImage(true);
    return vertical ? verticalKnob : horizontalKnob;
}

void NSCustomSlider::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    // Fills in the range, position and orientation, from which the style works out both
    // rectangles.
    initStyleOption(&option);
    const QRect bar = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect knob = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The cache starts as a null image of size 0 by 0, so the first paint of a visible slider
    // fills it.
    if (_backgroundImage.size() != size()) {
        _backgroundImage = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        _backgroundImage.fill(Qt::transparent);
        QPainter imagePainter(&_backgroundImage);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        imagePainter.fillPath(bezierPathWithRoundedRect(QRectF(QPointF(), QSizeF(size())), kRadius),
                              QColor::fromRgbF(0.21935484, 0.21935484, 0.21935484));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The same dark rounded shape, scaled into the bar rectangle the style gives.
    painter.drawImage(QRectF(bar), _backgroundImage);
    painter.drawImage(QRectF(knob), knobImage(orientation() == Qt::Vertical));
}

NSCustomProgressSlider::NSCustomProgressSlider(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void NSCustomProgressSlider::setDoubleValue(double value)
{
    // Clamping comes before the comparison, so a drag beyond the right end, say to 1.3, counts as
    // 1.0 again and causes no further repaint.
    const double clamped = std::clamp(value, 0.0, 1.0);
    if (clamped == _value) return;
    _value = clamped;
    update();
}

void NSCustomProgressSlider::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

QRectF NSCustomProgressSlider::innerRect() const
{
    // A bar 200 wide and 20 high has its frame from y 3 to 17 and an inner area of 198 by 12
    // starting at (1, 4).
    return QRectF(0, 3, width(), height() - 6).adjusted(1, 1, -1, -1);
}

void NSCustomProgressSlider::trackTo(double x)
{
    const QRectF inner = innerRect();
    // A bar two points wide or less has no inner width to divide by.
    if (inner.width() <= 0) return;
    const double old = _value;
    // With an inner area from 1 to 199, a pointer at x 100 gives 99 / 198 = 0.5.
    setDoubleValue((x - inner.x()) / inner.width());
    // The clamped value is compared, so the action is sent only when the bar really moves.
    if (_value != old && _action) _action->performActionWithObject(this);
}

void NSCustomProgressSlider::mousePressEvent(QMouseEvent* event)
{
    if (!_enabled || event->button() != Qt::LeftButton) return;
    _tracking = true;
    trackTo(event->position().x());
}

void NSCustomProgressSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (_tracking) trackTo(event->position().x());
}

void NSCustomProgressSlider::mouseReleaseEvent(QMouseEvent*)
{
    _tracking = false;
}

void NSCustomProgressSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame(0, 3, width(), height() - 6);
    const double frameGrey = _enabled ? 0.4 : 0.2;
    const QColor frameColor = QColor::fromRgbF(frameGrey, frameGrey, frameGrey);
    theme_detail::fillFrame(painter, frame, frameColor);
    if (!_enabled) return;
    const QRectF inner = innerRect();
    const double value = static_cast<float>(_value);
    const double elapsed = value * inner.width();
    // The two fills share the edge at elapsed and do not overlap: at 0.25 of 198 points the
    // coloured part is 49.5 wide and the black part 148.5.
    painter.fillRect(QRectF(inner.x() + elapsed, inner.y(), inner.width() - elapsed, inner.height()), Qt::black);
    // Red runs from 0.2 at level 0 through 0.6 at level 0.5 to 1.0 at level 1.
    painter.fillRect(QRectF(inner.x(), inner.y(), elapsed, inner.height()),
                     QColor::fromRgbF(0.2 + 0.8 * _warningLevel, 0.2, 0.2));
}

}  // namespace prasket
