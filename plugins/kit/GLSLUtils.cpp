/*
 * Turns GLSL source texts into a linked and validated program and sets its uniforms. The
 * GLSLAttributes record carries the data: GetShaderFromBundle points it at the two resource texts,
 * GetProgramObject compiles and links them into programObject, and ValidateProgramObject checks
 * the result. The uniform setters act on the program in use and take no record, so EnableShader
 * has to come before them. A shader, a program and its uniform locations belong to the GL context,
 * which must be current in every step.
 */
#include "kit/GLSLUtils.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/ConsoleLog.h"

namespace prasket {

namespace {

const char* const kShaderExtensions[] = {
    "GL_ARB_shader_objects",
    "GL_ARB_shading_language_100",
    "GL_ARB_vertex_shader",
    "GL_ARB_fragment_shader",
};

// Fetches an info log through the given getter and logs it with the format; a log that is
// empty or cannot be had for lack of memory is skipped.
template <typename LengthGetter, typename LogGetter>
void logInfoLog(GLuint object, LengthGetter getLength, LogGetter getLog, const char* format)
{
    // The length GL reports includes the terminating null, so a log of 10 characters gives 11 and
    // the buffer needs no extra byte. The start value 0 covers a query that fails and writes
    // nothing.
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return;
    char* log = static_cast<char*>(std::malloc(static_cast<size_t>(length)));
    if (log == nullptr) return;
    GLsizei written = 0;
    getLog(object, length, &written, log);
    // The written count leaves out the terminator, so a log that consists of the terminator alone
    // prints nothing.
    if (written > 0) ConsoleLog(format, log);
    std::free(log);
}

// Refuses a zero byte as well as anything above 127: the texts go on as null-terminated strings,
// and a zero inside would cut them short.
bool isAscii(const std::string& text)
{
    // Read as unsigned char, because with a signed char the bytes 128 to 255 would be negative and
    // pass the test against 127.
    for (unsigned char c : text)
        if (c > 127 || c == 0) return false;
    return true;
}

}  // namespace

void CheckForAndLogExtensionAvailable(bool found, const char* extensionName)
{
    if (!found) ConsoleLog("WARNING: \"%s\" extension is not available!", extensionName);
}

bool CheckForExtension(const char* extensionName, const char* extensionString)
{
    if (extensionName == nullptr || extensionString == nullptr) return false;
    const size_t length = std::strlen(extensionName);
    // An empty name would match everywhere and advance the search by 0, which could loop forever;
    // a name with a space could match across two entries.
    if (length == 0 || std::strchr(extensionName, ' ') != nullptr) return false;
    // A hit inside a longer name does not end the search. With "GL_ARB_shadow" in
    // "GL_ARB_shadow_ambient GL_ARB_shadow", the first hit is followed by '_' and fails, and the
    // search goes on behind it to the second, which counts.
    for (const char* start = extensionString; (start = std::strstr(start, extensionName)) != nullptr; start += length) {
        // The test for the very start comes first, so that start[-1] is not read in front of the
        // string.
        const bool wordStart = start == extensionString || start[-1] == ' ';
        const bool wordEnd = start[length] == ' ' || start[length] == '\0';
        if (wordStart && wordEnd) return true;
    }
    return false;
}

bool UsesSoftwareRendering(bool log)
{
    // A core profile refuses this query and answers null; CheckForExtension then says false for
    // each name, and the result is true.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    bool missing = false;
    for (const char* extension : kShaderExtensions)
        if (!CheckForExtension(extension, extensions)) missing = true;
    if (missing && log)
        for (const char* extension : kShaderExtensions)
            CheckForAndLogExtensionAvailable(CheckForExtension(extension, extensions), extension);
    return missing;
}

void EnableShader(const GLSLAttributes& attributes)
{
    // A record whose programObject is 0 has the same effect here as DisableShader.
    glUseProgram(attributes.programObject);
}

void DisableShader()
{
    glUseProgram(0);
}

GLuint CompileShader(GLenum kind, const char* const* source, GLint* status)
{
    if (source == nullptr || *source == nullptr) {
        *status = 0;
        return 0;
    }
    // When no shader can be created the name is 0, the status query below fails and *status keeps
    // the caller's value, so callers should start it at 0 as GetShader does.
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, source, nullptr);
    glCompileShader(shader);
    // Fetched whatever the outcome, since a successful compile can leave warnings in the log too.
    logInfoLog(shader, glGetShaderiv, glGetShaderInfoLog, "Shader compile log:\n%s");
    glGetShaderiv(shader, GL_COMPILE_STATUS, status);
    if (*status == 0) ConsoleLog("WARNING: Failed to compile shader!\n%s", *source);
    return shader;
}

