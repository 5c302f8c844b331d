// ControllableSlider and ControllableButton: Qt's standard slider and check box made
// MIDI-mappable. They look and behave like the standard controls; in addition each owns a
// ControlMapHelper, writes its value into its control before its action runs when the user
// changes it, offers mouse presses to the helper first (an Alt-click, or any click in mapping
// mode, starts learn and leaves the control alone), and draws the mapping state over its
// normal drawing. The generated parameter panels create them for numeric and boolean inputs.
//
// Main thread only.
#pragma once

#include <QCheckBox>
#include <QSlider>

#include <memory>

#include "core/ActionObject.h"
#include "ui/MappableControl.h"

namespace prasket {

class ControllableSlider : public MappableWidget<QSlider> {
public:
    using Action = std::shared_ptr<const ActionObject<ControllableSlider>>;

    explicit ControllableSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setAction(Action action) { action_ = std::move(action); }
    // (value - minimum) / (maximum - minimum); 1 when the two are equal.
    double normalisedValue() const;
    // Writes the control, then runs the action.
    void sendAction();

protected:
    void sliderChange(SliderChange change) override;

private:
    Action action_;
    bool userChangePending_ = false;  // a user action is about to move the value
};

class ControllableButton : public MappableWidget<QCheckBox> {
public:
    using Action = std::shared_ptr<const ActionObject<ControllableButton>>;

    explicit ControllableButton(const QString& title, QWidget* parent = nullptr);

    void setAction(Action action) { action_ = std::move(action); }
    // Writes on (checked) or off (unchecked or partly checked), then runs the action.
    void sendAction();

private:
    Action action_;
};

}  // namespace prasket
