// Building, validating, enabling and deleting GLSL programs, and setting their uniforms. The
// shader kits of the units, the colour-conversion passes and many effects use these, and so does
// every plug-in bundle (through GLSLProgram in BundleFrame.h): it lives in the bundles' kit, which
// the render engine links, so it depends only on GL (epoxy) and the console log. Each bundle
// links its own hidden copy.
//
// Every function acts on the GL context current on the calling thread and keeps no state of its
// own, except the set of uniform names already reported missing (see GetUniformLocation).
// Failures are written to the system console and answered as 0 or false; the caller decides.
#pragma once

#include <epoxy/gl.h>

#include <optional>
#include <string>

namespace prasket {

// One program's sources and handle. The owner provides the storage; the source texts belong to
// the caller and need to stay valid only until the program is built.
struct GLSLAttributes {
    const char* fragmentShaderSource;  // null when there is none
    const char* vertexShaderSource;    // null when there is none
    GLuint programObject;              // 0 when none
};

// Logs a warning for an extension that was not found.
void CheckForAndLogExtensionAvailable(bool found, const char* extensionName);
// True when the name is a whole word of the space-separated extension string.
bool CheckForExtension(const char* extensionName, const char* extensionString);
// True when any of the four GLSL shader extensions is missing from the current context; with
// log set, each missing one is logged.
bool UsesSoftwareRendering(bool log);

void EnableShader(const GLSLAttributes& attributes);
void DisableShader();

// Compiles one shader; writes the compile status and answers the shader (also when the compile
// failed; 0 and status 0 for a null source).
GLuint CompileShader(GLenum kind, const char* const* source, GLint* status);
bool LinkProgram(GLuint program);
// Links the shaders that are not 0 into a new program; 0 when none or when the link fails.
GLuint NewProgramObject(GLuint vertexShader, GLuint fragmentShader);
// Compiles the record's vertex source for GL_VERTEX_SHADER, its fragment source for any other kind.
GLuint GetShader(GLenum kind, const GLSLAttributes& attributes);
// Builds the record's program into programObject; a record with one source gives a one-stage program.
bool GetProgramObject(GLSLAttributes& attributes);
bool ValidateProgramObject(const GLSLAttributes& attributes);
// Builds and validates; name is for the console lines only.
bool GetAndValidateProgramObject(GLSLAttributes& attributes, const std::string& name);
// Deletes programObject; the field keeps its old value.
void DeleteProgramObject(const GLSLAttributes& attributes);

// The text of "<bundlePath>/Contents/Resources/<name>.<type>"; nothing when the bundle path is
// empty, the file is missing or the text is not pure ASCII.
std::optional<std::string> GetShaderSourceFromResource(const std::string& bundlePath, const std::string& name,
                                                       const std::string& type);
// Builds the record's program from the bundle's "<name>.fs" and "<name>.vs" resources. The source
// pointers are cleared again afterwards, as the texts do not outlive the call.
bool GetShaderFromBundle(GLSLAttributes& attributes, const std::string& name, const std::string& bundlePath);

// The uniform's location in programObject, or -1. A name the program lacks is logged the first
// time only, since callers look uniforms up again in every frame.
GLint GetUniformLocation(const GLSLAttributes& attributes, const char* name);

void Uniform1i(GLint location, GLint value);
void Uniform1f(GLint location, GLfloat value);
void Uniform2i(GLint location, const GLint* values);
void Uniform3i(GLint location, const GLint* values);
void Uniform4i(GLint location, const GLint* values);
void Uniform2f(GLint location, const GLfloat* values);
void Uniform3f(GLint location, const GLfloat* values);
void Uniform4f(GLint location, const GLfloat* values);
void Uniform1iv(GLint location, GLsizei count, const GLint* values);
void Uniform2iv(GLint location, GLsizei count, const GLint* values);
void Uniform3iv(GLint location, GLsizei count, const GLint* values);
void Uniform4iv(GLint location, GLsizei count, const GLint* values);
void Uniform1fv(GLint location, GLsizei count, const GLfloat* values);
void Uniform2fv(GLint location, GLsizei count, const GLfloat* values);
void Uniform3fv(GLint location, GLsizei count, const GLfloat* values);
void Uniform4fv(GLint location, GLsizei count, const GLfloat* values);
void UniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values);
void UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values);
void UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values);

}  // namespace prasket
