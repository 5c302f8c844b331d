#include "ui/NSCustomBox.h"

#include <QPaintEvent>
#include <QPainter>

#include "ui/ColorManager.h"

namespace prasket {

NSCustomBox::NSCustomBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void NSCustomBox::frameWindow(QWidget* view)
{
    if (_frameWindowArray.add(view)) update();
}

void NSCustomBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    _frameWindowArray.draw(painter, *this, ColorManager::getColor(ColorManager::getColorIDForName("ControlFrame")),
                           event->region());
}

}  // namespace prasket
