// What every Prasket bundle shares: the drawing helpers, the GLSL program record, the path of
// the bundle's own Resources folder and its log.
//
// Bundles link this kit statically and are built with hidden visibility and loaded with
// RTLD_LOCAL, so each bundle has its own private copy and no two bundles share a symbol.
// Everything here runs inside the host's plug-in calls on its render thread, with the host's GL
// context current, unless it says otherwise.
#pragma once

#include <epoxy/gl.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "sdk/PrasketPlugin.h"

namespace prasket::bundle {

// One textured quad (GL_QUADS) mapping the texture rectangle onto the vertex rectangle. Order A
// runs lower-left, upper-left, upper-right, lower-right (clockwise with y up); order B runs
// counter-clockwise, for bundles that cull back faces.
void glQuad(float tx, float ty, float tw, float th, float vx, float vy, float vw, float vh);
void glQuadB(float tx, float ty, float tw, float th, float vx, float vy, float vw, float vh);
// One quad without texture coordinates, counter-clockwise.
void glVQuad(float x, float y, float w, float h);

float saturate(float x);
// Hermite step between the edges, computed in double precision.
float smoothstep(double edge0, double edge1, double x);
// Catmull-Rom interpolation through the values at position 0..1; 0 for no values.
double smoothed(const double* values, int count, double x, bool wrap);
// The Gaussian weight of x for the deviation s (base 2.71828 in single precision).
float gaussianFunction(float x, float s);

// The query codes a bundle knows, each with its answer: respondsToQuery is YES for exactly these
// codes, queryObject answers their boolean and nil for any other code.
struct QueryAnswer {
    uint32_t code;
    bool answer;
};
bool respondsToQuery(std::initializer_list<QueryAnswer> vocabulary, uint32_t code);
// The answers of the effects that set their own view: "cont" and "dpth" NO, "mnpl" YES.
inline constexpr std::initializer_list<QueryAnswer> kViewChangingQueries = {
    {kQueryContinuous, false}, {kQueryDepthBuffer, false}, {kQueryManipulatesView, true}};
PluginObject queryObject(std::initializer_list<QueryAnswer> vocabulary, uint32_t code);

// The value stored under the code in a human-readable value request; nothing when missing.
std::optional<double> parameterValue(int32_t code, const PluginObject& data);
// printf-style text of one number.
std::string formatValue(const char* format, double value);
std::string formatValue(const char* format, int value);

// The descriptor of an effect bundle's principal class: the unit made from the init data, two
// parameters unless said otherwise, and the human-readable value protocol when both functions
// are given.
template <class Unit, uint32_t NumParameters = 2, uint32_t SDKVersion = 0x120>
PluginClass effectClass(const char* className, std::string (*name)(), double (*defaultParameter)(uint32_t),
                        decltype(PluginClass::humanReadableTitleFor) titleFor = nullptr,
                        decltype(PluginClass::humanReadableValueFor) valueFor = nullptr)
{
    PluginClass c;
    c.className = className;
    c.conformsToPrasketPlugin = true;
    c.conformsToEffectPlugin = true;
    c.conformsToHumanReadableValuePlugin = titleFor && valueFor;
    c.name = name;
    c.numParameters = [] { return NumParameters; };
    c.defaultParameter = defaultParameter;
    c.SDKVersion = [] { return SDKVersion; };
    c.initWithPluginInitData = [](PluginInitData* initData) -> PrasketPlugin* { return new Unit(initData); };
    c.humanReadableTitleFor = titleFor;
    c.humanReadableValueFor = valueFor;
    return c;
}

// The bundle's Contents/Resources folder, found from where this kit's code was loaded.
std::string resourcesFolder();
// The text of a file in Resources; nothing when it cannot be read.
std::optional<std::string> readResource(const std::string& name);
// One line on the standard error stream, prefixed with the bundle's name.
void logLine(const std::string& line);

// A GLSL program with the sources it was built from. Built at init; a bundle whose program
// failed draws nothing.
class GLSLProgram {
public:
    // Builds and validates the program from two files in Resources; invalid (program 0) when a
    // file is missing or the program does not compile, link or validate. The failure is written
    // to the console with the name, in the lines of the application's own program builder.
    GLSLProgram(const std::string& name, const std::string& vertexFile, const std::string& fragmentFile);
    struct Sources {
        std::string vertex, fragment;
    };
    // The same from the two source texts.
    GLSLProgram(const std::string& name, const Sources& sources);
    ~GLSLProgram();
    GLSLProgram(const GLSLProgram&) = delete;
    GLSLProgram& operator=(const GLSLProgram&) = delete;

    bool valid() const { return _program != 0; }
    GLuint program() const { return _program; }
    void use() const { glUseProgram(_program); }
    // The uniform's location, or -1; a name the program lacks is written to the console once.
    GLint uniform(const char* name) const;
    // Looks the names up once, in order.
    std::vector<GLint> uniforms(const std::vector<const char*>& names) const;
    // Sets a sampler to its texture unit (with the program made current and released).
    void setSampler(const char* name, GLint unit) const;

private:
    void build(const std::string& name, const std::string& vertexSource, const std::string& fragmentSource);

    GLuint _program = 0;
};

}  // namespace prasket::bundle

// Exports the bundle's one entry, answering its principal class's descriptor.
#define PRASKET_BUNDLE_PRINCIPAL_CLASS(descriptor)                                                              \
    extern "C" __attribute__((visibility("default"))) const prasket::PluginClass* PrasketPluginPrincipalClass() \
    {                                                                                                           \
        return &(descriptor);                                                                                   \
    }
