/*
 * Converts YUV textures to RGB by drawing them through a fragment shader into a framebuffer. The
 * constructor picks the shader for the pixel layout, and both convert methods then draw with that
 * one program; the planar one also binds two chroma textures around the draw.
 */
#include "render/GLSLYUVToRGB.h"

#include "render/ColourConversionPass.h"
#include "render/ColourConversionShaders.h"

namespace prasket {

GLSLYUVToRGB::GLSLYUVToRGB(bool reversed)
{
    buildConversionProgram(_glslAttributes, reversed ? kYUYVToRGBFragmentShader : kUYVYToRGBFragmentShader, "2yuv_rgb",
                           "tex");
}

GLSLYUVToRGB::GLSLYUVToRGB(Planar)
{
    buildConversionProgram(_glslAttributes, kYUV420PToRGBFragmentShader, "420p_rgb", "tex");
    // A failed build leaves program 0, which has no uniforms to set.
    if (_glslAttributes.programObject == 0) return;
    // Uniform values stay with the program object, so the sampler units are set once here, while
    // the program is in use.
    EnableShader(_glslAttributes);
    Uniform1i(GetUniformLocation(_glslAttributes, "texU"), 1);
    Uniform1i(GetUniformLocation(_glslAttributes, "texV"), 2);
    DisableShader();
}

GLSLYUVToRGB::~GLSLYUVToRGB()
{
    if (_glslAttributes.programObject != 0) DeleteProgramObject(_glslAttributes);
}

void GLSLYUVToRGB::convert(OpenGLTextureRangeKit* textureRange, OpenGLFBOKit* rgbFBO)
{
    if (textureRange && rgbFBO) drawThroughProgram(_glslAttributes, *textureRange, *rgbFBO, true);
}

void GLSLYUVToRGB::convert(OpenGLTextureRangeKit* textureRange, OpenGLFBOKit* rgbFBO, GLuint chromaU, GLuint chromaV)
{
    if (!textureRange || !rgbFBO) return;
    const GLuint chroma[2] = {chromaU, chromaV};
    for (int plane = 0; plane < 2; ++plane) {
        glActiveTexture(GL_TEXTURE1 + plane);
        glBindTexture(GL_TEXTURE_RECTANGLE, chroma[plane]);
    }
    // Texture calls act on the active unit, so unit 0 is selected again before the draw and after
    // the unbinding.
    glActiveTexture(GL_TEXTURE0);
    drawThroughProgram(_glslAttributes, *textureRange, *rgbFBO, true);
    for (int plane = 0; plane < 2; ++plane) {
        glActiveTexture(GL_TEXTURE1 + plane);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace prasket
