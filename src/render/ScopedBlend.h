// Blending switched on with a blend function for one scope; the switch and the function are put
// back as found when it ends. For passes that blend inside a stage that may or may not have
// blending on. The caller's thread has the GL context current.
#pragma once

#include <epoxy/gl.h>

namespace prasket {

class ScopedBlend {
public:
    ScopedBlend(GLenum source, GLenum destination)
    {
        glGetBooleanv(GL_BLEND, &wasOn);
        glGetIntegerv(GL_BLEND_SRC_RGB, &savedSource);
        glGetIntegerv(GL_BLEND_DST_RGB, &savedDestination);
        if (!wasOn) glEnable(GL_BLEND);
        glBlendFunc(source, destination);
    }
    ~ScopedBlend()
    {
        glBlendFunc(GLenum(savedSource), GLenum(savedDestination));
        if (!wasOn) glDisable(GL_BLEND);
    }
    ScopedBlend(const ScopedBlend&) = delete;
    ScopedBlend& operator=(const ScopedBlend&) = delete;

private:
    GLboolean wasOn = GL_FALSE;
    GLint savedSource = GL_ONE, savedDestination = GL_ZERO;
};

}  // namespace prasket
