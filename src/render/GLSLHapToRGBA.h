// The GPU pass that turns a scaled-YCoCg texture (chroma in red and green, the chroma scale in
// blue, luma in alpha) into an RGBA picture in a framebuffer. Its program reads rectangle
// textures, or 2D textures (normalised coordinates) for the compressed pictures that rectangle
// textures cannot hold. Built, run and destroyed on the thread that has the texture's context
// current.
#pragma once

#include "kit/GLSLUtils.h"

namespace prasket {

class OpenGLFBOKit;
class OpenGLTextureRangeKit;

class GLSLHapToRGBA {
public:
    // A program that fails to build is reported on the console; the pass then draws without one.
    explicit GLSLHapToRGBA(GLenum textureTarget = GL_TEXTURE_RECTANGLE);
    ~GLSLHapToRGBA();
    GLSLHapToRGBA(const GLSLHapToRGBA&) = delete;
    GLSLHapToRGBA& operator=(const GLSLHapToRGBA&) = delete;

    // As GLSLYUVToRGB::convert, with this pass's program (rectangle-texture passes).
    void convert(OpenGLTextureRangeKit* textureRange, OpenGLFBOKit* fbo);

    GLuint programObject() const { return _glslAttributes.programObject; }

private:
    GLSLAttributes _glslAttributes = {};
};

}  // namespace prasket
