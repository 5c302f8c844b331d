#include "ui/PreviewGLSurface.h"

#include <QOpenGLContext>

#include <cstdio>

#include "platform/DisplayLock.h"
#include "platform/RootGLContext.h"
#include "render/GLTurn.h"

namespace prasket {

PreviewGLWindow::PreviewGLWindow(QWindow* parent, QWidget* view) : QWindow(parent), _view(view)
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(platform::RootGLContext::defaultFormat());
    // Input goes to the view below, which takes the clicks, drags and drops.
    setFlag(Qt::WindowTransparentForInput);
    create();
    // About a frame's time: the picture shows at most that much after its first swap.
    _firstPictureWatch.setInterval(15);
    QObject::connect(&_firstPictureWatch, &QTimer::timeout, this, [this] {
        if (!_hasPicture.load()) return;
        _firstPictureWatch.stop();
        showWhileViewVisible();
    });
    _firstPictureWatch.start();
}

void PreviewGLWindow::showWhileViewVisible()
{
    if (!_view || !_view->isVisible()) return;
    // Mapping the native window changes the surface the frame thread draws into.
    const bool take = _displayLock && !_displayLock->isHeldByThisThread();
    if (take) _displayLock->lock();
    show();
    if (take) _displayLock->unlock();
}

PreviewGLContext::PreviewGLContext(QOpenGLContext* shareContext, platform::DisplayLock* displayLock)
    : _context(std::make_unique<QOpenGLContext>()), _displayLock(displayLock)
{
    _context->setFormat(platform::RootGLContext::defaultFormat());
    _context->setShareContext(shareContext ? shareContext : QOpenGLContext::globalShareContext());
    // The toolkit makes a new context current for a moment to read its version: not beside a frame.
    glturn::Hold turn;
    if (!_context->create()) std::fprintf(stderr, "PreviewGLContext: the GL context cannot be created\n");
}

PreviewGLContext::~PreviewGLContext()
{
    if (QOpenGLContext::currentContext() == _context.get()) _context->doneCurrent();
    platform::releaseTurnIfNoneCurrent();
    // The driver frees the context's pending draws as it goes.
    glturn::Hold turn;
    _context.reset();
}

bool PreviewGLContext::isValid() const
{
    return _context->isValid();
}

void PreviewGLContext::setSurface(PreviewGLWindow* window)
{
    platform::NativeSurfaceWatch::Usable usable =
        window ? platform::NativeSurfaceWatch::watch(*window, _displayLock) : nullptr;
    if (_displayLock) _displayLock->lock();
    {
        // The previews' presenter draws outside the frame, holding the surface lock.
        std::lock_guard surface(platform::NativeSurfaceWatch::surfaceLock());
        std::lock_guard guard(_mutex);
        // A context left current on this thread must not keep a window that goes away.
        if (QOpenGLContext::currentContext() == _context.get()) _context->doneCurrent();
        platform::releaseTurnIfNoneCurrent();
        _holder = std::thread::id();
        _window = window;
        _usable = std::move(usable);
    }
    if (_displayLock) _displayLock->unlock();
}

bool PreviewGLContext::surfaceUsable() const
{
    return _window && _usable && _usable->load();
}

bool PreviewGLContext::makeCurrent()
{
    // Taken before the context's lock, which its swap takes inside the turn.
    glturn::contextMakingCurrent();
    {
        std::lock_guard guard(_mutex);
        if (surfaceUsable() && _context->isValid() && _context->makeCurrent(_window)) {
            _holder = std::this_thread::get_id();
            return true;
        }
    }
    platform::releaseTurnIfNoneCurrent();
    return false;
}

void PreviewGLContext::doneCurrent()
{
    {
        std::lock_guard guard(_mutex);
        if (_holder != std::this_thread::get_id()) return;
        // QOpenGLContext::doneCurrent releases whatever is current on the thread, which after the
        // next preview or the root context was made current is no longer this one.
        if (QOpenGLContext::currentContext() == _context.get()) _context->doneCurrent();
        _holder = std::thread::id();
    }
    platform::releaseTurnIfNoneCurrent();
}

void PreviewGLContext::swapBuffers()
{
    std::lock_guard guard(_mutex);
    if (!surfaceUsable() || _holder != std::this_thread::get_id() || QOpenGLContext::currentContext() != _context.get())
        return;
    _context->swapBuffers(_window);
    _window->pictureShown();
}

}  // namespace prasket
