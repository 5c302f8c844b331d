#include "render/ColourConversionPass.h"

#include "render/ColourConversionShaders.h"
#include "render/OpenGLFBOKit.h"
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

void drawThroughProgram(const GLSLAttributes& attributes, OpenGLTextureRangeKit& textureRange, OpenGLFBOKit& target,
                        bool flipRows)
{
    // Orthographic projection of the framebuffer's size, nothing cleared; the picture is
    // stretched over the whole framebuffer and replaces it.
    target.beginUpdate(0, 0);
    if (flipRows) {
        // Mirrored geometry over the same pixels: each row samples the centre of its mirror
        // row, so the flip costs no filtering.
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(0.0f, float(target.quadSize().height), 0.0f);
        glScalef(1.0f, -1.0f, 1.0f);
    }
    textureRange.bindTRK();
    EnableShader(attributes);
    target.renderTexture(target.quadSize(), 1.0f, 1.0f, 3, 1.0f, 1.0f);
    DisableShader();
    textureRange.unbindTRK();
    target.endUpdate();
}

}  // namespace prasket
