#include "platform/FullScreen.h"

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
    // Changing the flag re-creates the native window, so only when it changes, and before showing.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) != aboveOthers)
        window.setWindowFlag(Qt::WindowStaysOnTopHint, aboveOthers);
    if (window.windowHandle()) window.windowHandle()->setScreen(screen);
    // The geometry is set as well as the state: without a window manager that knows the
    // full-screen state (as on a bare X server) only the geometry moves the window.
    window.setGeometry(screen->geometry());
    window.showFullScreen();
}

void restoreWindowed(QWidget& window, const QRect& frame)
{
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window.showNormal();
    window.setGeometry(frame);
}

}  // namespace prasket::platform
