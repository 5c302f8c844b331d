#include "ui/ControllableControls.h"

namespace prasket {

ControllableSlider::ControllableSlider(Qt::Orientation orientation, QWidget* parent)
    : MappableWidget<QSlider>(orientation, parent)
{
    // Every change the user makes (drag, click on the groove, keys, wheel) passes through a
    // triggered action just before the value moves; an owner's setValue does not.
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

ControllableButton::ControllableButton(const QString& title, QWidget* parent) : MappableWidget<QCheckBox>(title, parent)
{
    // clicked() comes only from the user (or click()), after the state has changed.
    connect(this, &QAbstractButton::clicked, this, [this](bool) { sendAction(); });
}

void ControllableButton::sendAction()
{
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithBoolean(checkState() == Qt::Checked);
    if (action_) action_->performActionWithObject(this);
}

}  // namespace prasket
