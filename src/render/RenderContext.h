// The GL context the render engine draws with, as the engine sees it: something it can make
// current on the calling thread and release again. The application implements it over its
// root Qt context; the tests implement it over a headless EGL context. The engine never
// creates or shares contexts itself, so it stays free of any window-system library.
#pragma once

namespace prasket {

class RenderContext {
public:
    virtual ~RenderContext() = default;
    // Makes the context current on the calling thread; false when that is not possible
    // (another thread holds it, or the surface is gone).
    virtual bool makeCurrent() = 0;
    // Releases the context from the calling thread.
    virtual void doneCurrent() = 0;
    // Shows the frame drawn into the default framebuffer, where there is one.
    virtual void swapBuffers() {}
    // Whether the frames drawn from now on reach the view. While the view is not shown (its
    // window is hidden or minimised) the context draws offscreen and swapBuffers() shows
    // nothing; the pictures inside the pipeline are drawn all the same.
    virtual void setViewShown(bool /*shown*/) {}
};

}  // namespace prasket
