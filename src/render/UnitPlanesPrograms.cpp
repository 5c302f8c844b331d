#include "render/UnitPlanesPrograms.h"

#include <cctype>
#include <cstring>

#include "render/ColourConversionShaders.h"
#include "render/OpenGLInfo.h"

namespace prasket {

namespace {

// The prologue's functions that read the two pictures.
constexpr const char* kLeft = "vec4 left() { return texture2DRect(tex_left, gl_TexCoord[0].st); }\n";
constexpr const char* kRight = "vec4 right() { return texture2DRect(tex_right, gl_TexCoord[1].st); }\n";

// The effects' picture and its one lookup at the pixel drawn.
constexpr const char* kEffectSampler = "uniform sampler2DRect tex;\n";
constexpr const char* kEffectLookup = "texture2DRect(tex, gl_TexCoord[0].st)";

size_t occurrences(const char* text, const char* what)
{
    size_t count = 0;
    for (const char* at = std::strstr(text, what); at != nullptr; at = std::strstr(at + 1, what))
        ++count;
    return count;
}

bool identifierCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// How often the name appears as a whole identifier.
size_t identifierUses(const char* text, const char* name)
{
    size_t count = 0;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(text, name); at != nullptr; at = std::strstr(at + 1, name))
        if ((at == text || !identifierCharacter(at[-1])) && !identifierCharacter(at[length])) ++count;
    return count;
}

bool replace(std::string& text, const char* what, const std::string& with)
{
    const size_t at = text.find(what);
    if (at == std::string::npos) return false;
    text.replace(at, std::strlen(what), with);
    return true;
}

// The uniform types whose values are copied; samplers are set to the decks' units instead.
bool copiedType(GLenum type)
{
    switch (type) {
        case GL_FLOAT:
        case GL_FLOAT_VEC2:
        case GL_FLOAT_VEC3:
        case GL_FLOAT_VEC4:
        case GL_INT:
        case GL_INT_VEC2:
        case GL_INT_VEC3:
        case GL_INT_VEC4:
        case GL_BOOL:
            return true;
        default:
            return false;
    }
}

void copyValue(GLuint original, GLint from, GLint to, GLenum type)
{
    if (type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4) {
        GLfloat value[4] = {};
        glGetUniformfv(original, from, value);
        if (type == GL_FLOAT) glUniform1fv(to, 1, value);
        if (type == GL_FLOAT_VEC2) glUniform2fv(to, 1, value);
        if (type == GL_FLOAT_VEC3) glUniform3fv(to, 1, value);
        if (type == GL_FLOAT_VEC4) glUniform4fv(to, 1, value);
        return;
    }
    GLint value[4] = {};
    glGetUniformiv(original, from, value);
    if (type == GL_INT || type == GL_BOOL) glUniform1iv(to, 1, value);
    if (type == GL_INT_VEC2) glUniform2iv(to, 1, value);
    if (type == GL_INT_VEC3) glUniform3iv(to, 1, value);
    if (type == GL_INT_VEC4) glUniform4iv(to, 1, value);
}

}  // namespace

UnitPlanesPrograms::~UnitPlanesPrograms()
{
    release();
}

bool UnitPlanesPrograms::readsDecksThroughPrologue(const char* fragmentSource)
{
    return fragmentSource != nullptr && std::strstr(fragmentSource, kLeft) != nullptr &&
           std::strstr(fragmentSource, kRight) != nullptr;
}

bool UnitPlanesPrograms::readsOnlyItsOwnPixel(const char* fragmentSource)
{
    // The picture declared and looked up once, at the pixel drawn, and named nowhere else.
    return fragmentSource != nullptr && occurrences(fragmentSource, kEffectSampler) == 1 &&
           occurrences(fragmentSource, kEffectLookup) == 1 && occurrences(fragmentSource, "texture2DRect") == 1 &&
           identifierUses(fragmentSource, "tex") == 2;
}

