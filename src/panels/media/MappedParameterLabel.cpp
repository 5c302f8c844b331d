/*
 * Paints a title on a grey rounded box and sizes the box to it, using one font for both measuring
 * and drawing.
 */
#include "panels/media/MappedParameterLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace prasket {

MappedParameterLabel::MappedParameterLabel(const QRect& frame, QWidget* parent) : MappableWidget<QWidget>(parent)
{
    setGeometry(frame);
    setAttribute(Qt::WA_TranslucentBackground);
}

QFont MappedParameterLabel::titleFont()
{
    QFont font;
    font.setPointSizeF(7.5);
    return font;
}

void MappedParameterLabel::sizeToFit()
{
    const int textWidth = int(std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(_title)));
    // With height 14, a text 40 wide gives a width of 54, and an empty title gives 14.
    resize(std::max(height(), textWidth + height()), height());
}

void MappedParameterLabel::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before the base class paints, as a widget takes one
        // active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4.0, 4.0);
        painter.fillPath(path, QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f));
        painter.setPen(Qt::white);
        painter.setFont(titleFont());
        painter.drawText(rect(), Qt::AlignCenter, _title);
    }
    MappableWidget<QWidget>::paintEvent(event);  // the mapping state over the label
}

}  // namespace prasket
