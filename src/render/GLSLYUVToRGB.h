// The GPU pass that turns a packed 4:2:2 YUV texture (two pixels per RGBA texel), or the three
// planes of a 4:2:0 picture, into an RGB picture in a framebuffer of the frame's full size. The texture-range kit makes
// one for each YUV kit and runs it after every upload. Built, run and destroyed on the thread that has the kit's
// context current.
#pragma once

#include "kit/GLSLUtils.h"

namespace prasket {

class OpenGLFBOKit;
class OpenGLTextureRangeKit;

class GLSLYUVToRGB {
public:
    // reversed: texels in Y0, U, Y1, V order ('yuvs'); otherwise U, Y0, V, Y1 ('2vuy').
    // A program that fails to build is reported on the console; the pass then draws without one.
    explicit GLSLYUVToRGB(bool reversed);
    // Planar 4:2:0: luma in the kit's own texture, chroma in the two textures given to convert.
    struct Planar {};
    explicit GLSLYUVToRGB(Planar);
    ~GLSLYUVToRGB();
    GLSLYUVToRGB(const GLSLYUVToRGB&) = delete;
    GLSLYUVToRGB& operator=(const GLSLYUVToRGB&) = delete;

    // Draws the kit's own texture (first row the picture's top) through the program into the
    // framebuffer (first row the picture's bottom), replacing its contents. Leaves the framebuffer binding as it was;
    // viewport and matrices are the framebuffer's afterwards (the caller saves them). Nothing happens when either is
    // null.
    void convert(OpenGLTextureRangeKit* textureRange, OpenGLFBOKit* rgbFBO);
    // The planar pass: chroma textures U and V on texture units 1 and 2 for the draw.
    void convert(OpenGLTextureRangeKit* textureRange, OpenGLFBOKit* rgbFBO, GLuint chromaU, GLuint chromaV);

    GLuint programObject() const { return _glslAttributes.programObject; }

private:
    GLSLAttributes _glslAttributes = {};
};

}  // namespace prasket
