// FBOKit: a bundle's off-screen drawing surface: one rectangle colour texture of a fixed size
// on one framebuffer, optionally with a 24-bit depth renderbuffer, cleared to opaque black when
// it is built. Updates bind the framebuffer with the view set to the surface's pixels and
// restore the previous framebuffer and viewport when they end (the matrices are the caller's
// to push and pop). Updates of one kit cannot be nested.
#pragma once

#include <epoxy/gl.h>

namespace prasket::bundle {

struct KitRect {
    float x = 0, y = 0, width = 0, height = 0;
};

class FBOKit {
public:
    // Fractions of the size are dropped.
    FBOKit(float width, float height, bool depthBuffer = false);
    ~FBOKit();
    FBOKit(const FBOKit&) = delete;
    FBOKit& operator=(const FBOKit&) = delete;

    float quadWidth() const { return float(_width); }
    float quadHeight() const { return float(_height); }
    bool hasDepthBuffer() const { return _depth != 0; }
    bool isValid() const { return _valid; }
    GLenum textureTarget() const { return GL_TEXTURE_RECTANGLE_ARB; }
    GLuint textureName() const { return _texture; }

    // Makes a fresh colour texture without deleting the current one (its owner keeps it); it is
    // attached by the next beginUpdateWithNewTexture.
    void newTexture();
    // Projection mode 0 orthographic over the pixels, 1 a perspective frustum seen from the
    // lower-left corner, other values identity; clearBits 0 keeps the content.
    void beginUpdate(int projectionMode, GLbitfield clearBits);
    void beginUpdateWithNewTexture(int projectionMode, GLbitfield clearBits);
    void endUpdate();

    void bind() const;
    void bindClampToEdge() const;
    void unbind() const;

    // Draw the texture the caller has bound, with blend function (constant alpha, zero) and
    // blend colour (1, 1, 1, alpha) left set; blending itself stays as the caller has it.
    void renderTextureRect(const KitRect& textureRect, double alpha) const;
    void renderTextureRect(const KitRect& textureRect, const KitRect& vertexRect, double alpha) const;

private:
    void reset(int projectionMode, GLbitfield clearBits) const;
    void bindTexture(GLint wrap) const;

    GLsizei _width;
    GLsizei _height;
    GLuint _texture = 0;
    GLuint _framebuffer = 0;
    GLuint _depth = 0;
    bool _valid = false;
    GLint _previousFramebuffer = 0;
    GLint _previousRenderbuffer = 0;
};

}  // namespace prasket::bundle
