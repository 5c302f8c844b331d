// Fixed-layout records that the GL kits keep in their memory blocks (see MemObject): projection,
// viewport, texture, image buffer, quad, framebuffer and renderbuffer. A kit's record is used by
// the thread that has the kit's context current; the records have no lock.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace prasket {

struct OpenGLOrthoProjAttributes {
    GLdouble left;
    GLdouble right;
    GLdouble bottom;
    GLdouble top;
    GLdouble zNear;
    GLdouble zFar;
};

struct OpenGLViewportAttributes {
    GLint x;
    GLint y;
    GLint width;
    GLint height;
};

struct OpenGLImageBuffer {
    void* data;
    GLuint height;
    GLuint width;
    GLuint rowBytes;
};

struct OpenGLTextureAttributes {
    GLuint name;
    GLuint samplesPerPixel;
    GLuint size;
    GLint level;
    GLint border;
    GLint xoffset;
    GLint yoffset;
    GLenum target;
    GLenum hint;  // storage hint of the texture's origin platform; recorded, not applied
    GLenum format;
    GLenum internalFormat;
    GLenum type;
    OpenGLImageBuffer buffer;
};

struct OpenGLQuadAttributes {
    GLuint name;  // display list
    GLfloat width;
    GLfloat height;
};

struct OpenGLFramebufferAttributes {
    GLuint name;
    GLenum target;
    GLenum attachment;
    uint8_t isValid;
    GLint previousName;  // binding found by the begin of an update; 0 outside one
};

struct OpenGLRenderbufferAttributes {
    GLuint name;
    GLenum internalFormat;
    GLenum target;
    GLenum attachment;
    GLint previousName;  // binding found by the begin of an update; 0 outside one
};

}  // namespace prasket
