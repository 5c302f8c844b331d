#include "platform/RootGLContext.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>

#include <cstdio>

#include "platform/MainThread.h"
#include "render/GLTurn.h"

namespace prasket::platform {

QSurfaceFormat RootGLContext::defaultFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // A 3.x compatibility request becomes a core profile on Mesa, where immediate mode draws
    // nothing; 2.1 with deprecated functions keeps the fixed pipeline.
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(16);
    return format;
}

void RootGLContext::setApplicationAttributes()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    QSurfaceFormat::setDefaultFormat(defaultFormat());
}

RootGLContext::RootGLContext() : context_(std::make_unique<QOpenGLContext>())
{
    // Made current on the render thread as well as here.
    QCoreApplication::setAttribute(Qt::AA_DontCheckOpenGLContextThreadAffinity);
    const QSurfaceFormat format = defaultFormat();
    context_->setFormat(format);
    context_->setShareContext(QOpenGLContext::globalShareContext());
    // The toolkit makes a new context current for a moment to read its version.
    glturn::Hold turn;
    if (!context_->create()) {
        std::fprintf(stderr, "RootGLContext: the GL context cannot be created\n");
        return;
    }
    offscreen_ = std::make_unique<QOffscreenSurface>();
    offscreen_->setFormat(context_->format());
    offscreen_->create();
}

RootGLContext::~RootGLContext()
{
    // A context still current on this thread is released before it goes.
    if (context_ && QOpenGLContext::currentContext() == context_.get()) context_->doneCurrent();
    releaseTurnIfNoneCurrent();
    glturn::Hold turn;
    context_.reset();
}

bool RootGLContext::isValid() const
{
    return context_->isValid() && offscreen_ && offscreen_->isValid();
}

void RootGLContext::setOutputSurface(QSurface* surface)
{
    QWindow* window = surface && surface->surfaceClass() == QSurface::Window ? static_cast<QWindow*>(surface) : nullptr;
    NativeSurfaceWatch::Usable usable = window ? NativeSurfaceWatch::watch(*window, displayLock_) : nullptr;
    std::lock_guard guard(mutex_);
    outputSurface_ = surface;
    outputUsable_ = std::move(usable);
}

bool RootGLContext::outputSurfaceUsable() const
{
    return outputSurface_ && (!outputUsable_ || outputUsable_->load());
}

bool RootGLContext::makeCurrent()
{
    const std::thread::id caller = std::this_thread::get_id();
    const auto refused = [] {
        std::fprintf(stderr, "RootGLContext: refused, the context is current on another thread\n");
        return false;
    };
    // Refused at once, not after waiting for the holder's GL turn: the holder may be waiting for
    // the caller.
    if (const std::thread::id held = holder(); held != std::thread::id() && held != caller) return refused();
    // Taken before the context's own lock, which the holder's swap takes inside its turn.
    glturn::contextMakingCurrent();
    std::unique_lock guard(mutex_);
    if (holder_ != std::thread::id() && holder_ != caller) {
        guard.unlock();
        releaseTurnIfNoneCurrent();
        return refused();
    }
    // A hidden output window cannot be drawn into (nor swapped), nor can one whose native window
    // the toolkit is destroying or making anew: the frame then goes offscreen.
    // The render thread draws only for an output window it has been given.
    QSurface* surface = isMainThread()                          ? static_cast<QSurface*>(offscreen_.get())
                        : !outputSurface_                       ? nullptr
                        : !viewShown_ || !outputSurfaceUsable() ? static_cast<QSurface*>(offscreen_.get())
                                                                : outputSurface_;
    if (!isValid() || !surface || !context_->makeCurrent(surface)) {
        guard.unlock();
        releaseTurnIfNoneCurrent();
        return false;
    }
    holder_ = caller;
    currentSurface_ = surface;
    return true;
}

void RootGLContext::doneCurrent()
{
    {
        std::lock_guard guard(mutex_);
        if (holder_ != std::this_thread::get_id()) return;
        context_->doneCurrent();
        holder_ = std::thread::id();
        currentSurface_ = nullptr;
    }
    releaseTurnIfNoneCurrent();
}

void releaseTurnIfNoneCurrent()
{
    if (!QOpenGLContext::currentContext()) glturn::contextsReleased();
}

void RootGLContext::swapBuffers()
{
    std::lock_guard guard(mutex_);
    if (holder_ != std::this_thread::get_id() || currentSurface_ != outputSurface_ || !outputSurfaceUsable() ||
        !viewShown_ || isMainThread())
        return;
    context_->swapBuffers(outputSurface_);
}

void RootGLContext::setViewShown(bool shown)
{
    std::lock_guard guard(mutex_);
    viewShown_ = shown;
}

std::thread::id RootGLContext::holder() const
{
    std::lock_guard guard(mutex_);
    return holder_;
}

}  // namespace prasket::platform
