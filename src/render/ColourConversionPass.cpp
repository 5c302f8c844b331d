#include "render/ColourConversionPass.h"

#include "render/ColourConversionShaders.h"
#include "render/ConversionFramebuffer.h"
#include "render/OpenGLTextureRangeKit.h"

namespace prasket {

void buildConversionProgram(GLSLAttributes& attributes, const char* fragmentSource, const std::string& name,
                            const char* samplerName)
{
    attributes.fragmentShaderSource = fragmentSource;
    attributes.vertexShaderSource = kPassThroughVertexShader;
    if (GetAndValidateProgramObject(attributes, name)) {
        EnableShader(attributes);
        Uniform1i(GetUniformLocation(attributes, samplerName), 0);
        DisableShader();
    }
}

void drawThroughProgram(const GLSLAttributes& attributes, OpenGLTextureRangeKit& textureRange,
                        ConversionFramebuffer& target)
{
    target.beginUpdate();
    textureRange.bindTRK();
    EnableShader(attributes);
    target.renderTexture();
    DisableShader();
    textureRange.unbindTRK();
    target.endUpdate();
}

}  // namespace prasket
