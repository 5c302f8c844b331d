/*
 * Sets up a framebuffer around a rectangle texture, redirects drawing into it and back, and binds
 * or draws textures. Both begin calls save the current bindings in members and share reset, which
 * pushes the viewport state; endUpdate pops and rebinds, so every begin needs its endUpdate. A
 * texture made by newTexture receives drawing only once beginUpdateWithNewTexture has attached it.
 */
#include "kit/FBOKit.h"

#include "kit/BundleFrame.h"

namespace prasket::bundle {

// A size of 639.9 becomes 639; a negative or NaN size fails the comparison and becomes 0.
FBOKit::FBOKit(float width, float height, bool depthBuffer)
    : _width(width > 0 ? GLsizei(width) : 0), _height(height > 0 ? GLsizei(height) : 0)
{
    newTexture();
    // The kit is built while the host's context is current, so the host's bindings are read first
    // and put back at the end.
    GLint previousFramebuffer = 0;
    GLint previousRenderbuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer);
    if (depthBuffer) {
        glGenRenderbuffers(1, &_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, _width, _height);
    }
    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, _texture, 0);
    if (_depth) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
    _valid = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (_valid) {
        glClearColor(0, 0, 0, 1);
        glClear(_depth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previousRenderbuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
}

FBOKit::~FBOKit()
{
    // A name of 0 was never created. Only the current texture is deleted here; earlier ones
    // replaced through newTexture belong to whoever took them over.
    if (_depth) glDeleteRenderbuffers(1, &_depth);
    if (_framebuffer) glDeleteFramebuffers(1, &_framebuffer);
    if (_texture) glDeleteTextures(1, &_texture);
}

void FBOKit::newTexture()
{
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE_ARB, &previous);
    glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, _texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer reserves storage without filling it, so the pixels are undefined until
    // something clears or draws them.
    glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, _width, _height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, GLuint(previous));
}

void FBOKit::beginUpdate(int projectionMode, GLbitfield clearBits)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    if (_depth) {
        // Saved only with a depth buffer; endUpdate tests the same condition before restoring it.
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &_previousRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    }
    reset(projectionMode, clearBits);
}

void FBOKit::beginUpdateWithNewTexture(int projectionMode, GLbitfield clearBits)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    // newTexture changes only the stored name. Without this call the drawing would still land in
    // the previously attached texture.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB, _texture, 0);
    if (_depth) {
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &_previousRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    }
    reset(projectionMode, clearBits);
}

void FBOKit::reset(int projectionMode, GLbitfield clearBits) const
{
    // Matched by the pop in endUpdate. Only the viewport state is covered, so the clear colour set
    // below stays changed afterwards.
    glPushAttrib(GL_VIEWPORT_BIT);
    if (clearBits) {
        if (clearBits & GL_COLOR_BUFFER_BIT) glClearColor(0, 0, 0, 1);
        glClear(clearBits);
    }
    glViewport(0, 0, _width, _height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The near plane lies at distance 1 and the drawing plane at 3, so a third of the size at the
    // near plane spans the full size there: 600 pixels give a near edge of 200, and 200 * 3 = 600.
    constexpr float k = 1.0f / 3.0f;
    if (projectionMode == 0)
        glOrtho(0, _width, 0, _height, -10, 10);
    else if (projectionMode == 1)
        glFrustum(0, _width * k, 0, _height * k, 1.0, 10.0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Moves z = 0 to distance 3, where one unit covers one pixel of the surface.
    if (projectionMode == 1) glTranslatef(0, 0, -3);
}

void FBOKit::endUpdate()
{
    glPopAttrib();
    if (_depth) {
        glBindRenderbuffer(GL_RENDERBUFFER, GLuint(_previousRenderbuffer));
        _previousRenderbuffer = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(_previousFramebuffer));
    _previousFramebuffer = 0;
}

void FBOKit::bindTexture(GLint wrap) const
{
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, _texture);
    // newTexture starts with nearest filtering, so linear filtering is set at each bind. These
    // settings belong to the texture and outlast the binding.
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, wrap);
}

void FBOKit::bind() const
{
    bindTexture(GL_CLAMP);
}

void FBOKit::bindClampToEdge() const
{
    bindTexture(GL_CLAMP_TO_EDGE);
}

void FBOKit::unbind() const
{
    glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

void FBOKit::renderTextureRect(const KitRect& textureRect, double alpha) const
{
    renderTextureRect(textureRect, {0, 0, float(_width), float(_height)}, alpha);
}

void FBOKit::renderTextureRect(const KitRect& t, const KitRect& v, double alpha) const
{
    // With blending on, the result is the source times alpha and the old pixels are dropped: 0.8
    // at alpha 0.25 writes 0.2 over any background.
    glBlendFunc(GL_CONSTANT_ALPHA, GL_ZERO);
    glBlendColor(1, 1, 1, float(alpha));
    glQuad(t.x, t.y, t.width, t.height, v.x, v.y, v.width, v.height);
}

}  // namespace prasket::bundle
