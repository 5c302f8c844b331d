#include "ui/ViewOutlines.h"

#include <QPainter>
#include <QRegion>

namespace prasket {

bool ViewOutlines::add(QWidget* view)
{
    if (!view) return false;
    _views.emplace_back(view);
    return true;
}

QRect ViewOutlines::outlineOfView(const QWidget& host, const QWidget& view)
{
    const QPoint origin = view.mapTo(view.window(), QPoint()) - host.mapTo(host.window(), QPoint());
    return QRect(origin, view.size()).adjusted(-1, -1, 1, 1);
}

void ViewOutlines::draw(QPainter& painter, const QWidget& host, const QColor& color, const QRegion& dirty) const
{
    painter.save();
    painter.setPen(QPen(color, 1.0));
    painter.setBrush(Qt::NoBrush);
    for (const QPointer<QWidget>& view : _views) {
        // Views of another window have no place in this one.
        if (!view || view->window() != host.window()) continue;
        const QRect outline = outlineOfView(host, *view);
        // A one-point line on the outline's edge pixels.
        if (dirty.intersects(outline)) painter.drawRect(QRectF(outline).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

}  // namespace prasket
