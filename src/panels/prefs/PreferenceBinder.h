// PreferenceBinder: the preferences window's widgets bound to their user defaults. Each widget
// made here shows its default when made, writes the default when the user changes it (the
// handlers that apply the setting to the running program observe the store), and shows the
// default again whenever anything else changes it: MIDI moving a mapped control, a preset, or
// another widget bound to the same key.
//
// Sliders write when they are let go (or stepped with the keyboard), not at every step of a
// drag: every write reaches the preferences file and the handlers, and some handlers briefly
// hold the frame loop.
//
// Main thread only. Changes of the store made on another thread are shown through the event
// loop.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QWidget;

namespace prasket {

namespace platform {
class UserDefaults;
}

class ControllableButton;
class ControllableSlider;

class PreferenceBinder : public QObject {
public:
    // One item of a pop-up: its title and the value stored for it.
    using PopUpItem = std::pair<QString, long>;
    // A slider's stored range; the slider moves in `steps` even steps between the two ends.
    struct SliderRange {
        double minimum;
        double maximum;
        int steps = 1000;
        bool integral = false;  // stored as a whole number
    };

    PreferenceBinder(platform::UserDefaults& defaults, QObject* parent = nullptr);
    ~PreferenceBinder() override;
    PreferenceBinder(const PreferenceBinder&) = delete;
    PreferenceBinder& operator=(const PreferenceBinder&) = delete;

    platform::UserDefaults& defaults() const { return _defaults; }

    QCheckBox* checkBox(const QString& title, const std::string& key);
    // A check box MIDI can map: it also writes its control (`controlKey`) when clicked.
    ControllableButton* controllableCheckBox(const QString& title, const std::string& key,
                                             const std::string& controlKey);
    // A stored value that matches no item shows no selection.
    QComboBox* popUp(const std::string& key, const std::vector<PopUpItem>& items);
    QSlider* slider(const std::string& key, SliderRange range);
    ControllableSlider* controllableSlider(const std::string& key, SliderRange range, const std::string& controlKey);
    // A label showing `format(value)` of the real default, kept in step; named the key + "Text".
    QLabel* valueLabel(const std::string& key, std::function<QString(double)> format);

    // Every bound widget shows its default again (the window does this each time it is shown).
    void refreshAll();
    // The widgets bound to `key` show its default again.
    void refresh(const std::string& key);

private:
    void bind(const std::string& key, std::function<void()> show);
    void bindSlider(QSlider* slider, const std::string& key, SliderRange range);
    void writeSlider(int position, const std::string& key, const SliderRange& range);

    platform::UserDefaults& _defaults;
    std::map<std::string, std::vector<std::function<void()>>> _shows;
    int _observer = -1;
    bool _showing = false;  // a widget moved to its default writes nothing back
};

}  // namespace prasket