bool UnitPlanesPrograms::build(Program& program, GLuint original, const char* vertexSource,
                               const std::string& fragmentSource)
{
    if (!FusedCrossfadeProgram::buildProgram(program.attributes, vertexSource, fragmentSource, "unit_from_planes"))
        return false;
    const GLuint object = program.attributes.programObject;
    EnableShader(program.attributes);
    for (int deck = 0; deck < 2; ++deck)
        program.decks[deck] = FusedCrossfadeProgram::deckUniforms(object, deck);
    program.clearAlpha = glGetUniformLocation(object, "clearAlpha");
    GLint count = 0;
    glGetProgramiv(original, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(original, GLuint(index), sizeof name, nullptr, &size, &type, name);
        if (!copiedType(type) || size != 1 || std::strncmp(name, "gl_", 3) == 0) continue;
        const GLint from = glGetUniformLocation(original, name), to = glGetUniformLocation(object, name);
        if (from >= 0 && to >= 0) program.copied.push_back({from, to, type});
    }
    DisableShader();
    return true;
}

// The program of that key, its source made by `source` when it is first asked for.
template <class Source>
bool UnitPlanesPrograms::use(const Key& key, GLuint original, const char* vertexSource, const Decks& decks,
                             Source&& source)
{
    Program& program = _programs[key];
    if (!program.tried) {
        program.tried = true;
        std::string fragment;
        if (original != 0 && source(fragment)) build(program, original, vertexSource, fragment);
    }
    if (program.attributes.programObject == 0) return false;
    EnableShader(program.attributes);
    for (int deck = 0; deck < 2; ++deck)
        FusedCrossfadeProgram::setDeckUniforms(program.decks[deck], decks[deck]);
    if (program.clearAlpha >= 0) glUniform1f(program.clearAlpha, GetOpenGLInfo()->clearAlpha);
    for (const Copied& uniform : program.copied)
        copyValue(original, uniform.from, uniform.to, uniform.type);
    return true;
}

bool UnitPlanesPrograms::useForTransition(GLuint original, const char* vertexSource, const char* fragmentSource,
                                          const Decks& decks, bool reversed)
{
    const Key key{FusedCrossfadeProgram::deckKey(decks[0]), FusedCrossfadeProgram::deckKey(decks[1]), int(reversed)};
    return use(key, original, vertexSource, decks, [&](std::string& source) {
        if (!readsDecksThroughPrologue(fragmentSource)) return false;
        // The deck functions are written for GLSL 1.10 with rectangle textures, as the units are.
        const std::string functions = std::string(kPlanePictureFunctions) + "uniform float clearAlpha;\n" +
                                      FusedCrossfadeProgram::deckFunction(decks[0], false, 'a') +
                                      FusedCrossfadeProgram::deckFunction(decks[1], false, 'b');
        const char first = reversed ? 'b' : 'a', second = reversed ? 'a' : 'b';
        source = fragmentSource;
        replace(source, kLeft, functions + "vec4 left() { return deck" + first + "(gl_TexCoord[0].st); }\n");
        replace(source, kRight, std::string("vec4 right() { return deck") + second + "(gl_TexCoord[1].st); }\n");
        return true;
    });
}

bool UnitPlanesPrograms::useForEffect(GLuint original, const char* vertexSource, const char* fragmentSource,
                                      const FusedCrossfadeProgram::Deck& deck, int channel)
{
    if (channel != 0 && channel != 1) return false;
    Decks decks{};
    decks[size_t(channel)] = deck;
    const Key key{FusedCrossfadeProgram::deckKey(decks[0]), FusedCrossfadeProgram::deckKey(decks[1]), 2 + channel};
    return use(key, original, vertexSource, decks, [&](std::string& source) {
        if (!readsOnlyItsOwnPixel(fragmentSource)) return false;
        const char prefix = channel == 0 ? 'a' : 'b';
        source = fragmentSource;
        // The picture's declaration gives way to the deck's function, so that nothing else can read it.
        replace(source, kEffectSampler,
                std::string(kPlanePictureFunctions) + "uniform float clearAlpha;\n" +
                    FusedCrossfadeProgram::deckFunction(deck, false, prefix));
        replace(source, kEffectLookup, std::string("deck") + prefix + "(gl_TexCoord[0].st)");
        return true;
    });
}

void UnitPlanesPrograms::drawQuad(OpenGLQuad& quad)
{
    glDepthMask(GL_FALSE);
    quad.draw();
    glDepthMask(GL_TRUE);
    DisableShader();
}

void UnitPlanesPrograms::release()
{
    for (auto& [inputs, program] : _programs)
        if (program.attributes.programObject != 0) DeleteProgramObject(program.attributes);
    _programs.clear();
}

}  // namespace prasket
