#include "render/GLSLUnit.h"

#include "render/AlertPanelKit.h"
#include "render/ConsoleLog.h"
#include "render/GLSLResources.h"
#include "render/OpenGLInfo.h"

namespace prasket {

namespace {
const char* const kShaderKitTitle = "OpenGL Shader Kit";
}

GLSLKit::GLSLKit(const std::string& name)
    : memObject(std::make_unique<MemObject>(kMemoryTypeHeap, uint32_t(sizeof(GLSLAttributes))))
{
    if (!GetOpenGLInfo()->shadersUnavailable) getShadersFromBinaryResource(name);
}

GLSLKit::~GLSLKit()
{
    if (shaderAttributes && shaderAttributes->programObject) DeleteProgramObject(*shaderAttributes);
}

bool GLSLKit::getShadersFromBinaryResource(const std::string& name)
{
    shaderAttributes = static_cast<GLSLAttributes*>(memObject->pointer());
    if (!shaderAttributes) {
        DisplayAlert(kShaderKitTitle, "Failure Allocating Memory For Shader Attributes");
        return false;
    }
    const GLSLResources& resources = GLSLResources::sharedGLSLResources();
    const std::string* vertex = resources.getVertexShader(name);
    const std::string* fragment = resources.getFragmentShader(name);
    shaderAttributes->vertexShaderSource = vertex ? vertex->c_str() : nullptr;
    shaderAttributes->fragmentShaderSource = fragment ? fragment->c_str() : nullptr;
    return getProgramObject(name);
}

bool GLSLKit::getProgramObject(const std::string& name)
{
    if (!GetProgramObject(*shaderAttributes)) {
        DisplayAlert(kShaderKitTitle,
                     "WARNING: Failed to compile+link GLSL \"" + name + "\" fragment and/or vertex shader(s)!");
        ConsoleLog(
            ">> [OpenGL Shader Kit] WARNING: Failed to compile+link GLSL \"%s\" fragment and/or vertex "
            "shader(s)!",
            name.c_str());
        return false;
    }
    if (!ValidateProgramObject(*shaderAttributes)) {
        DisplayAlert(kShaderKitTitle, ">> WARNING: Failed to validate the program object!");
        ConsoleLog(">> [OpenGL Shader Kit] WARNING: Failed to validate the program object!");
        return false;
    }
    return true;
}

void GLSLKit::enable() const
{
    glUseProgram(programObject());
}

void GLSLKit::disable() const
{
    glUseProgram(0);
}

GLint GLSLKit::uniformLocation(const char* name) const
{
    if (!shaderAttributes || !shaderAttributes->programObject) return -1;
    return GetUniformLocation(*shaderAttributes, name);
}

GLSLUnit::GLSLUnit(const std::string& name, const PluginSize* size, const SamplerDictionary& samplers)
    : GLSLUniformUnit<GLSLKit>(name)
{
    enable();
    initUniformLocForIntValue(samplers);
    disable();
    const Size quadSize{size ? size->width : 0.0, size ? size->height : 0.0};
    quad = std::make_shared<OpenGLQuad>(quadSize, quadSize, false);
}

void GLSLUnit::updateUniformsWithEffectValues(const float*, const PluginRect*) {}

void GLSLUnit::renderEffectInto(const PluginRect* rect, const float* effectValues, TextureInfo* textureInfo, uint32_t)
{
    if (!textureInfo || textureInfo->name == 0) return;
    updateUniformsWithEffectValues(effectValues, rect);
    glDepthMask(GL_FALSE);
    if (clampToBorder())
        BindTextureInfoBorder(textureInfo);
    else
        BindTextureInfo(textureInfo);
    enable();
    quad->draw();
    disable();
    UnbindTextureInfo(textureInfo);
    glDepthMask(GL_TRUE);
}

void GLSLUnit::setQuad(std::shared_ptr<OpenGLQuad> newQuad)
{
    if (newQuad && newQuad != quad) quad = std::move(newQuad);
}

}  // namespace prasket
