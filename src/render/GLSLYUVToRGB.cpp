#include "render/GLSLYUVToRGB.h"

#include "render/ColourConversionPass.h"
#include "render/ColourConversionShaders.h"

namespace prasket {

GLSLYUVToRGB::GLSLYUVToRGB(bool reversed)
{
    buildConversionProgram(_glslAttributes, reversed ? kYUYVToRGBFragmentShader : kUYVYToRGBFragmentShader, "2yuv_rgb",
                           "tex");
}

GLSLYUVToRGB::~GLSLYUVToRGB()
{
    if (_glslAttributes.programObject != 0) DeleteProgramObject(_glslAttributes);
}

void GLSLYUVToRGB::convert(OpenGLTextureRangeKit* textureRange, OpenGLFBOKit* rgbFBO)
{
    if (textureRange && rgbFBO) drawThroughProgram(_glslAttributes, *textureRange, *rgbFBO, true);
}

}  // namespace prasket
