// AutofadeHotKeyRecorder: the shortcut recorder of the preferences window for the global hot key
// that starts an auto-fade. Click it and press one key with any modifiers: the combination is
// shown and reported as the X key code with the modifiers in the framework form that the hot-key
// file keeps. Backspace or Delete alone clears it. Every combination is accepted: the recorder
// never answers that one is already taken.
//
// Main thread only.
#pragma once

#include <QKeySequenceEdit>

#include <cstdint>
#include <functional>

namespace prasket {

class AutofadeHotKeyRecorder : public QKeySequenceEdit {
public:
    // Key code -1 when the recorder was cleared.
    using ChangeHandler = std::function<void(int16_t keyCode, uint32_t frameworkFlags)>;

    explicit AutofadeHotKeyRecorder(QWidget* parent = nullptr);

    void setChangeHandler(ChangeHandler handler) { _handler = std::move(handler); }
    // Shows a stored combination (nothing reported); key code -1 shows an empty recorder.
    void showCombination(int16_t keyCode, uint32_t frameworkFlags);
    int16_t keyCode() const { return _keyCode; }
    uint32_t frameworkFlags() const { return _frameworkFlags; }

    static uint32_t frameworkFlagsFromQt(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers qtModifiersFromFramework(uint32_t frameworkFlags);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void record(int16_t keyCode, uint32_t frameworkFlags, const QKeySequence& shown);

    ChangeHandler _handler;
    int16_t _keyCode = -1;
    uint32_t _frameworkFlags = 0;
};

}  // namespace prasket
