#include "render/GLSLHapToRGBA.h"

#include "render/ColourConversionPass.h"
#include "render/ColourConversionShaders.h"

namespace prasket {

GLSLHapToRGBA::GLSLHapToRGBA()
{
    buildConversionProgram(_glslAttributes, kScaledYCoCgToRGBAFragmentShader, "hap_rgba", "cocgsy_src");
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
