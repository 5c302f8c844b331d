// The root GL context: the one context every texture of the program lives in, shared (through
// Qt's global share context) with the previews and every context made later. This class is
// the only code that makes it current, and it is what the render engine sees of it (through
// the RenderContext interface).
//
// Threads: created and destroyed on the main thread, where setOutputSurface() is also called
// (with the display link stopped). The output window's native surface may still be destroyed and
// re-created by the toolkit while the display link runs; the render thread then draws nothing
// until the new one exists (see NativeSurfaceWatch). makeCurrent() picks the surface by the calling thread: the
// render thread draws into the output window; the main thread, which may use the context only
// while it holds the display lock, gets an offscreen surface. GLX lets one context be current
// in two threads without complaint, with undefined results, so the holder is recorded and a
// second thread is refused until the holder calls doneCurrent(). The frame therefore ends
// with doneCurrent() on the render thread.
//
// `mutex_` guards `holder_` and `outputSurface_`.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "platform/NativeSurfaceWatch.h"
#include "render/RenderContext.h"

class QOpenGLContext;
class QOffscreenSurface;
class QSurface;
class QSurfaceFormat;

namespace prasket::platform {

class RootGLContext : public prasket::RenderContext {
public:
    // GL 2.1 compatibility (immediate mode, display lists), double buffer, depth 16, alpha 8.
    static QSurfaceFormat defaultFormat();
    // Must run before the QApplication is made: every context shares one group, may be made
    // current on the render thread, and defaults to defaultFormat().
    static void setApplicationAttributes();

    // Main thread, with an application object. Check isValid() afterwards.
    RootGLContext();
    ~RootGLContext() override;
    RootGLContext(const RootGLContext&) = delete;
    RootGLContext& operator=(const RootGLContext&) = delete;

    bool isValid() const;
    QOpenGLContext* context() const { return context_.get(); }

    // The display lock held by the render thread for a whole frame; the output window's native
    // surface changes under it. Main thread, before setOutputSurface().
    void setDisplayLock(DisplayLock* displayLock) { displayLock_ = displayLock; }
    // The output window (a QWindow with an OpenGL surface) that the render thread draws into;
    // null to detach it. Main thread, while the render thread does not hold the context.
    void setOutputSurface(QSurface* surface);

    // Makes the context current on the calling thread (see above); false when another thread
    // holds it, when there is no surface for this thread, or when GL refuses.
    bool makeCurrent() override;
    // Releases the context, when the calling thread holds it.
    void doneCurrent() override;
    // Shows the drawn frame in the output window; render thread, while holding the context.
    void swapBuffers() override;
    // Render thread, before makeCurrent(): whether the frame goes to the output window.
    void setViewShown(bool shown) override;

    // The thread holding the context; a default id when none does.
    std::thread::id holder() const;

private:
    // With `mutex_` held.
    bool outputSurfaceUsable() const;

    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    mutable std::mutex mutex_;
    std::thread::id holder_;
    QSurface* outputSurface_ = nullptr;
    bool viewShown_ = true;
    QSurface* currentSurface_ = nullptr;       // the surface the holder made the context current on
    NativeSurfaceWatch::Usable outputUsable_;  // the output window's native surface exists
    DisplayLock* displayLock_ = nullptr;
};

// Gives back the calling thread's GL turn once none of its GL contexts is current any more (after a
// release, or a failed attempt to make one current). For every context the program makes current.
void releaseTurnIfNoneCurrent();

}  // namespace prasket::platform
