// The plain controls that the program's windows put beside their themed ones: a named colour of
// the colour manager, the style sheet that gives Qt's lists and text fields the colours of the
// themed controls around them, and a themed text button with an action. Main thread only.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace prasket {

class NSCustomButton;

// The colour manager's colour of that name.
QColor namedColor(const char* name);
// A themed button of `type` showing `title` that calls `action`; a momentary one springs back.
NSCustomButton* textButton(QWidget* parent, const QRect& frame, uint32_t type, const QString& title,
                           std::function<void()> action, bool momentary = true);

}  // namespace prasket
