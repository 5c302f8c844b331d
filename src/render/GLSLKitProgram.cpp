/*
 * Supplies the steps around a kit's own program build: loadSources fills in the record's source
 * pointers, the kit then builds the program, and checkProgram judges the result before enable is
 * used for drawing. The record lives inside memObject's block, and shaderAttributes is only a view
 * of it.
 */
#include "render/GLSLKitProgram.h"

#include "render/AlertPanelKit.h"
#include "kit/ConsoleLog.h"
#include "render/GLSLResources.h"

namespace prasket {

GLSLKitProgram::GLSLKitProgram()
    : memObject(std::make_unique<MemObject>(kMemoryTypeHeap, uint32_t(sizeof(GLSLAttributes))))
{
}

GLSLKitProgram::~GLSLKitProgram()
{
    // The block is freed after this body has run, when memObject is destroyed, so the record can
    // still be read here.
    if (shaderAttributes && shaderAttributes->programObject) DeleteProgramObject(*shaderAttributes);
}

bool GLSLKitProgram::loadSources(const std::string& name)
{
    shaderAttributes = static_cast<GLSLAttributes*>(memObject->pointer());
    if (!shaderAttributes) {
        DisplayAlert(kShaderKitTitle, "Failure Allocating Memory For Shader Attributes");
        return false;
    }
    const GLSLResources& resources = GLSLResources::sharedGLSLResources();
    const std::string* vertex = resources.getVertexShader(name);
    const std::string* fragment = resources.getFragmentShader(name);
    // The record borrows these characters from the shared resources and must not free them; they
    // stay valid while the shared map is unchanged.
    shaderAttributes->vertexShaderSource = vertex ? vertex->c_str() : nullptr;
    shaderAttributes->fragmentShaderSource = fragment ? fragment->c_str() : nullptr;
    return true;
}

bool GLSLKitProgram::checkProgram(const std::string& name) const
{
    if (programObject() == 0) {
        DisplayAlert(kShaderKitTitle,
                     "WARNING: Failed to compile+link GLSL \"" + name + "\" fragment and/or vertex shader(s)!");
        ConsoleLog(
            ">> [OpenGL Shader Kit] WARNING: Failed to compile+link GLSL \"%s\" fragment and/or vertex "
            "shader(s)!",
            name.c_str());
        return false;
    }
    // A non-zero program implies a non-null record, since programObject() gives 0 without one, so
    // the dereference needs no check of its own.
    if (!ValidateProgramObject(*shaderAttributes)) {
        DisplayAlert(kShaderKitTitle, ">> WARNING: Failed to validate the program object!");
        ConsoleLog(">> [OpenGL Shader Kit] WARNING: Failed to validate the program object!");
        return false;
    }
    return true;
}

void GLSLKitProgram::enable() const
{
    glUseProgram(programObject());
}

void GLSLKitProgram::disable() const
{
    glUseProgram(0);
}

}  // namespace prasket
