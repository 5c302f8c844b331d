/*
 * Lets the user shape a line across the unit square by dragging its two ends, and paints it with a
 * cursor for the current input. Mouse positions pass through unitPoint into 0..1 values, the
 * setters store them and ask for a repaint, and viewPoint turns them back into widget positions
 * for drawing. A press picks the end to drag, and _dragging keeps it until release. The action is
 * sent only from mouse handling, so values set from code are not reported back.
 */
#include "panels/mixer/MappingGraph.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/ColorManager.h"

namespace prasket {

namespace {

// NaN becomes 0 first, because std::clamp would pass it through and later comparisons with it
// would be false.
double clip01(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

QColor namedColor(const char* name)
{
    return ColorManager::getColor(ColorManager::getColorIDForName(QString::fromLatin1(name)));
}

}  // namespace

MappingGraph::MappingGraph(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void MappingGraph::setLeftX(double x)
{
    x = clip01(x);
    // Equal ends are allowed, so the input range can shrink to nothing but not turn over.
    if (x > _rightX || x == _leftX) return;
    _leftX = x;
    update();
}

void MappingGraph::setRightX(double x)
{
    x = clip01(x);
    if (x < _leftX || x == _rightX) return;
    _rightX = x;
    update();
}

void MappingGraph::setLeftY(double y)
{
    y = clip01(y);
    if (y == _leftY) return;
    _leftY = y;
    update();
}

void MappingGraph::setRightY(double y)
{
    y = clip01(y);
    if (y == _rightY) return;
    _rightY = y;
    update();
}

void MappingGraph::setMappedX(double x)
{
    x = clip01(x);
    const double span = std::max(1.0, width() - 2 * kInset);
    // Compares rounded positions: at a width of 108 the span is 100, so 0.501 to 0.504 stays at 50
    // and skips the repaint, while 0.506 rounds to 51.
    const bool moves = std::lround(x * span) != std::lround(_mappedX * span);
    _mappedX = x;
    if (moves) update();
}

QPointF MappingGraph::unitPoint(const QPointF& point) const
{
    // The floor of 1 avoids a division by zero in a tiny widget. At 108 by 108 the point (29, 29)
    // gives (0.25, 0.75), as y is turned over.
    const double w = std::max(1.0, width() - 2 * kInset), h = std::max(1.0, height() - 2 * kInset);
    return {clip01((point.x() - kInset) / w), clip01(1.0 - (point.y() - kInset) / h)};
}

QPointF MappingGraph::viewPoint(double x, double y) const
{
    const double w = std::max(1.0, width() - 2 * kInset), h = std::max(1.0, height() - 2 * kInset);
    return {kInset + x * w, kInset + (1.0 - y) * h};
}

void MappingGraph::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) return;
    const QPointF unit = unitPoint(event->position());
    // The nearer end point follows the pointer.
    const double toLeft = std::hypot(unit.x() - _leftX, unit.y() - _leftY);
    const double toRight = std::hypot(unit.x() - _rightX, unit.y() - _rightY);
    _dragging = toLeft <= toRight ? Handle::Left : Handle::Right;
    // The press counts as the first move, so the end jumps to the pointer at once and the action
    // is sent.
    mouseMoveEvent(event);
}

void MappingGraph::mouseMoveEvent(QMouseEvent* event)
{
    if (_dragging == Handle::None) return;
    const QPointF unit = unitPoint(event->position());
    if (_dragging == Handle::Left) {
        // Held at the other end, since setLeftX refuses a crossing value and a fast drag would
        // then stop short.
        setLeftX(std::min(unit.x(), _rightX));
        setLeftY(unit.y());
    } else {
        setRightX(std::max(unit.x(), _leftX));
        setRightY(unit.y());
    }
    if (_action) _action->performActionWithObject(this);
}

void MappingGraph::mouseReleaseEvent(QMouseEvent*)
{
    _dragging = Handle::None;
}

void MappingGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(QPointF(kInset, kInset), viewPoint(1.0, 0.0));
    painter.fillRect(rect(), namedColor("ControlBackground"));
    painter.setPen(QPen(namedColor("MappingGrid"), 1.0));
    for (int line = 1; line < 4; ++line) {
        const double t = line / 4.0;
        painter.drawLine(viewPoint(t, 0.0), viewPoint(t, 1.0));
        painter.drawLine(viewPoint(0.0, t), viewPoint(1.0, t));
    }
    painter.drawRect(square);

    // Dims the line, the cursor and the end points while disabled; the grid keeps its strength.
    const double alpha = isEnabled() ? 1.0 : 0.4;
    QColor line = namedColor("MappingLine");
    line.setAlphaF(alpha);
    const QPointF left = viewPoint(_leftX, _leftY), right = viewPoint(_rightX, _rightY);
    // Outside the input range the output holds its end value.
    painter.setPen(QPen(line, 1.5));
    painter.drawLine(viewPoint(0.0, _leftY), left);
    painter.drawLine(left, right);
    painter.drawLine(right, viewPoint(1.0, _rightY));

    QColor cursor = namedColor("ControlHighlight");
    cursor.setAlphaF(alpha);
    painter.setPen(QPen(cursor, 1.0));
    painter.drawLine(viewPoint(_mappedX, 0.0), viewPoint(_mappedX, 1.0));

    QColor knob = namedColor("MappingKnob");
    knob.setAlphaF(alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(knob);
    for (const QPointF& end : {left, right})
        painter.drawEllipse(end, 3.0, 3.0);
}

}  // namespace prasket
