/*
 * Draws a horizontal bar whose green part is the stored level times the widget's width, so a level
 * of 0.25 on a width of 80 fills 20 pixels.
 */
#include "ui/CustomLevelIndicator.h"

#include <QPainter>

#include <algorithm>

namespace prasket {

CustomLevelIndicator::CustomLevelIndicator(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void CustomLevelIndicator::setAudioLevel(double level)
{
    level = std::clamp(level, 0.0, 1.0);
    // Compared after clamping, so 1.2 followed by 1.5 causes no second redraw.
    if (level == _level) return;
    _level = level;
    update();
}

void CustomLevelIndicator::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

void CustomLevelIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(128, 128, 128));
    if (!_enabled) return;
    painter.fillRect(QRectF(0, 0, width() * _level, height()), QColor(0, 200, 0));
}

}  // namespace prasket
