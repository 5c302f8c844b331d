/*
 * Provides the shared base of the bundles: immediate-mode quads, interpolation curves, query and
 * parameter lookup, resource files and shader programs. A GLSLProgram reads its sources through
 * readResource, or takes them directly, and both ways end in build, which stores the program only
 * after it compiled, linked and validated. Until then _program is not set, and the uniform lookups
 * answer -1. The drawing and shader parts need a current GL context.
 */
#include "kit/BundleFrame.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kit/ConsoleLog.h"
#include "kit/GLSLUtils.h"

namespace prasket::bundle {

void glQuad(float tx, float ty, float tw, float th, float vx, float vy, float vw, float vh)
{
    // The corners run up the left side first, which is clockwise for positive sizes with y
    // pointing up. glQuadB runs the other way round, so the two differ once face culling or
    // two-sided state matters.
    glBegin(GL_QUADS);
    glTexCoord2f(tx, ty);
    glVertex2f(vx, vy);
    glTexCoord2f(tx, ty + th);
    glVertex2f(vx, vy + vh);
    glTexCoord2f(tx + tw, ty + th);
    glVertex2f(vx + vw, vy + vh);
    glTexCoord2f(tx + tw, ty);
    glVertex2f(vx + vw, vy);
    glEnd();
}

void glQuadB(float tx, float ty, float tw, float th, float vx, float vy, float vw, float vh)
{
    glBegin(GL_QUADS);
    glTexCoord2f(tx, ty);
    glVertex2f(vx, vy);
    glTexCoord2f(tx + tw, ty);
    glVertex2f(vx + vw, vy);
    glTexCoord2f(tx + tw, ty + th);
    glVertex2f(vx + vw, vy + vh);
    glTexCoord2f(tx, ty + th);
    glVertex2f(vx, vy + vh);
    glEnd();
}

void glVQuad(float x, float y, float w, float h)
{
    // Sends no texture coordinates, so the current one applies to all four corners.
    glBegin(GL_QUADS);
    glVertex2f(x, y);
    glVertex2f(x + w, y);
    glVertex2f(x + w, y + h);
    glVertex2f(x, y + h);
    glEnd();
}

float saturate(float x)
{
    return std::clamp(x, 0.0f, 1.0f);
}

float smoothstep(double edge0, double edge1, double x)
{
    // The edges must differ, since their distance is the divisor. For edges 2 and 4, x = 2.5 gives
    // t = 0.25 and a result of about 0.156; swapped edges give a falling curve.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return float(t * t * (3.0 - 2.0 * t));
}

// Catmull-Rom curve through evenly spaced values, with x from 0 to 1 covering the list. For 5
// values x = 0.3 lands at 1.2, so the curve runs from value 1 to value 2 with f = 0.2, shaped by
// values 0 and 3. With wrap the two ends are neighbours; otherwise the end values are repeated.
double smoothed(const double* values, int count, double x, bool wrap)
{
    if (!values || count <= 0) return 0;
    const int last = count - 1;
    int i = int(std::floor(x * last));
    // At x = 1 this gives the last value with f = 0. Beyond 1 the index stays but f keeps growing,
    // so the curve extrapolates.
    i = std::min(i, last);
    const double f = x * last - i;
    auto at = [&](int index) { return values[std::clamp(index, 0, last)]; };
    const double p0 = i == 0 ? (wrap ? values[last] : values[0]) : at(i - 1);
    const double p1 = at(i);
    const double p2 = i >= last ? (wrap ? values[0] : values[last]) : at(i + 1);
    const double p3 = i >= count - 2 ? (wrap ? at(i + 2 - count) : values[last]) : at(i + 2);
    return p1 + 0.5 * f * (p2 - p0) + f * f * (p0 - 2.5 * p1 + 2.0 * p2 - 0.5 * p3) +
           0.5 * f * f * f * (3.0 * p1 - 3.0 * p2 + p3 - p0);
}

float gaussianFunction(float x, float s)
{
    constexpr float kBase = 2.71828f;
    // Normal density with mean 0 and deviation s, which must not be 0. The rounded base makes
    // results differ slightly from those of std::exp.
    return float(1.0 / std::sqrt(2.0 * M_PI * s * s) * std::pow(kBase, -(x * x) / (2.0 * s * s)));
}

bool respondsToQuery(std::initializer_list<QueryAnswer> vocabulary, uint32_t code)
{
    for (const QueryAnswer& entry : vocabulary)
        if (entry.code == code) return true;
    return false;
}

PluginObject queryObject(std::initializer_list<QueryAnswer> vocabulary, uint32_t code)
{
    for (const QueryAnswer& entry : vocabulary)
        if (entry.code == code) return PluginObject::boolean(entry.answer);
    return {};
}

std::optional<double> parameterValue(int32_t code, const PluginObject& data)
{
    if (data.kind() != PluginObject::Kind::NumberDictionary) return std::nullopt;
    // Keys are stored as doubles, so the code is first made unsigned: -1 would be looked up as
    // 4294967295.
    for (const auto& [key, value] : data.entries())
        if (key == double(uint32_t(code))) return value;
    return std::nullopt;
}

std::string formatValue(const char* format, double value)
{
    char text[64];
    // Text beyond 63 characters is cut off. The format must take a double here and an int in the
    // overload below.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string formatValue(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string resourcesFolder()
{
    Dl_info info{};
    // Looking up this function's own address finds the library that contains it, not the host's
    // executable, so this code has to be linked into the bundle itself.
    if (!dladdr(reinterpret_cast<const void*>(&resourcesFolder), &info) || !info.dli_fname) return {};
    // <bundle>/Contents/Linux/<executable>.so
    return (std::filesystem::path(info.dli_fname).parent_path().parent_path() / "Resources").string();
}

std::optional<std::string> readResource(const std::string& name)
{
    // Binary mode keeps the bytes as they are. An empty file gives an empty string, a file that
    // cannot be opened gives nullopt.
    std::ifstream file(std::filesystem::path(resourcesFolder()) / name, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void logLine(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

GLSLProgram::GLSLProgram(const std::string& name, const std::string& vertexFile, const std::string& fragmentFile)
{
    const std::optional<std::string> vertexSource = readResource(vertexFile);
    const std::optional<std::string> fragmentSource = readResource(fragmentFile);
    if (!vertexSource || !fragmentSource) {
        logLine("Missing shader source of program " + name);
        return;
    }
    build(name, *vertexSource, *fragmentSource);
}

GLSLProgram::GLSLProgram(const std::string& name, const Sources& sources)
{
    build(name, sources.vertex, sources.fragment);
}

void GLSLProgram::build(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource)
{
    // The fragment source comes first in this structure, ahead of the vertex source.
    GLSLAttributes attributes{fragmentSource.c_str(), vertexSource.c_str(), 0};
    // The application's builder links whichever stages compiled; a bundle's program needs both,
    // or it would draw with the fixed-function stage in place of its own.
    const GLuint vertex = GetShader(GL_VERTEX_SHADER, attributes);
    const GLuint fragment = GetShader(GL_FRAGMENT_SHADER, attributes);
    if (vertex && fragment) {
        attributes.programObject = NewProgramObject(vertex, fragment);
    } else {
        // When just one stage compiled, its shader is released here because no program takes it
        // over.
        for (GLuint shader : {vertex, fragment})
            if (shader) glDeleteShader(shader);
    }
    if (!attributes.programObject) {
        ConsoleLog("WARNING: Failed to compile+link GLSL \"%s\" fragment and/or vertex shader(s)!", name.c_str());
        return;
    }
    if (!ValidateProgramObject(attributes)) {
        ConsoleLog("WARNING: Failed to validate the program object!");
        DeleteProgramObject(attributes);
        return;
    }
    _program = attributes.programObject;
}

GLSLProgram::~GLSLProgram()
{
    if (_program) glDeleteProgram(_program);
}

GLint GLSLProgram::uniform(const char* name) const
{
    // A program that failed to build was reported then; it has no uniforms to look for.
    if (!_program) return -1;
    // The lookup needs only the program, so the source pointers stay null.
    const GLSLAttributes attributes{nullptr, nullptr, _program};
    return GetUniformLocation(attributes, name);
}

std::vector<GLint> GLSLProgram::uniforms(const std::vector<const char*>& names) const
{
    std::vector<GLint> locations;
    // Names that are not found keep their place as -1, so each location has the index of its name.
    for (const char* name : names)
        locations.push_back(uniform(name));
    return locations;
}

void GLSLProgram::setSampler(const char* name, GLint unit) const
{
    // glUniform1i writes to the program in use, so this one must be selected first. Afterwards no
    // program is in use, so callers set samplers before selecting a program to draw with. The unit
    // is a plain index such as 0, not GL_TEXTURE0.
    glUseProgram(_program);
    glUniform1i(uniform(name), unit);
    glUseProgram(0);
}

}  // namespace prasket::bundle
