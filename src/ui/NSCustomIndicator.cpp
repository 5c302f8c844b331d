#include "ui/NSCustomIndicator.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "ui/ColorManager.h"
#include "ui/RoundedBezierPath.h"
#include "ui/UIThemeManager.h"

namespace prasket {

namespace {

NSCustomIndicator::Clock indicatorClock = &secondsNow;

}  // namespace

NSCustomIndicator::NSCustomIndicator(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void NSCustomIndicator::setClock(Clock clock)
{
    indicatorClock = clock ? clock : &secondsNow;
}

void NSCustomIndicator::setIndicatorLevel(double level)
{
    if (level == _indicatorLevel) return;  // a NaN never equals, so it always redraws
    _indicatorLevel = level;
    update();
}

int NSCustomIndicator::indicatorState() const
{
    const double level = _indicatorLevel;
    if (std::isnan(level) || level < 0) return 3;
    if (level < 0.5) return 2;
    if (level < 1) return 1;
    return 0;
}

void NSCustomIndicator::updateAtTime(double eventTime)
{
    const double x = std::clamp(indicatorClock() - eventTime, 0.0, 1.0);
    if (_indicatorType != 1) {
        _indicatorType = 1;
        update();
    }
    setIndicatorLevel(x);
}

void NSCustomIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (_indicatorType == 1) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Green at the event, black a second later.
        const double x = std::clamp(_indicatorLevel, 0.0, 1.0);
        painter.fillPath(bezierPathWithRoundedRect(bounds(), 4.0), QColor::fromRgbF(0.0, 1.0 - x, 0.0));
        return;
    }
    if (UITheme* theme = UIThemeManager::theme()) theme->drawIndicator(painter, *this);
}

NSCustomColorWell::NSCustomColorWell(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void NSCustomColorWell::setColor(const QColor& color)
{
    if (color == _color) return;
    _color = color;
    update();
}

void NSCustomColorWell::chooseColor(const QColor& color)
{
    setColor(color);
    if (_action) _action->performActionWithObject(this);
}

void NSCustomColorWell::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    auto* panel = new QColorDialog(_color, this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setOption(QColorDialog::ShowAlphaChannel);
    QObject::connect(panel, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { chooseColor(c); });
    panel->show();
}

void NSCustomColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, width(), height());
    painter.fillPath(bezierPathWithRoundedRect(bounds, 4.0), ColorManager::getColor(6));
    painter.fillPath(bezierPathWithRoundedRect(bounds.adjusted(3, 3, -3, -3), 3.0), _color);
}

}  // namespace prasket
