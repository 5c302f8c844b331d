/*
 * Allocates an RGBA8 rectangle texture, attaches it to a framebuffer object, and offers the calls
 * for drawing into it and reading it back. The constructor saves the texture and framebuffer
 * bindings it changes and puts them back. An update runs from beginUpdate, which redirects drawing
 * and sets a pixel projection, through drawing such as renderTexture, to endUpdate, which returns
 * to the earlier framebuffer. There is one field for that earlier binding, so updates of one
 * object cannot be nested.
 */
#include "render/ConversionFramebuffer.h"

#include "render/OpenGLInfo.h"

namespace prasket {
namespace {

// Before start-up has filled the capability record its wrap mode is 0; edge clamping is
// what every driver the program runs on offers.
GLint edgeWrapMode()
{
    const GLint mode = GetOpenGLInfo()->edgeWrapMode;
    return mode != 0 ? mode : GL_CLAMP_TO_EDGE;
}

}  // namespace

ConversionFramebuffer::ConversionFramebuffer(const RenderSize& size)
    : width(static_cast<int>(size.width)), height(static_cast<int>(size.height))
{
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &previousTexture);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, edgeWrapMode());
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, edgeWrapMode());
    // The null pointer allocates storage without filling it, so the contents are undefined until
    // the clear below.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, previousTexture);

    GLint outer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outer);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture, 0);
    // Clearing an incomplete framebuffer is a GL error, so the clear runs for a complete one
    // alone. The clear colour is context state shared with other drawing, hence its saving and
    // restoring.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        GLfloat clearColour[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, outer);
}

ConversionFramebuffer::~ConversionFramebuffer()
{
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (texture != 0) glDeleteTextures(1, &texture);
}

void ConversionFramebuffer::bind() const
{
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, edgeWrapMode());
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, edgeWrapMode());
}

void ConversionFramebuffer::unbind() const
{
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

void ConversionFramebuffer::beginUpdate()
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit equals one pixel, so a quad from (0, 0) to (width, height) fills the target.
    glOrtho(0, width, 0, height, -10.0, 10.0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
}

void ConversionFramebuffer::endUpdate()
{
    glBindFramebuffer(GL_FRAMEBUFFER, previousFramebuffer);
    previousFramebuffer = 0;
}

void ConversionFramebuffer::renderTexture() const
{
    const GLboolean blending = glIsEnabled(GL_BLEND);
    if (blending) glDisable(GL_BLEND);
    // Rectangle textures are addressed in texels, so the same numbers serve as texture coordinates
    // and vertices: at 640 x 360 the far corner is (640, 360) in both.
    const float w = float(width), h = float(height);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, h);
    glVertex2f(0, h);
    glTexCoord2f(w, h);
    glVertex2f(w, h);
    glTexCoord2f(w, 0);
    glVertex2f(w, 0);
    glEnd();
    if (blending) glEnable(GL_BLEND);
}

}  // namespace prasket
