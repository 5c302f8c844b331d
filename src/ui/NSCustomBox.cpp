#include "ui/NSCustomBox.h"

#include <QPaintEvent>
#include <QPainter>

#include "ui/ColorManager.h"

namespace prasket {

QRect outlineOfView(const QWidget& host, const QWidget& view)
{
    const QPoint origin = host.mapFromGlobal(view.mapToGlobal(QPoint(0, 0)));
    return QRect(origin, view.size()).adjusted(-1, -1, 1, 1);
}

void drawViewOutlines(QPainter& painter, const QWidget& host, const std::vector<QPointer<QWidget>>& views,
                      const QColor& color, const QRegion& dirty)
{
    painter.save();
    painter.setPen(QPen(color, 1.0));
    painter.setBrush(Qt::NoBrush);
    for (const QPointer<QWidget>& view : views) {
        if (!view) continue;
        const QRect outline = outlineOfView(host, *view);
        // A one-point line on the outline's edge pixels.
        if (dirty.intersects(outline)) painter.drawRect(QRectF(outline).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    painter.restore();
}

NSCustomBox::NSCustomBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NSCustomBox::frameWindow(QWidget* view)
{
    if (!view) return;
    _frameWindowArray.emplace_back(view);
    update();
}

void NSCustomBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawViewOutlines(painter, *this, _frameWindowArray,
                     ColorManager::getColor(ColorManager::getColorIDForName("ControlFrame")), event->region());
}

}  // namespace prasket
