// Where the frame loop draws a preview's picture: a native GL child window laid over a
// PreviewView, and the render context that the renderer draws into it with (a context of its
// own in the root context's share group, so the pipeline's textures are visible to it).
//
// The window starts hidden, so that the view's own background and title show until the
// first picture; the first swap sets a flag that the main thread looks at on a short timer of
// its own, and shows the window (the frame thread posts nothing to the main thread: an event
// allocated there is handed over by Qt's queue, whose locks the thread sanitizer cannot see).
// It takes no input: clicks, drags and drops reach the view below it.
//
// Threads: the window is made, moved and destroyed on the main thread. The context is used
// on the render thread. Its surface is attached and detached on the main thread while the
// display lock is held, so no frame is drawing into a window that goes away; the toolkit's own
// destruction and re-creation of the window's native surface (a window-level change of the
// top-level it lies in) is followed under the lock too (NativeSurfaceWatch). `mutex_` guards
// the surface pointer and the holder for the rare call from another thread.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/NativeSurfaceWatch.h"
#include "render/RenderContext.h"

class QOpenGLContext;

namespace prasket::platform {
class DisplayLock;
}

namespace prasket {

class PreviewGLWindow : public QWindow {
public:
    // A child of `parent`'s native window, laid over `view` and shown only while it is visible.
    PreviewGLWindow(QWindow* parent, QWidget* view);
    // Render thread: a picture was shown; the window is shown from the main thread.
    void pictureShown() { _hasPicture.store(true); }
    bool hasPicture() const { return _hasPicture.load(); }
    // Held while the window is shown (main thread).
    void setDisplayLock(platform::DisplayLock* displayLock) { _displayLock = displayLock; }

private:
    // Main thread, once the first picture was shown.
    void showWhileViewVisible();

    QPointer<QWidget> _view;
    platform::DisplayLock* _displayLock = nullptr;
    std::atomic<bool> _hasPicture{false};
    QTimer _firstPictureWatch;  // main thread; stops at the first picture
};

class PreviewGLContext : public RenderContext {
public:
    // `shareContext` is the root context; `displayLock` (may be null) is held while the surface
    // changes. Main thread.
    PreviewGLContext(QOpenGLContext* shareContext, platform::DisplayLock* displayLock);
    ~PreviewGLContext() override;
    PreviewGLContext(const PreviewGLContext&) = delete;
    PreviewGLContext& operator=(const PreviewGLContext&) = delete;

    bool isValid() const;
    QOpenGLContext* context() const { return _context.get(); }

    // Main thread, without the display lock (it is taken here). Null detaches: the context
    // then refuses to become current, and the renderer skips the preview.
    void setSurface(PreviewGLWindow* window);

    // False without a surface, or when GL refuses.
    bool makeCurrent() override;
    void doneCurrent() override;
    // Shows the drawn picture in the window.
    void swapBuffers() override;

private:
    // With `_mutex` held: a window whose native surface exists.
    bool surfaceUsable() const;

    std::unique_ptr<QOpenGLContext> _context;
    platform::DisplayLock* _displayLock = nullptr;
    mutable std::mutex _mutex;
    PreviewGLWindow* _window = nullptr;
    platform::NativeSurfaceWatch::Usable _usable;
    std::thread::id _holder;
};

}  // namespace prasket
