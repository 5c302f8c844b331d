#include "platform/FullScreen.h"

#include "platform/WindowLevel.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace prasket::platform {

QRect windowedFrame(const QWidget& window)
{
    return window.geometry();
}

void showFullScreenOn(QWidget& window, QScreen* screen, bool aboveOthers)
{
    if (!screen) return;
    setWindowAboveOthers(window, aboveOthers);
    if (window.windowHandle()) window.windowHandle()->setScreen(screen);
    // The geometry is set as well as the state: without a window manager that knows the
    // full-screen state (as on a bare X server) only the geometry moves the window.
    window.setGeometry(screen->geometry());
    window.showFullScreen();
    // In front of the program's other windows, also where no window manager keeps levels.
    setWindowInFront(window, aboveOthers);
}

void restoreWindowed(QWidget& window, const QRect& frame)
{
    setWindowInFront(window, false);
    setWindowAboveOthers(window, false);
    window.showNormal();
    window.setGeometry(frame);
}

}  // namespace prasket::platform
