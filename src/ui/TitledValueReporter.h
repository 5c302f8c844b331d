// TitledValueReporter: drives one label that normally shows a caption (its title) and briefly
// shows a value. After a value is shown the label returns to the title one second later,
// unless a newer value came meanwhile (which postpones the return to one second after it) or
// the value is latched (knobs latch it while pressed, so the value stays during a drag).
//
// The owner gives it an action object; updateValue performs it, and the owner formats its
// current value and calls showValue. A null string is "no value".
//
// Main thread only: the return to the title runs on the main event loop. A return scheduled
// before the reporter is destroyed does nothing.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "core/ActionObject.h"

namespace prasket {

class CustomLabel;

class TitledValueReporter {
public:
    using Action = std::shared_ptr<const ActionObject<TitledValueReporter>>;
    // Runs `work` once, `seconds` from now, on the main thread.
    using DelayScheduler = std::function<void(double seconds, std::function<void()> work)>;

    TitledValueReporter();
    ~TitledValueReporter();
    TitledValueReporter(const TitledValueReporter&) = delete;
    TitledValueReporter& operator=(const TitledValueReporter&) = delete;

    // The label is not owned; it must outlive the reporter or be cleared first. Without a
    // title yet, the label's current text becomes the title.
    void setLabel(CustomLabel* label);
    CustomLabel* label() const { return _label; }
    // A new title is shown at once.
    void setTitle(const QString& title);
    const QString& title() const { return _title; }
    const QString& value() const { return _value; }

    void showValue(const QString& value);
    // Shows the title when `endID` is the latest scheduled return and nothing is latched.
    void endShowingValue(int32_t endID);
    // Latching shows the value (when there is one); unlatching shows the title at once.
    void setLatchValue(bool latch);
    bool latchValue() const { return _latchValue; }
    void setActionObject(Action action) { _actionObject = std::move(action); }
    void updateValue();

    double showTime() const { return _showTime; }
    // The default runs the return on a Qt single-shot timer; tests drive their own clock.
    void setDelayScheduler(DelayScheduler scheduler) { scheduler_ = std::move(scheduler); }

private:
    void show(const QString& text);

    QString _title;
    QString _value;
    CustomLabel* _label = nullptr;
    float _showTime = 1.0f;
    int32_t _endID = 0;
    bool _latchValue = false;
    Action _actionObject;
    DelayScheduler scheduler_;
    // Scheduled returns hold this weakly and do nothing once the reporter is gone.
    std::shared_ptr<TitledValueReporter*> alive_;
};

}  // namespace prasket
