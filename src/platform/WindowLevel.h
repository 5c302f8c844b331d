// A top-level window's level: above other windows (floating panels, the full-screen output) or
// normal. Once a window has its native window, the level is asked of the window manager
// (_NET_WM_STATE_ABOVE) and the toolkit's own flag is left alone: on X11 a change of
// Qt::WindowStaysOnTopHint makes the next show of the window re-create its native window, and the
// GL surfaces inside it, which the frame thread draws into, would be left in the old one.
//
// Main thread only.
#pragma once

class QWidget;

namespace prasket::platform {

// Puts the window above others or back at the normal level, in place; a shown window stays shown.
void setWindowAboveOthers(QWidget& window, bool aboveOthers);
// The level last set (or the window's own flag when none was).
bool isWindowAboveOthers(const QWidget& window);

}  // namespace prasket::platform
