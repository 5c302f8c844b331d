#include "ui/MappableControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace prasket {

MappableControl::MappableControl(QWidget* control)
    : control_(control), _controlMapHelper(std::make_unique<ControlMapHelper>())
{
    _controlMapHelper->setFrame(QRectF(control->geometry()));
    _controlMapHelper->setParent(control);
}

MappableControl::~MappableControl()
{
    _controlMapHelper->setParent(nullptr);
}

bool MappableControl::offerMouseDown(const QMouseEvent& event)
{
    return _controlMapHelper->mouseDown(event, event.scenePosition());
}

void MappableControl::drawControlState(QPainter& painter) const
{
    _controlMapHelper->drawControlState(painter, control_);
}

}  // namespace prasket
