/*
 * Paints a colour swatch and, on a left click released inside it, runs the modal colour chooser,
 * whose result goes through takeColor.
 */
#include "panels/media/ColorWell.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

namespace prasket {

ColorWell::ColorWell(QWidget* parent) : QWidget(parent) {}

void ColorWell::setColor(const QColor& color)
{
    _color = color;
    update();
}

void ColorWell::takeColor(const QColor& color)
{
    // A cancelled chooser returns an invalid colour: nothing changes or is reported.
    if (!color.isValid()) return;
    setColor(color);
    if (_action) _action();
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // drawRect's outline reaches one pixel past the rectangle, hence the shrinking by 1.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(frame, QColor(90, 90, 90));
    painter.fillRect(frame.adjusted(3, 3, -2, -2), _color);
    painter.setPen(QColor(40, 40, 40));
    painter.drawRect(frame);
}

void ColorWell::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    takeColor(QColorDialog::getColor(_color, this, QString(), QColorDialog::ShowAlphaChannel));
}

}  // namespace prasket
