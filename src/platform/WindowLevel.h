// A top-level window's level: above other windows (floating panels, the full-screen output) or
// normal. Once a window has its native window, the level is asked of the window manager
// (_NET_WM_STATE_ABOVE) and the toolkit's own flag is left alone: on X11 a change of
// Qt::WindowStaysOnTopHint makes the next show of the window re-create its native window, and the
// GL surfaces inside it, which the frame thread draws into, would be left in the old one.
//
// The full-screen output has a level of its own, in front of every other window (floating ones
// too). A window manager is asked for it as for the level above; a bare X server without one (a
// stage machine that runs only the program) ignores such requests, so there the program stacks
// the window in front itself, at once and again each time another of its top-level windows is
// shown or raised. Pop-ups (menus, tool tips) stay over it, and so do dialogs (questions, alerts),
// which take the keyboard and wait for an answer: each dialog shown while a window is kept in
// front is asked above it of a window manager (as its transient when it belongs to no window),
// and on a bare server restacked over it each time the kept windows are.
//
// Main thread only.
#pragma once

class QWidget;

namespace prasket::platform {

// Puts the window above others or back at the normal level, in place; a shown window stays shown.
void setWindowAboveOthers(QWidget& window, bool aboveOthers);
// The level last set (or the window's own flag when none was).
bool isWindowAboveOthers(const QWidget& window);

// Keeps the window in front of every other window, or lets it go back into the common order.
void setWindowInFront(QWidget& window, bool inFront);
bool isWindowInFront(const QWidget& window);
// Whether a window manager that keeps window levels (EWMH) runs on the program's X server.
bool windowManagerRuns();

}  // namespace prasket::platform
