/*
 * Paints a mapping curve from a private copy of the graph data and does not edit it. The setters
 * store what they are given and schedule a repaint; paintEvent() then samples the stored copy
 * through MappingGraphV2::mapForValue(). Reset travels the other way: the menu calls the owner's
 * action, and the view changes only when the owner hands back a new curve.
 */
#include "panels/sampler/SampleCurveView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "ui/ColorManager.h"

namespace prasket {

namespace {

constexpr int kCurveSteps = 64;

QColor white(double level, double alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

}  // namespace

SampleCurveEditorFactory& curveEditorFactory()
{
    // Handed out by reference, so assigning to it changes what later callers build.
    static SampleCurveEditorFactory factory = [](const QRect& frame, QWidget* parent) {
        return std::unique_ptr<SampleCurveEditor>(new SampleCurveView(frame, parent));
    };
    return factory;
}

SampleCurveView::SampleCurveView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void SampleCurveView::setTitle(const QString& title)
{
    _title = title;
    update();
}

void SampleCurveView::setMappingGraphData(const MappingGraphData& curve)
{
    copyMappingGraphData(&_data, &curve);
    update();
}

void SampleCurveView::doResetAction()
{
    if (_resetAction) _resetAction();
}

void SampleCurveView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    painter.fillRect(area, white(0.06125));
    painter.setPen(QPen(white(0.2), 1.0));
    for (int i = 1; i < 8; ++i)
        painter.drawLine(QPointF(area.width() * i / 8.0, 0), QPointF(area.width() * i / 8.0, area.height()));
    for (int i = 1; i < 4; ++i)
        painter.drawLine(QPointF(0, area.height() * i / 4.0), QPointF(area.width(), area.height() * i / 4.0));
    if (!_title.isEmpty()) {
        // Painted before the curve, so the title stays behind it.
        painter.setFont(ColorManager::defaultFontOfSize(48));
        painter.drawText(area.adjusted(4, 0, -4, 0), Qt::AlignCenter, _title.toUpper());
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath curve;
    // The end is included: 65 points from x = 0 to x = 1, so the line reaches the right edge. A
    // value of 1 maps to y = 0, the top.
    for (int step = 0; step <= kCurveSteps; ++step) {
        const float x = float(step) / kCurveSteps;
        const QPointF point(x * area.width(), (1.0 - MappingGraphV2::mapForValue(x, &_data)) * area.height());
        if (step == 0)
            curve.moveTo(point);
        else
            curve.lineTo(point);
    }
    const QColor line = ColorManager::getColor(ColorManager::getColorIDForName("ControlHighlight"));
    painter.setPen(QPen(line, 1.0));
    painter.drawPath(curve);
    painter.setBrush(line);
    painter.setPen(Qt::NoPen);
    // The second bound keeps a point count above kMaxPoints from reading past the array.
    for (uint32_t i = 0; i < _data._numPoints && i < MappingGraphData::kMaxPoints; ++i) {
        const MappingVector& point = _data._mappingPoints[i]._point;
        painter.drawEllipse(QPointF(point.x * area.width(), (1.0 - point.y) * area.height()), 6.0, 6.0);
    }
}

void SampleCurveView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction("Reset", [this] { doResetAction(); });
    menu.exec(event->globalPos());
}

}  // namespace prasket
