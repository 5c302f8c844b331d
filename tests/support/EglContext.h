// A headless desktop-GL context for tests: EGL on Mesa's surfaceless platform (llvmpipe),
// compatibility profile, so that immediate mode, display lists, rectangle textures and
// GLSL 1.10 work as in the program. No X server is needed. Drawing goes to framebuffer
// objects; there is no default framebuffer.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

#include "render/RenderContext.h"

namespace prasket::test {

class EglContext : public RenderContext {
public:
    EglContext();
    ~EglContext() override;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // True when the context was created; error() says why not.
    bool valid() const { return context_ != EGL_NO_CONTEXT; }
    const std::string& error() const { return error_; }

    bool makeCurrent() override;
    void doneCurrent() override;

    // A second context sharing this one's objects (textures, programs).
    EGLContext nativeContext() const { return context_; }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    std::string error_;
};

}  // namespace prasket::test
