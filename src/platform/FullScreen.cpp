#include "platform/FullScreen.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace prasket::platform {

namespace {

// QWidget::setWindowFlag on a shown window destroys and re-creates its native window, and with
// it the native GL surface embedded in it, under a context that may still name it. The level is
// a hint that the platform window can change in place, so only the window system is told.
void setAboveOthers(QWidget& window, bool aboveOthers)
{
    Qt::WindowFlags flags = window.windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == aboveOthers) return;
    flags.setFlag(Qt::WindowStaysOnTopHint, aboveOthers);
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle()) handle->setFlags(flags);
}

}  // namespace

QRect windowedFrame(const QWidget& window)
{
    return window.geometry();
}

void showFullScreenOn(QWidget& window, QScreen* screen, bool aboveOthers)
{
    if (!screen) return;
    setAboveOthers(window, aboveOthers);
    if (window.windowHandle()) window.windowHandle()->setScreen(screen);
    // The geometry is set as well as the state: without a window manager that knows the
    // full-screen state (as on a bare X server) only the geometry moves the window.
    window.setGeometry(screen->geometry());
    window.showFullScreen();
}

void restoreWindowed(QWidget& window, const QRect& frame)
{
    setAboveOthers(window, false);
    window.showNormal();
    window.setGeometry(frame);
}

}  // namespace prasket::platform
