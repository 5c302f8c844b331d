// Small geometry and colour helpers shared by the theme's drawing files.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <initializer_list>

namespace prasket::theme_detail {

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

}  // namespace prasket::theme_detail
