// Which of two top-level windows lies in front, as the window system stacks them: a window may
// contain another's rectangle and still lie behind it. Main thread only.
#pragma once

#include <optional>

class QWidget;

namespace prasket::platform {

// Whether `upper` lies above `lower`; nothing when the order cannot be told (a window not shown
// or without its native window, or a window system whose order cannot be read).
std::optional<bool> isWindowAbove(const QWidget& upper, const QWidget& lower);

}  // namespace prasket::platform
