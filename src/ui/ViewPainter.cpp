/*
 * Lets drawing code use a view's own coordinates on a QPainter. The constructor saves the painter
 * and puts the view's reflection in front of the transform it finds there, shape fills run under
 * that combined transform, and the destructor restores the painter. Text and images instead
 * convert their box to device coordinates and draw under the transform found at construction, so
 * glyphs and rows are not mirrored. Because save and restore nest, painters sharing one QPainter
 * must end in reverse order.
 */
#include "ui/ViewPainter.h"

#include <QLinearGradient>

#include <cmath>
#include <numbers>

namespace prasket {

QTransform ViewCoordinates::toDeviceTransform() const
{
    if (flipped_) return {};
    // Maps y to height - y: in a view 100 high, y = 30 becomes 70.
    return QTransform(1, 0, 0, -1, 0, size_.height());
}

QPointF ViewCoordinates::toDevice(const QPointF& point) const
{
    return toDeviceTransform().map(point);
}

QRectF ViewCoordinates::toDevice(const QRectF& rect) const
{
    return toDeviceTransform().mapRect(rect.normalized());
}

QPointF ViewCoordinates::fromDevice(const QPointF& point) const
{
    // The transform is its own inverse: a reflection about the view's middle.
    return toDeviceTransform().map(point);
}

ViewPainter::ViewPainter(QPainter& painter, const QSizeF& size, bool flipped)
    : painter_(painter), coordinates_(size, flipped), deviceTransform_(painter.worldTransform())
{
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Qt applies the left factor first: view to device, then the caller's own transform.
    painter_.setWorldTransform(coordinates_.toDeviceTransform() * deviceTransform_);
}

ViewPainter::~ViewPainter()
{
    painter_.restore();
}

void ViewPainter::fill(const QPainterPath& path, const QColor& color)
{
    painter_.fillPath(path, color);
}

void ViewPainter::fill(const QRectF& rect, const QColor& color)
{
    painter_.fillRect(rect, color);
}

std::pair<QPointF, QPointF> gradientEndPoints(const QRectF& box, double angleDegrees)
{
    const double radians = angleDegrees * std::numbers::pi / 180.0;
    const QPointF direction(std::cos(radians), std::sin(radians));
    // Half the length of the box's projection on the gradient's direction.
    const double extent = 0.5 * box.width() * std::abs(direction.x()) + 0.5 * box.height() * std::abs(direction.y());
    const QPointF centre = box.center();
    // At 90 degrees a 100 x 50 box has an extent of 25, so the ends lie on its horizontal edges.
    return {centre - direction * extent, centre + direction * extent};
}

void ViewPainter::fillGradient(const QPainterPath& path, const GradientStops& stops, double angleDegrees)
{
    // Without this check, a gradient with no stops would paint Qt's default black to white.
    if (path.isEmpty() || stops.empty()) return;
    const auto [start, end] = gradientEndPoints(path.boundingRect(), angleDegrees);
    QLinearGradient gradient(start, end);
    for (const auto& [color, location] : stops)
        gradient.setColorAt(location, color);
    // Before the first stop and after the last the end colours hold, as in a padded gradient.
    gradient.setSpread(QGradient::PadSpread);
    painter_.fillPath(path, gradient);
}

void ViewPainter::fillGradient(const QPainterPath& path, const QColor& start, const QColor& end, double angleDegrees)
{
    fillGradient(path, GradientStops{{start, 0.0}, {end, 1.0}}, angleDegrees);
}

void ViewPainter::drawTextUpright(const QString& text, const QRectF& rect, const QFont& font, const QColor& color)
{
    const QRectF deviceRect = coordinates_.toDevice(rect);
    painter_.save();
    painter_.setWorldTransform(deviceTransform_);
    // Set after the transform, since Qt reads a clip in the coordinates current at the call;
    // intersecting keeps the caller's clip.
    painter_.setClipRect(deviceRect, Qt::IntersectClip);
    painter_.setFont(font);
    painter_.setPen(color);
    painter_.drawText(deviceRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter_.restore();
}

void ViewPainter::drawImageUpright(const QImage& image, const QRectF& rect)
{
    if (image.isNull()) return;
    const QRectF deviceRect = coordinates_.toDevice(rect);
    painter_.save();
    painter_.setWorldTransform(deviceTransform_);
    painter_.drawImage(deviceRect, image);
    painter_.restore();
}

}  // namespace prasket
