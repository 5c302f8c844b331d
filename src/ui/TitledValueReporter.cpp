/*
 * Switches one label between a lasting title and a passing value. showValue writes the value and
 * schedules a numbered return, and endShowingValue restores the title only if that number is still
 * current.
 */
#include "ui/TitledValueReporter.h"

#include <QTimer>

#include <cmath>

#include "ui/CustomLabel.h"

namespace prasket {

namespace {

void scheduleOnTimer(double seconds, std::function<void()> work)
{
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000.0)), std::move(work));
}

}  // namespace

TitledValueReporter::TitledValueReporter()
    : scheduler_(&scheduleOnTimer), alive_(std::make_shared<TitledValueReporter*>(this))
{
}

TitledValueReporter::~TitledValueReporter() = default;

void TitledValueReporter::show(const QString& text)
{
    if (_label) _label->setString(text);
}

void TitledValueReporter::setLabel(CustomLabel* label)
{
    if (label != _label) _label = label;
    if (_title.isNull() && _label) setTitle(_label->string());
}

void TitledValueReporter::setTitle(const QString& title)
{
    // QString compares null and empty as equal, so nullness is tested separately: setLabel adopts
    // the label's text only while the title is null.
    if (title == _title && title.isNull() == _title.isNull()) return;
    _title = title;
    show(_title);
}

void TitledValueReporter::showValue(const QString& value)
{
    _value = value;
    show(_value.isNull() ? _title : _value);
    if (_latchValue) return;
    // Values shown at 0 s and 0.6 s get ids 1 and 2: the return at 1.0 s finds id 1 outdated, and
    // the one at 1.6 s restores the title.
    const int32_t endID = ++_endID;
    std::weak_ptr<TitledValueReporter*> alive = alive_;
    scheduler_(_showTime, [alive, endID] {
        if (const auto reporter = alive.lock()) (*reporter)->endShowingValue(endID);
    });
}

void TitledValueReporter::endShowingValue(int32_t endID)
{
    if (!_latchValue && endID == _endID) show(_title);
}

void TitledValueReporter::setLatchValue(bool latch)
{
    if (latch == _latchValue) return;
    _latchValue = latch;
    show(_latchValue && !_value.isNull() ? _value : _title);
}

void TitledValueReporter::updateValue()
{
    if (_actionObject) _actionObject->performActionWithObject(this);
}

}  // namespace prasket
