/*
 * Ties widgets to stored defaults in both directions. The factory methods hand bind a function
 * that copies the default into the widget; bind runs it at once and files it under the key for
 * refresh to run again. User changes go from the widget's signal or action to the store, whose
 * observer queues a refresh of the changed key, so other widgets on that key follow. While show
 * functions run, _showing is raised so that the signals they set off are not written back.
 */
#include "panels/prefs/PreferenceBinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>

#include <algorithm>
#include <cmath>

#include "platform/UserDefaults.h"
#include "ui/ControllableControls.h"

namespace prasket {

namespace {

// Inverse of sliderValue up to rounding. Values outside the range land on the nearer end: on 0 to
// 2 with 1000 steps, 0.5 gives 250 and 3 gives 1000. An empty or reversed range gives 0, which
// also avoids dividing by zero.
int sliderPosition(double value, const PreferenceBinder::SliderRange& range)
{
    if (range.maximum <= range.minimum) return 0;
    const double fraction = std::clamp((value - range.minimum) / (range.maximum - range.minimum), 0.0, 1.0);
    return int(std::lround(fraction * range.steps));
}

double sliderValue(int position, const PreferenceBinder::SliderRange& range)
{
    // The step count is the divisor and must not be 0. On 0 to 2 with 1000 steps, position 250
    // gives 0.5.
    return range.minimum + (range.maximum - range.minimum) * double(position) / double(range.steps);
}

}  // namespace

PreferenceBinder::PreferenceBinder(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent), _defaults(defaults)
{
    // A refresh may still be queued when the binder is destroyed; the guarded pointer is null by
    // then and the call does nothing.
    QPointer<PreferenceBinder> self(this);
    _observer = _defaults.addObserver([self](const std::string& key) {
        // Through the event loop: the change may come from another thread, and a widget that
        // wrote the value is not moved back while its own signal runs.
        QMetaObject::invokeMethod(
            qApp,
            [self, key] {
                if (self) self->refresh(key);
            },
            Qt::QueuedConnection);
    });
}

PreferenceBinder::~PreferenceBinder()
{
    _defaults.removeObserver(_observer);
}

void PreferenceBinder::bind(const std::string& key, std::function<void()> show)
{
    _showing = true;
    show();
    _showing = false;
    // Entries are not taken out again, so a show function can outlive its widget and has to check
    // a guarded pointer before touching it.
    _shows[key].push_back(std::move(show));
}

void PreferenceBinder::refresh(const std::string& key)
{
    const auto found = _shows.find(key);
    if (found == _shows.end()) return;
    _showing = true;
    // A show function must not bind another widget to this key: growing the vector would
    // invalidate the loop.
    for (const auto& show : found->second)
        show();
    _showing = false;
}

void PreferenceBinder::refreshAll()
{
    for (const auto& entry : _shows)
        refresh(entry.first);
}

QCheckBox* PreferenceBinder::checkBox(const QString& title, const std::string& key)
{
    auto* box = new QCheckBox(title);
    box->setObjectName(QString::fromStdString(key));
    QPointer<QCheckBox> guarded(box);
    bind(key, [this, guarded, key] {
        if (guarded) guarded->setChecked(_defaults.boolForKey(key));
    });
    // setChecked emits toggled before it returns, so without the _showing test, displaying a
    // default would write it straight back.
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
        if (!_showing) _defaults.setBool(on, key);
    });
    return box;
}

ControllableButton* PreferenceBinder::controllableCheckBox(const QString& title, const std::string& key,
                                                           const std::string& controlKey)
{
    auto* box = new ControllableButton(title);
    box->setObjectName(QString::fromStdString(key));
    box->setControlKey(controlKey);
    QPointer<ControllableButton> guarded(box);
    bind(key, [this, guarded, key] {
        if (guarded) guarded->setChecked(_defaults.boolForKey(key));
    });
    // The button has written its control by now; the default follows the click.
    box->setAction(ActionObject<ControllableButton>::actionObject(
        [this, key](ControllableButton* sender) { _defaults.setBool(sender->isChecked(), key); }));
    return box;
}

QComboBox* PreferenceBinder::popUp(const std::string& key, const std::vector<PopUpItem>& items)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromStdString(key));
    for (const PopUpItem& item : items)
        box->addItem(item.first, qlonglong(item.second));
    QPointer<QComboBox> guarded(box);
    bind(key, [this, guarded, key] {
        if (guarded) guarded->setCurrentIndex(guarded->findData(qlonglong(_defaults.integerForKey(key))));
    });
    // activated is sent for a choice made by the user and not for setCurrentIndex, so no _showing
    // test is needed here.
    connect(box, &QComboBox::activated, this, [this, box, key](int index) {
        if (index >= 0) _defaults.setInteger(long(box->itemData(index).toLongLong()), key);
    });
    return box;
}

void PreferenceBinder::bindSlider(QSlider* slider, const std::string& key, SliderRange range)
{
    slider->setRange(0, range.steps);
    // Without tracking, valueChanged is held back until the drag ends.
    slider->setTracking(false);
    // A tenth of 5 steps would be 0 in integer division; the minimum of 1 keeps paging able to
    // move the slider.
    slider->setPageStep(std::max(1, range.steps / 10));
    QPointer<QSlider> guarded(slider);
    bind(key, [this, guarded, key, range] {
        if (guarded) guarded->setValue(sliderPosition(_defaults.doubleForKey(key), range));
    });
}

void PreferenceBinder::writeSlider(int position, const std::string& key, const SliderRange& range)
{
    const double value = sliderValue(position, range);
    // An integral range stores the nearest whole number: on 0 to 10 with 1000 steps, position 254
    // means 2.54 and is stored as 3, and the next refresh puts the slider at 300.
    if (range.integral)
        _defaults.setInteger(std::lround(value), key);
    else
        _defaults.setDouble(value, key);
}

QSlider* PreferenceBinder::slider(const std::string& key, SliderRange range)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromStdString(key));
    bindSlider(slider, key, range);
    connect(slider, &QSlider::valueChanged, this, [this, key, range](int position) {
        if (!_showing) writeSlider(position, key, range);
    });
    return slider;
}

ControllableSlider* PreferenceBinder::controllableSlider(const std::string& key, SliderRange range,
                                                         const std::string& controlKey)
{
    auto* slider = new ControllableSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromStdString(key));
    slider->setControlKey(controlKey);
    bindSlider(slider, key, range);
    slider->setAction(ActionObject<ControllableSlider>::actionObject(
        [this, key, range](ControllableSlider* sender) { writeSlider(sender->value(), key, range); }));
    return slider;
}

QLabel* PreferenceBinder::valueLabel(const std::string& key, std::function<QString(double)> format)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromStdString(key + "Text"));
    QPointer<QLabel> guarded(label);
    // The text comes from the default itself and not from a slider position, so it is not rounded
    // to a slider step.
    bind(key, [this, guarded, key, format] {
        if (guarded) guarded->setText(format(_defaults.doubleForKey(key)));
    });
    return label;
}

}  // namespace prasket
