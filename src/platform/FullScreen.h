// Moving the output window between windowed and full-screen output: the window itself covers
// the chosen screen (there is no second full-screen window), and going back puts it at the
// frame saved when full screen began, at once (no animation).
//
// Main thread only. The caller stops the display link around these moves and resets the
// renderer for the new drawable; these helpers only move the window.
#pragma once

#include <QRect>

class QScreen;
class QWidget;

namespace prasket::platform {

// The window's frame to save before entering full screen (its geometry without decorations,
// which is what restoreWindowed() takes).
QRect windowedFrame(const QWidget& window);

// Covers `screen` with the top-level `window`, in front of the other windows when `aboveOthers`
// (see setWindowInFront).
// Nothing when `screen` is null.
void showFullScreenOn(QWidget& window, QScreen* screen, bool aboveOthers);

// Leaves full screen: normal level, normal state, at `frame`.
void restoreWindowed(QWidget& window, const QRect& frame);

}  // namespace prasket::platform
