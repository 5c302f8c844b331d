// The framebuffer that a colour-conversion pass draws the converted picture into: one
// rectangle colour texture (RGBA8) of the picture's size behind a framebuffer object. It offers
// the few framebuffer-kit operations that the passes and the texture-range kit use, under the
// same names, so that it can give way to the framebuffer kit without changing its callers.
// Made, used and destroyed on the thread that has a context of the share group current.
#pragma once

#include <epoxy/gl.h>

#include "render/RenderGeometry.h"

namespace prasket {

class ConversionFramebuffer {
public:
    // Whole pixels of the size; the texture starts opaque black.
    explicit ConversionFramebuffer(const RenderSize& size);
    ~ConversionFramebuffer();
    ConversionFramebuffer(const ConversionFramebuffer&) = delete;
    ConversionFramebuffer& operator=(const ConversionFramebuffer&) = delete;

    // Binds the colour texture with linear filtering and the driver's edge wrap mode.
    void bind() const;
    void unbind() const;
    GLenum textureTarget() const { return GL_TEXTURE_RECTANGLE; }
    GLuint textureName() const { return texture; }
    RenderSize quadSize() const { return {float(width), float(height)}; }

    // Binds the framebuffer (remembering the one bound before) and sets the viewport and an
    // orthographic projection of its pixel size; texture and modelview matrices identity,
    // current colour white. Nothing is cleared.
    void beginUpdate();
    // Binds the framebuffer that was bound at beginUpdate. Viewport and matrices stay as they are.
    void endUpdate();
    // Replaces the whole framebuffer with the bound texture (extent = the framebuffer's size),
    // whatever the blend state.
    void renderTexture() const;

private:
    int width, height;
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLint previousFramebuffer = 0;
};

}  // namespace prasket
