/*
 * Packs uniform values into dictionaries and later hands them to GL. The builders check their
 * arguments and copy the values, so the caller's arrays need not outlive the call.
 * setUniformsUsingDicts then passes each dictionary to setOne, which chooses the GL call from the
 * type code. Within a row of codes the component count is the distance from the row's first code,
 * so the arithmetic in the builders and in setOne must change together.
 */
#include "render/GLSLUniforms.h"

#include <cstring>

namespace prasket {

namespace {

// T must be 32 bits wide, as GLint and GLfloat are, because the copy counts in uint32_t. Bits are
// copied without conversion: 1.0f is kept as 0x3F800000, not as the integer 1. A null pointer
// gives zeroed words.
template <class T>
std::vector<uint32_t> words(const T* values, size_t count)
{
    std::vector<uint32_t> data(count);
    if (values && count) std::memcpy(data.data(), values, count * sizeof(uint32_t));
    return data;
}

UniformDictionary dictionary(GLint location, int32_t type, std::vector<uint32_t> data, int32_t count = 0,
                             int32_t transpose = 0)
{
    UniformDictionary uniform;
    uniform.location = location;
    uniform.type = type;
    uniform.data = std::move(data);
    uniform.count = count;
    uniform.transpose = transpose;
    return uniform;
}

// The words of the dictionary when it holds at least `needed` of them.
const void* valuesFor(const UniformDictionary& uniform, size_t needed)
{
    // Surplus words are accepted. A need of 0 gives null, which is how array types with a count of
    // zero or less end up skipped.
    return needed > 0 && uniform.data.size() >= needed ? uniform.data.data() : nullptr;
}

// The branches cover codes 1 to 23 without overlap; any other code matches none of them and sets
// nothing.
void setOne(const UniformDictionary& u)
{
    const int32_t type = u.type;
    const GLint l = u.location;
    if (type >= 1 && type <= 5) {
        Uniform1i(l, u.intValue);
    } else if (type >= kUniformInt2 && type <= kUniformInt4) {
        // Code 7 gives 7 - 6 + 2 = 3 components and so Uniform3i; the row starts at 2 because
        // single integers have their own codes.
        const int32_t components = type - kUniformInt2 + 2;
        const auto* v = static_cast<const GLint*>(valuesFor(u, components));
        if (!v) return;
        if (components == 2) Uniform2i(l, v);
        if (components == 3) Uniform3i(l, v);
        if (components == 4) Uniform4i(l, v);
    } else if (type >= kUniformInt1Array && type <= kUniformInt1Array + 3) {
        const int32_t components = type - kUniformInt1Array + 1;
        // A count of 4 with code 11 (3 components) needs 12 words. A negative count is turned into
        // 0 before the multiplication, as its conversion to size_t would give a huge number.
        const auto* v = static_cast<const GLint*>(valuesFor(u, size_t(u.count > 0 ? u.count : 0) * components));
        if (!v) return;
        void (*setters[])(GLint, GLsizei, const GLint*) = {Uniform1iv, Uniform2iv, Uniform3iv, Uniform4iv};
        // The range test of this branch keeps components between 1 and 4, so the index stays
        // within the table's four entries.
        setters[components - 1](l, u.count, v);
    } else if (type == kUniformFloat) {
        // Single floats travel in floatValue, with data left empty, so there is no length to
        // check.
        Uniform1f(l, u.floatValue);
    } else if (type >= kUniformFloat2 && type <= kUniformFloat4) {
        const int32_t components = type - kUniformFloat2 + 2;
        const auto* v = static_cast<const GLfloat*>(valuesFor(u, components));
        if (!v) return;
        if (components == 2) Uniform2f(l, v);
        if (components == 3) Uniform3f(l, v);
        if (components == 4) Uniform4f(l, v);
    } else if (type >= kUniformFloat1Array && type <= kUniformFloat1Array + 3) {
        const int32_t components = type - kUniformFloat1Array + 1;
        const auto* v = static_cast<const GLfloat*>(valuesFor(u, size_t(u.count > 0 ? u.count : 0) * components));
        if (!v) return;
        void (*setters[])(GLint, GLsizei, const GLfloat*) = {Uniform1fv, Uniform2fv, Uniform3fv, Uniform4fv};
        setters[components - 1](l, u.count, v);
    } else if (type >= kUniformMatrix2Array && type <= kUniformMatrix4Array) {
        const int32_t n = type - kUniformMatrix2Array + 2;
        // Matrices are square: code 22 gives n = 3, and a count of 2 then needs 2 * 3 * 3 = 18
        // floats.
        const auto* v = static_cast<const GLfloat*>(valuesFor(u, size_t(u.count > 0 ? u.count : 0) * n * n));
        if (!v) return;
        const GLboolean transpose = u.transpose ? GL_TRUE : GL_FALSE;
        if (n == 2) UniformMatrix2fv(l, u.count, transpose, v);
        if (n == 3) UniformMatrix3fv(l, u.count, transpose, v);
        if (n == 4) UniformMatrix4fv(l, u.count, transpose, v);
    }
}

}  // namespace

// The value goes into intValue, the field setOne reads for codes 1 to 5; the word list stays
// empty.
UniformDictionary getDictUniformIntScalar(GLint location, GLint value)
{
    UniformDictionary uniform = dictionary(location, kUniformInt, {});
    uniform.intValue = value;
    return uniform;
}

std::optional<UniformDictionary> getDictUniformIntScalars(GLint location, int32_t components, const GLint* values)
{
    // One component is refused because this row of codes starts at two; getDictUniformIntScalar
    // handles a single value.
    if (components < 2 || components > 4 || !values) return std::nullopt;
    // Three components give code 6 + 3 - 2 = 7, which setOne turns back into 3.
    return dictionary(location, kUniformInt2 + components - 2, words(values, components));
}

std::optional<UniformDictionary> getDictUniformIntVectors(GLint location, int32_t components, int32_t count,
                                                          const GLint* vectors)
{
    // Here one component is allowed, since an array of single integers has a code of its own. The
    // count is widened to size_t below so that the product is not computed in 32 bits.
    if (components < 1 || components > 4 || count <= 0 || !vectors) return std::nullopt;
    return dictionary(location, kUniformInt1Array + components - 1, words(vectors, size_t(count) * components), count);
}

UniformDictionary getDictUniformFloatScalar(GLint location, GLfloat value)
{
    UniformDictionary uniform = dictionary(location, kUniformFloat, {});
    uniform.floatValue = value;
    return uniform;
}

std::optional<UniformDictionary> getDictUniformFloatScalars(GLint location, int32_t components, const GLfloat* values)
{
    if (components < 2 || components > 4 || !values) return std::nullopt;
    return dictionary(location, kUniformFloat2 + components - 2, words(values, components));
}

std::optional<UniformDictionary> getDictUniformFloatVectors(GLint location, int32_t components, int32_t count,
                                                            const GLfloat* vectors)
{
    if (components < 1 || components > 4 || count <= 0 || !vectors) return std::nullopt;
    // Two vectors of 4 components become code 17 + 4 - 1 = 20 with 8 words, exactly the number
    // setOne asks for.
    return dictionary(location, kUniformFloat1Array + components - 1, words(vectors, size_t(count) * components),
                      count);
}

std::optional<UniformDictionary> getDictUniformFloatMatrices(GLint location, int32_t n, int32_t count, bool transpose,
                                                             const GLfloat* matrices)
{
    if (n < 2 || n > 4 || count <= 0 || !matrices) return std::nullopt;
    // The transpose flag is only recorded; the values keep the caller's order and GL applies the
    // flag when the matrix is set.
    return dictionary(location, kUniformMatrix2Array + n - 2, words(matrices, size_t(count) * n * n), count,
                      transpose ? 1 : 0);
}

void setUniformsUsingDicts(const std::vector<UniformDictionary>& uniforms)
{
    // When two dictionaries name the same location, the later one decides the value.
    for (const UniformDictionary& uniform : uniforms)
        setOne(uniform);
}

}  // namespace prasket
