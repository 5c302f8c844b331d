// Keeps the frame thread off a GL window's native surface while the toolkit destroys or makes it.
// Qt destroys and re-creates a window's native surface on its own: a window flag changed on a
// shown top-level, a top-level hidden and shown again after a full-screen session, a window
// container moved between native parents, the window deleted with its parent. Each time it tells
// the window first (QPlatformSurfaceEvent), or its parent (the window taken out of it). The watch then takes the
// display lock, which waits for the frame that is running, and marks the surface gone; once the new native surface
// exists (or the moved window is exposed again) it marks it usable again, under the lock as well. A context drawing
// into the window on the frame thread (which holds the display lock for the whole frame) asks the mark before it makes
// itself current or swaps, so it never draws into a native window that is going or half made, and
// picks up the new one by itself.
//
// A thread that draws into such a window outside the frame (the previews' presenter, which does not
// hold the display lock) holds surfaceLock() instead while it draws and swaps: the mark changes
// under that lock too.
//
// Threads: the watch is made and runs on the main thread. usable() is read on the frame thread
// while it holds the display lock, on a thread that holds surfaceLock(), or on the main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <atomic>
#include <memory>
#include <mutex>

namespace prasket::platform {

class DisplayLock;

class NativeSurfaceWatch : public QObject {
public:
    // Whether the window's native surface may be drawn into now. Shared, so that it outlives the
    // window: a deleted window's mark stays false.
    using Usable = std::shared_ptr<const std::atomic<bool>>;

    // The mark of `window`, watched from now on (one watch a window, kept as its child). The
    // display lock (may be null for a window no frame draws into) is held while the mark changes.
    static Usable watch(QWindow& window, DisplayLock* displayLock);
    // Held while a mark changes, inside the display lock (one for the program).
    static std::mutex& surfaceLock();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NativeSurfaceWatch(QWindow& window, DisplayLock* displayLock);
    void mark(bool usable);
    void watchParent();

    QWindow* _window;
    QPointer<QWindow> _parent;
    DisplayLock* _displayLock;
    std::shared_ptr<std::atomic<bool>> _usable;
};

}  // namespace prasket::platform
