#include "platform/NativeSurfaceWatch.h"

#include <QChildEvent>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include "platform/DirectChild.h"
#include "platform/DisplayLock.h"

namespace prasket::platform {

NativeSurfaceWatch::NativeSurfaceWatch(QWindow& window, DisplayLock* displayLock)
    : QObject(&window),
      _window(&window),
      _displayLock(displayLock),
      _usable(std::make_shared<std::atomic<bool>>(window.handle()))
{
    window.installEventFilter(this);
    watchParent();
}

void NativeSurfaceWatch::watchParent()
{
    QWindow* parent = _window->parent();
    if (parent == _parent) return;
    if (_parent) _parent->removeEventFilter(this);
    _parent = parent;
    if (parent) parent->installEventFilter(this);
}

NativeSurfaceWatch::Usable NativeSurfaceWatch::watch(QWindow& window, DisplayLock* displayLock)
{
    auto* watch = directChildOfClass<NativeSurfaceWatch>(window);
    if (!watch) watch = new NativeSurfaceWatch(window, displayLock);
    if (!watch->_displayLock) watch->_displayLock = displayLock;
    return watch->_usable;
}

bool NativeSurfaceWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _parent) {
        // A window container moves its window out of a top-level whose native window goes (and
        // into the new one later), and the X11 platform re-creates a top-level's native window
        // when it is shown after a change of its level, moving the windows inside it without a
        // word to them: neither may happen under a frame drawing into the window.
        if ((event->type() == QEvent::ChildRemoved && static_cast<QChildEvent*>(event)->child() == _window) ||
            event->type() == QEvent::Show)
            mark(false);
        // Once the top-level is on the screen again, the windows inside it are in place (a window
        // still hidden, as a preview before its first picture, is never exposed itself).
        else if (event->type() == QEvent::Expose && _parent->isExposed() && _window->handle() &&
                 _window->parent() == _parent)
            mark(true);
        return false;
    }
    if (event->type() == QEvent::Expose) {
        // Shown again where it now lies.
        watchParent();
        if (_window->handle() && _window->isExposed()) mark(true);
    } else if (event->type() == QEvent::PlatformSurface) {
        // Sent before the native surface goes (also from the window's destructor) and after a new
        // one is made.
        const auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        mark(type == QPlatformSurfaceEvent::SurfaceCreated);
    }
    return QObject::eventFilter(watched, event);
}

std::mutex& NativeSurfaceWatch::surfaceLock()
{
    static std::mutex lock;
    return lock;
}

void NativeSurfaceWatch::mark(bool usable)
{
    if (_usable->load() == usable) return;
    // The toolkit may destroy a window inside a section that already holds the lock (a layout
    // change): the lock is not recursive.
    const bool take = _displayLock && !_displayLock->isHeldByThisThread();
    if (take) _displayLock->lock();
    {
        std::lock_guard guard(surfaceLock());
        _usable->store(usable);
    }
    if (take) _displayLock->unlock();
}

}  // namespace prasket::platform
