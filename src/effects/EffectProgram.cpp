/*
 * Builds a program from the shared pass-through vertex text and the owner's fragment text, and
 * holds it until the owner goes. The program object stays 0 when shaders are unavailable or the
 * build fails; the destructor, uniform and use all test for that 0, so an owner may call them
 * without asking valid first.
 */
#include "effects/EffectProgram.h"

#include "kit/ConsoleLog.h"
#include "render/OpenGLInfo.h"
#include "render/TextureInfo.h"

namespace prasket {

const char* const kPassThroughVertexSource = R"(
void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

void drawTexturedRect(const PluginRect& a, const PluginRect& v)
{
    RenderTexturedQuad(a, v);
}

EffectProgram::EffectProgram(const std::string& name, const char* fragmentSource,
                             std::initializer_list<const char*> samplers)
{
    if (GetOpenGLInfo()->shadersUnavailable) return;
    attributes.vertexShaderSource = kPassThroughVertexSource;
    attributes.fragmentShaderSource = fragmentSource;
    if (!GetProgramObject(attributes)) {
        ConsoleLog("WARNING: Failed to compile+link GLSL \"%s\" fragment and/or vertex shader(s)!", name.c_str());
        attributes.programObject = 0;
        return;
    }
    // glUniform1i writes to the current program, so this one must be current while its samplers
    // get their units; the release afterwards returns drawing to the fixed pipeline.
    glUseProgram(attributes.programObject);
    GLint unit = 0;
    for (const char* sampler : samplers)
        glUniform1i(glGetUniformLocation(attributes.programObject, sampler), unit++);
    glUseProgram(0);
    attributes.vertexShaderSource = attributes.fragmentShaderSource = nullptr;
}

EffectProgram::~EffectProgram()
{
    if (attributes.programObject) DeleteProgramObject(attributes);
}

GLint EffectProgram::uniform(const char* name) const
{
    // Looked up quietly: a pass may set a uniform that its program does not read.
    return attributes.programObject ? glGetUniformLocation(attributes.programObject, name) : -1;
}

void EffectProgram::use() const
{
    if (attributes.programObject) glUseProgram(attributes.programObject);
}

}  // namespace prasket