// A program that fails to link is left alive; deleting it is up to the caller, as NewProgramObject
// does.
bool LinkProgram(GLuint program)
{
    glLinkProgram(program);
    logInfoLog(program, glGetProgramiv, glGetProgramInfoLog, "Program link log:\n%s");
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != 0) return true;
    ConsoleLog("WARNING: Failed to link program 0x%lx", static_cast<unsigned long>(program));
    return false;
}

GLuint NewProgramObject(GLuint vertexShader, GLuint fragmentShader)
{
    if (vertexShader == 0 && fragmentShader == 0) return 0;
    const GLuint program = glCreateProgram();
    if (program == 0) return 0;
    // The program keeps attached shaders alive, so they are flagged for deletion at once.
    for (GLuint shader : {vertexShader, fragmentShader}) {
        // A 0 is an absent stage; in a compatibility context the fixed pipeline does that stage's
        // work.
        if (shader == 0) continue;
        glAttachShader(program, shader);
        glDeleteShader(shader);
    }
    if (!LinkProgram(program)) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

GLuint GetShader(GLenum kind, const GLSLAttributes& attributes)
{
    const char* source = kind == GL_VERTEX_SHADER ? attributes.vertexShaderSource : attributes.fragmentShaderSource;
    GLint status = 0;
    GLuint shader = CompileShader(kind, &source, &status);
    // CompileShader hands back the shader object even after a failed compile. It is deleted here,
    // so the caller gets either a compiled shader or 0.
    if (status == 0 && shader != 0) {
        glDeleteShader(shader);
        shader = 0;
    }
    return shader;
}

bool GetProgramObject(GLSLAttributes& attributes)
{
    const GLuint vertexShader = GetShader(GL_VERTEX_SHADER, attributes);
    const GLuint fragmentShader = GetShader(GL_FRAGMENT_SHADER, attributes);
    // The old value is overwritten without being deleted, so a record that already holds a program
    // has to go through DeleteProgramObject first.
    attributes.programObject = NewProgramObject(vertexShader, fragmentShader);
    return attributes.programObject != 0;
}

bool ValidateProgramObject(const GLSLAttributes& attributes)
{
    // Validation judges the program against the GL state of this moment, such as the texture units
    // its samplers point to, so one program can pass now and fail later.
    glValidateProgram(attributes.programObject);
    GLint status = 0;
    glGetProgramiv(attributes.programObject, GL_VALIDATE_STATUS, &status);
    if (status != 0) return true;
    logInfoLog(attributes.programObject, glGetProgramiv, glGetProgramInfoLog,
               "ERROR: In validating program object!\n%s");
    return false;
}

bool GetAndValidateProgramObject(GLSLAttributes& attributes, const std::string& name)
{
    if (!GetProgramObject(attributes)) {
        ConsoleLog("WARNING: Failed to compile+link GLSL \"%s\" fragment and/or vertex shader(s)!", name.c_str());
        return false;
    }
    // After a failed validation the linked program stays in the record: false does not mean that
    // programObject is 0, and the caller still has to delete it.
    if (!ValidateProgramObject(attributes)) {
        ConsoleLog("WARNING: Failed to validate the program object!");
        return false;
    }
    return true;
}

void DeleteProgramObject(const GLSLAttributes& attributes)
{
    // GL ignores a 0 here, and a program still in use is kept until another one replaces it.
    glDeleteProgram(attributes.programObject);
}

std::optional<std::string> GetShaderSourceFromResource(const std::string& bundlePath, const std::string& name,
                                                       const std::string& type)
{
    if (bundlePath.empty()) return std::nullopt;
    std::ifstream file(bundlePath + "/Contents/Resources/" + name + "." + type, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // An empty file passes these tests and comes back as an empty text, which differs from nullopt
    // for a missing file.
    if (file.bad() || !isAscii(text)) return std::nullopt;
    return text;
}

bool GetShaderFromBundle(GLSLAttributes& attributes, const std::string& name, const std::string& bundlePath)
{
    const auto fragmentSource = GetShaderSourceFromResource(bundlePath, name, "fs");
    const auto vertexSource = GetShaderSourceFromResource(bundlePath, name, "vs");
    // The record only borrows the buffers of the two local strings, which must therefore live
    // until the build is over. A missing resource becomes null, and CompileShader answers 0 for
    // it.
    attributes.fragmentShaderSource = fragmentSource ? fragmentSource->c_str() : nullptr;
    attributes.vertexShaderSource = vertexSource ? vertexSource->c_str() : nullptr;
    const bool built = GetAndValidateProgramObject(attributes, name);
    attributes.fragmentShaderSource = nullptr;
    attributes.vertexShaderSource = nullptr;
    return built;
}

GLint GetUniformLocation(const GLSLAttributes& attributes, const char* name)
{
    if (name == nullptr || !isAscii(name)) return -1;
    const GLint location = glGetUniformLocation(attributes.programObject, name);
    // GL also answers -1 for a uniform that is declared but does not affect the output, so the
    // warning can name one that stands in the source.
    if (location == -1) ConsoleLogOnce("uniform", name, "WARNING: No such uniform named \"%s\"!", name);
    return location;
}

// This and the setters below write to the program in use. GL silently ignores location -1, so a
// failed GetUniformLocation can be passed straight on. The setters that take a pointer but no
// count read as many values as the digit in their name.
void Uniform1i(GLint location, GLint value)
{
    glUniform1i(location, value);
}
void Uniform1f(GLint location, GLfloat value)
{
    glUniform1f(location, value);
}
void Uniform2i(GLint location, const GLint* v)
{
    glUniform2i(location, v[0], v[1]);
}
void Uniform3i(GLint location, const GLint* v)
{
    glUniform3i(location, v[0], v[1], v[2]);
}
void Uniform4i(GLint location, const GLint* v)
{
    glUniform4i(location, v[0], v[1], v[2], v[3]);
}
void Uniform2f(GLint location, const GLfloat* v)
{
    glUniform2f(location, v[0], v[1]);
}
void Uniform3f(GLint location, const GLfloat* v)
{
    glUniform3f(location, v[0], v[1], v[2]);
}
void Uniform4f(GLint location, const GLfloat* v)
{
    glUniform4f(location, v[0], v[1], v[2], v[3]);
}
// In the array setters count is the number of array elements, not of single numbers: Uniform3iv
// with count 2 reads 6 values.
void Uniform1iv(GLint location, GLsizei count, const GLint* v)
{
    glUniform1iv(location, count, v);
}
void Uniform2iv(GLint location, GLsizei count, const GLint* v)
{
    glUniform2iv(location, count, v);
}
void Uniform3iv(GLint location, GLsizei count, const GLint* v)
{
    glUniform3iv(location, count, v);
}
void Uniform4iv(GLint location, GLsizei count, const GLint* v)
{
    glUniform4iv(location, count, v);
}
void Uniform1fv(GLint location, GLsizei count, const GLfloat* v)
{
    glUniform1fv(location, count, v);
}
void Uniform2fv(GLint location, GLsizei count, const GLfloat* v)
{
    glUniform2fv(location, count, v);
}
void Uniform3fv(GLint location, GLsizei count, const GLfloat* v)
{
    glUniform3fv(location, count, v);
}
void Uniform4fv(GLint location, GLsizei count, const GLfloat* v)
{
    glUniform4fv(location, count, v);
}
// Here count is the number of matrices, each of 4 floats (9 and 16 in the next two). With
// transpose GL_FALSE they are read column by column.
void UniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v)
{
    glUniformMatrix2fv(location, count, transpose, v);
}
void UniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v)
{
    glUniformMatrix3fv(location, count, transpose, v);
}
void UniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* v)
{
    glUniformMatrix4fv(location, count, transpose, v);
}

}  // namespace prasket
