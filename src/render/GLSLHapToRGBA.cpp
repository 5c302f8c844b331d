/*
 * Picks the shader variant for the texture target once, at construction, and runs each later
 * conversion through the program built from it.
 */
#include "render/GLSLHapToRGBA.h"

#include "render/ColourConversionPass.h"
#include "render/ColourConversionShaders.h"

namespace prasket {

GLSLHapToRGBA::GLSLHapToRGBA(GLenum textureTarget)
{
    // Rectangle samplers take pixel coordinates and 2D samplers normalised ones, so the source
    // must match the target; a target other than GL_TEXTURE_RECTANGLE gets the 2D variant.
    const bool rectangle = textureTarget == GL_TEXTURE_RECTANGLE;
    buildConversionProgram(_glslAttributes,
                           rectangle ? kScaledYCoCgToRGBAFragmentShader : kScaledYCoCgToRGBAFragmentShader2D,
                           rectangle ? "hap_rgba" : "hap_rgba_2d", "cocgsy_src");
}

GLSLHapToRGBA::~GLSLHapToRGBA()
{
    if (_glslAttributes.programObject != 0) DeleteProgramObject(_glslAttributes);
}

void GLSLHapToRGBA::convert(OpenGLTextureRangeKit* textureRange, OpenGLFBOKit* fbo)
{
    if (textureRange && fbo) drawThroughProgram(_glslAttributes, *textureRange, *fbo);
}

}  // namespace prasket
