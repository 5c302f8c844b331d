#include "ui/ControllableControls.h"

#include <QMouseEvent>
#include <QPainter>

namespace prasket {

ControllableSlider::ControllableSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent), mappable_(this)
{
    // Every change the user makes (drag, click on the groove, keys, wheel) passes through a
    // triggered action before the value moves; programmatic setValue does not.
    connect(this, &QAbstractSlider::actionTriggered, this,
            [this](int) { userChangePending_ = qBound(minimum(), sliderPosition(), maximum()) != value(); });
}

double ControllableSlider::normalisedValue() const
{
    if (maximum() == minimum()) return 1.0;
    return double(value() - minimum()) / double(maximum() - minimum());
}

void ControllableSlider::sendAction()
{
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithDouble(normalisedValue());
    if (action_) action_->performActionWithObject(this);
}

void ControllableSlider::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    if (change == SliderValueChange && userChangePending_) {
        userChangePending_ = false;
        sendAction();
    }
}

void ControllableSlider::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    QSlider::mousePressEvent(event);
}

void ControllableSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDragged()) return;
    QSlider::mouseMoveEvent(event);
}

void ControllableSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    QSlider::mouseReleaseEvent(event);
}

void ControllableSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    QPainter painter(this);
    mappable_.drawControlState(painter);
}

ControllableButton::ControllableButton(const QString& title, QWidget* parent)
    : QCheckBox(title, parent), mappable_(this)
{
    // clicked() comes only from the user (or click()), after the state has changed.
    connect(this, &QAbstractButton::clicked, this, [this](bool) { sendAction(); });
}

void ControllableButton::sendAction()
{
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithBoolean(checkState() == Qt::Checked);
    if (action_) action_->performActionWithObject(this);
}

void ControllableButton::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    QCheckBox::mousePressEvent(event);
}

void ControllableButton::mouseMoveEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDragged()) return;
    QCheckBox::mouseMoveEvent(event);
}

void ControllableButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    QCheckBox::mouseReleaseEvent(event);
}

void ControllableButton::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    QPainter painter(this);
    mappable_.drawControlState(painter);
}

}  // namespace prasket
