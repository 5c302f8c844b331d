#include "platform/FullScreen.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace prasket::platform {

// QWidget::setWindowFlag on a shown window hides it and may destroy and re-create its native
// window, and with it the native GL surfaces embedded in it, under a context that may still name
// them. The level is a hint that the platform window can change in place, so only the window
// system is told.
void setWindowAboveOthers(QWidget& window, bool aboveOthers)
{
    Qt::WindowFlags flags = window.windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == aboveOthers) return;
    flags.setFlag(Qt::WindowStaysOnTopHint, aboveOthers);
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle()) handle->setFlags(flags);
}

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
}

void restoreWindowed(QWidget& window, const QRect& frame)
{
    setWindowAboveOthers(window, false);
    window.showNormal();
    window.setGeometry(frame);
}

}  // namespace prasket::platform
