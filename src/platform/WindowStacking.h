// Which of two top-level windows lies in front, as the window system stacks them: a window may
// contain another's rectangle and still lie behind it; and bringing a window to the front from
// wherever it is (hidden, behind others or minimised). Main thread only.
#pragma once

#include <optional>

class QWidget;

namespace prasket::platform {

// Whether `upper` lies above `lower`; nothing when the order cannot be told (a window not shown
// or without its native window, or a window system whose order cannot be read).
std::optional<bool> isWindowAbove(const QWidget& upper, const QWidget& lower);

// Shown and not minimised: a window minimised from its title bar is still "visible" to the
// toolkit, yet out of the performer's sight.
bool isShownToUser(const QWidget& window);
// Shows the window, out of its minimised state when it is in one, and raises it above the
// program's other windows; `activate` also gives it the keyboard.
void bringToFront(QWidget& window, bool activate = false);

}  // namespace prasket::platform
