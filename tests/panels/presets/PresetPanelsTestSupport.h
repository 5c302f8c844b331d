// Helpers of the preset panel tests: mouse and key events delivered through Qt as real ones are,
// and a file chooser that answers for the user.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <optional>
#include <vector>

#include "panels/presets/PresetFileDialogs.h"

namespace prasket::test {

// A press (or the second press of a double click) and its release at `point` of the widget.
inline void pressAt(QWidget& widget, QPointF point, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool doubleClick = false)
{
    const QPointF global = widget.mapToGlobal(point);
    QMouseEvent press(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, point, global, button,
                      button, modifiers);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton, modifiers);
    QApplication::sendEvent(&widget, &release);
}

inline void pressKey(QWidget& widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// Answers every file panel with the next path of a list (nothing when the list is used up) and
// keeps the requests it saw. Brings the dialogs back when it goes.
class ScriptedFileChooser {
public:
    explicit ScriptedFileChooser(std::vector<std::optional<QString>> answers) : answers_(std::move(answers))
    {
        setPresetFileChooser([this](QWidget*, const PresetFileRequest& request) -> std::optional<QString> {
            requests.push_back(request);
            if (next_ >= answers_.size()) return std::nullopt;
            return answers_[next_++];
        });
    }
    ~ScriptedFileChooser() { setPresetFileChooser(nullptr); }

    std::vector<PresetFileRequest> requests;

private:
    std::vector<std::optional<QString>> answers_;
    size_t next_ = 0;
};

}  // namespace prasket::test
