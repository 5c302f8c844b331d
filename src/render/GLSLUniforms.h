// The uniform interface that the GLSL effect units and GLSL transition units share: setters of
// single values that switch the program on and off around their one GL call, and uniform
// dictionaries (UniformDictionary) that describe one uniform to set, built with the builders
// below and applied in order by setUniformsUsingDicts while the program is current.
//
// Everything runs on the thread that drives the renderer, with its GL context current.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/GLSLUtils.h"

namespace prasket {

// Type codes of a uniform dictionary.
enum : int32_t {
    kUniformInt = 5,  // 1 to 5 all set one integer
    kUniformInt2 = 6,
    kUniformInt3 = 7,
    kUniformInt4 = 8,
    kUniformInt1Array = 9,  // to 12 for 4 components
    kUniformFloat = 13,
    kUniformFloat2 = 14,
    kUniformFloat3 = 15,
    kUniformFloat4 = 16,
    kUniformFloat1Array = 17,  // to 20 for 4 components
    kUniformMatrix2Array = 21,
    kUniformMatrix3Array = 22,
    kUniformMatrix4Array = 23,
};

// One uniform to set: its location, its type code, the value (an integer for types 1 to 5, a
// float for 13, raw 32-bit words of ints or floats for the others), the array count (vector and
// matrix array types) and the transpose flag (matrix types).
struct UniformDictionary {
    GLint location = -1;
    int32_t type = 0;
    int32_t intValue = 0;
    float floatValue = 0;
    std::vector<uint32_t> data;
    int32_t count = 0;
    int32_t transpose = 0;
};

// Sampler uniform name to texture unit.
using SamplerDictionary = std::map<std::string, GLint>;

// Builders: nothing for a component count outside the row's range, or an array count of 0.
UniformDictionary getDictUniformIntScalar(GLint location, GLint value);
std::optional<UniformDictionary> getDictUniformIntScalars(GLint location, int32_t components, const GLint* values);
std::optional<UniformDictionary> getDictUniformIntVectors(GLint location, int32_t components, int32_t count,
                                                          const GLint* vectors);
UniformDictionary getDictUniformFloatScalar(GLint location, GLfloat value);
std::optional<UniformDictionary> getDictUniformFloatScalars(GLint location, int32_t components, const GLfloat* values);
std::optional<UniformDictionary> getDictUniformFloatVectors(GLint location, int32_t components, int32_t count,
                                                            const GLfloat* vectors);
std::optional<UniformDictionary> getDictUniformFloatMatrices(GLint location, int32_t n, int32_t count, bool transpose,
                                                             const GLfloat* matrices);

// Sets every dictionary in order on the current program; a type outside 1 to 23, or a value
// shorter than its type and count need, is skipped.
void setUniformsUsingDicts(const std::vector<UniformDictionary>& uniforms);

// The setters of a GLSL unit over a kit that has enable(), disable() and uniformLocation().
template <class Kit>
class GLSLUniformUnit : public Kit {
public:
    using Kit::Kit;

    // Sets each sampler to its texture unit; the program must be current.
    void initUniformLocForIntValue(const SamplerDictionary& samplers)
    {
        for (const auto& [name, unit] : samplers)
            Uniform1i(this->uniformLocation(name.c_str()), unit);
    }

    void uniform1i(GLint location, GLint value)
    {
        around([&] { Uniform1i(location, value); });
    }
    void uniform2i(GLint location, const GLint* values)
    {
        around([&] { Uniform2i(location, values); });
    }
    void uniform3i(GLint location, const GLint* values)
    {
        around([&] { Uniform3i(location, values); });
    }
    void uniform4i(GLint location, const GLint* values)
    {
        around([&] { Uniform4i(location, values); });
    }
    void uniform1f(GLint location, GLfloat value)
    {
        around([&] { Uniform1f(location, value); });
    }
    void uniform2f(GLint location, const GLfloat* values)
    {
        around([&] { Uniform2f(location, values); });
    }
    void uniform3f(GLint location, const GLfloat* values)
    {
        around([&] { Uniform3f(location, values); });
    }
    void uniform4f(GLint location, const GLfloat* values)
    {
        around([&] { Uniform4f(location, values); });
    }
    void uniform1iv(GLint l, GLsizei count, const GLint* v)
    {
        around([&] { Uniform1iv(l, count, v); });
    }
    void uniform2iv(GLint l, GLsizei count, const GLint* v)
    {
        around([&] { Uniform2iv(l, count, v); });
    }
    void uniform3iv(GLint l, GLsizei count, const GLint* v)
    {
        around([&] { Uniform3iv(l, count, v); });
    }
    void uniform4iv(GLint l, GLsizei count, const GLint* v)
    {
        around([&] { Uniform4iv(l, count, v); });
    }
    void uniform1fv(GLint l, GLsizei count, const GLfloat* v)
    {
        around([&] { Uniform1fv(l, count, v); });
    }
    void uniform2fv(GLint l, GLsizei count, const GLfloat* v)
    {
        around([&] { Uniform2fv(l, count, v); });
    }
    void uniform3fv(GLint l, GLsizei count, const GLfloat* v)
    {
        around([&] { Uniform3fv(l, count, v); });
    }
    void uniform4fv(GLint l, GLsizei count, const GLfloat* v)
    {
        around([&] { Uniform4fv(l, count, v); });
    }
    void uniformMatrix2fv(GLint l, GLsizei count, GLboolean transpose, const GLfloat* v)
    {
        around([&] { UniformMatrix2fv(l, count, transpose, v); });
    }
    void uniformMatrix3fv(GLint l, GLsizei count, GLboolean transpose, const GLfloat* v)
    {
        around([&] { UniformMatrix3fv(l, count, transpose, v); });
    }
    void uniformMatrix4fv(GLint l, GLsizei count, GLboolean transpose, const GLfloat* v)
    {
        around([&] { UniformMatrix4fv(l, count, transpose, v); });
    }

    void setUniforms(const std::vector<UniformDictionary>& uniforms)
    {
        around([&] { setUniformsUsingDicts(uniforms); });
    }

private:
    template <class Call>
    void around(const Call& call)
    {
        this->enable();
        call();
        this->disable();
    }
};

}  // namespace prasket
