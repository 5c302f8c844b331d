// Small geometry and colour helpers shared by the theme's drawing files.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

namespace prasket::theme_detail {

// Button glyph types that the themes draw in their own way (the inset type is
// UIRetroDarkTheme::kInsetButtonType).
constexpr uint32_t kPlainButtonType = 38;
constexpr uint32_t kMutedStepType = 39;
constexpr uint32_t kGreenType = 40;
constexpr uint32_t kPinkType = 41;
constexpr uint32_t kYellowType = 42;
constexpr uint32_t kSwitchType = 43;

inline QColor grey(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(white, white, white, alpha);
}

// `from` moved by `fraction` toward `to`, alpha included.
inline QColor blendColor(const QColor& from, const QColor& to, double fraction)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * fraction,
                            from.greenF() + (to.greenF() - from.greenF()) * fraction,
                            from.blueF() + (to.blueF() - from.blueF()) * fraction,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * fraction);
}

// Shrinks by dx on the left and right and dy at the bottom and top; negative values grow.
inline QRectF inset(const QRectF& rect, double dx, double dy)
{
    return rect.adjusted(dx, dy, -dx, -dy);
}

inline QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

inline QPainterPath ovalPath(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

inline QPainterPath rectPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

inline QPainterPath circlePath(const QPointF& centre, double radius)
{
    return ovalPath(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
}

// A one-point frame just inside `rect`.
inline void fillFrame(QPainter& painter, const QRectF& r, const QColor& color)
{
    painter.fillRect(QRectF(r.x(), r.y(), r.width(), 1), color);
    painter.fillRect(QRectF(r.x(), r.bottom() - 1, r.width(), 1), color);
    painter.fillRect(QRectF(r.x(), r.y(), 1, r.height()), color);
    painter.fillRect(QRectF(r.right() - 1, r.y(), 1, r.height()), color);
}

inline double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

inline QPointF pointAtAngle(const QPointF& centre, double distance, double degrees)
{
    return centre + distance * QPointF(std::cos(radians(degrees)), std::sin(radians(degrees)));
}

inline double positiveModulo(double value, double modulus)
{
    const double result = std::fmod(value, modulus);
    return result < 0 ? result + modulus : result;
}

// Appends a circular arc in a flipped view (y down), angles measured from +x toward +y, so
// increasing angles turn clockwise on screen. Qt's angles turn the other way, hence the
// negated angles. An empty path starts at the arc; otherwise a line joins the current point
// to the arc's start.
inline void appendArc(QPainterPath& path, const QPointF& centre, double radius, double startAngle, double endAngle,
                      bool increasing)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const double sweep =
        increasing ? positiveModulo(endAngle - startAngle, 360.0) : -positiveModulo(startAngle - endAngle, 360.0);
    if (path.elementCount() == 0) path.arcMoveTo(box, -startAngle);
    path.arcTo(box, -startAngle, -sweep);
}

inline QPainterPath arcPath(const QPointF& centre, double radius, double startAngle, double endAngle)
{
    QPainterPath path;
    appendArc(path, centre, radius, startAngle, endAngle, true);
    return path;
}

}  // namespace prasket::theme_detail
