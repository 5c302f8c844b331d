// Base of the renderer's view: holds the GL context it draws with, that context's pixel
// format and the view's bounds, establishes the program's default GL state and sets up the
// viewport and projection of a frame. Used on the thread that has the context current (the
// display-link thread, or the main thread while it holds the display lock); no lock inside.
#pragma once

#include <cstdint>
#include <memory>

#include "render/MemObject.h"
#include "render/RenderContext.h"
#include "render/Geometry.h"

namespace prasket {

// The pixel format a context was made with. Opaque to the render engine: the application
// defines it over its window system's format and hands it through to what makes contexts.
class RenderPixelFormat;

// The view record. Nothing in the renderer reads it yet; it is kept with its full layout so
// that a view can turn the picture by angle and pitch.
struct OpenGLViewAttributes {
    float offset;           // 0.0 after preparation
    float scale;            // 1.0
    float angle;            // rotation about the y axis, degrees
    float pitch;            // rotation about the x axis, degrees
    double lastUpdateTime;  // seconds; -1.0 = none yet
    uint8_t stopAngle;      // stop the automatic rotation
    uint8_t stopPitch;
    float pointX;  // a point, (0, 0)
    float pointY;
};

class OpenGLViewBase {
public:
    OpenGLViewBase();  // bounds 0, 0, 320, 240
    virtual ~OpenGLViewBase();
    OpenGLViewBase(const OpenGLViewBase&) = delete;
    OpenGLViewBase& operator=(const OpenGLViewBase&) = delete;

    void setBounds(const Rect& bounds) { _bounds = bounds; }
    const Rect& bounds() const { return _bounds; }
    void setOpenGLContext(std::shared_ptr<RenderContext> context) { _glContext = std::move(context); }
    const std::shared_ptr<RenderContext>& openGLContext() const { return _glContext; }
    void setOpenGLPixelFormat(std::shared_ptr<RenderPixelFormat> format) { _glPixelFormat = std::move(format); }
    const std::shared_ptr<RenderPixelFormat>& openGLPixelFormat() const { return _glPixelFormat; }

    // Hooks for subclasses; nothing here.
    virtual void prepareOpenGLMTEngine() {}
    virtual void prepareOpenGLSwapInterval() {}
    // The program's default GL state: prepareOpenGLDefaultStates, a white current colour and a
    // black clear colour.
    void prepareOpenGLStates();
    // The default GL state without the current colour and the clear colour (see the .cpp for the
    // list), for drawing that keeps its own: the previews clear to grey and leave the colour be.
    static void prepareOpenGLDefaultStates();
    void prepareOpenGLView();
    // Called at the start of every frame: a fresh view record, then prepareOpenGLView, so that
    // no state that these steps set carries from one frame into the next.
    void prepareOpenGL();

    // Projection -1..1 in x and y, near 1, far 10; leaves the matrix mode at the modelview.
    // The arguments are not used.
    void setupPrespectiveMatrix(float boundsWidth, float boundsHeight, float scaleFactor);
    // Projection as above and the viewport over the bounds, truncated to whole pixels.
    void setupViewport(float scaleFactor);
    // setupViewport, then clears colour, depth and stencil and sets the texture and modelview
    // matrices, the modelview moved 3 units into the screen.
    void setupView(float scaleFactor);

protected:
    OpenGLViewAttributes* glView = nullptr;

private:
    std::unique_ptr<MemObject> glViewMemObj;
    std::shared_ptr<RenderContext> _glContext;
    std::shared_ptr<RenderPixelFormat> _glPixelFormat;
    Rect _bounds = {0.0f, 0.0f, 320.0f, 240.0f};
};

}  // namespace prasket
