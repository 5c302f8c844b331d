/*
 * Builds a desktop GL context with no window or surface behind it. The constructor works through
 * display, API, config and context in that order, and the first step to fail leaves its reason in
 * error_ and context_ unset, so makeCurrent() then returns false. On success the context is
 * already current on the constructing thread.
 */
#include "support/EglContext.h"

namespace prasket::test {

EglContext::EglContext()
{
    // Asking with EGL_NO_DISPLAY queries the client extensions, which can be read before a display
    // exists.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        error_ = "EGL_MESA_platform_surfaceless is not available";
        return;
    }
    display_ = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) {
        error_ = "cannot initialise the surfaceless EGL display";
        // Resetting this makes the destructor and doneCurrent() skip their EGL calls on a display
        // that was not initialised.
        display_ = EGL_NO_DISPLAY;
        return;
    }
    // Must come before eglCreateContext, which creates a context for the bound API; EGL's default
    // is OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "desktop OpenGL is not available through EGL";
        return;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       16,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds with zero matches, hence the count test; without a match the
    // context is created with no config.
    const bool haveConfig = eglChooseConfig(display_, configAttributes, &config, 1, &count) && count > 0;
    // GL 2.1 is what the program asks for; Mesa answers with its compatibility profile.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    context_ = eglCreateContext(display_, haveConfig ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) {
        error_ = "cannot create a GL 2.1 context";
        return;
    }
    makeCurrent();
}

EglContext::~EglContext()
{
    if (display_ == EGL_NO_DISPLAY) return;
    // A context still current is only marked for deletion by eglDestroyContext, so it is released
    // first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    // The display stays initialised: EGL displays are per process and other contexts may
    // still use it.
}

bool EglContext::makeCurrent()
{
    return valid() && eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

void EglContext::doneCurrent()
{
    if (display_ != EGL_NO_DISPLAY) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace prasket::test
