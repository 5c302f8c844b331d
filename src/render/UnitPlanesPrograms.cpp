#include "render/UnitPlanesPrograms.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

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

// Renames every whole-identifier use of the name; answers how many there were.
size_t renameIdentifier(std::string& text, const char* name, const std::string& with)
{
    size_t count = 0;
    const size_t length = std::strlen(name);
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        const bool whole = (at == 0 || !identifierCharacter(text[at - 1])) &&
                           (at + length >= text.size() || !identifierCharacter(text[at + length]));
        if (!whole) {
            at += length;
            continue;
        }
        text.replace(at, length, with);
        at += with.size();
        ++count;
    }
    return count;
}

std::string withoutSpaces(const char* text)
{
    std::string kept = text != nullptr ? text : "";
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }),
               kept.end());
    return kept;
}

// The names a source declares outside every function: its uniforms, variables and functions (a
// name followed at the outermost level by one of "(;,=["). Preprocessor lines and comments are
// skipped.
std::set<std::string> globalNames(const std::string& text)
{
    std::set<std::string> names;
    int braces = 0, parens = 0;
    std::string last;
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '#' || text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
            continue;
        }
        if (text.compare(at, 2, "/*") == 0) {
            const size_t end = text.find("*/", at + 2);
            at = end == std::string::npos ? text.size() : end + 2;
            continue;
        }
        if (identifierCharacter(c)) {
            size_t end = at;
            while (end < text.size() && identifierCharacter(text[end]))
                ++end;
            last = std::isdigit(static_cast<unsigned char>(c)) != 0 ? std::string() : text.substr(at, end - at);
            at = end;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)) == 0) {
            if (braces == 0 && parens == 0 && !last.empty() && std::strchr("(;,=[", c) != nullptr) names.insert(last);
            if (c == '{') ++braces;
            if (c == '}') --braces;
            if (c == '(') ++parens;
            if (c == ')') --parens;
            last.clear();
        }
        ++at;
    }
    return names;
}

// The effect's fragment source made into functions of the transition's program: "vec4 fx<p>()"
// gives the effect's colour of deck <p>'s picture at the pixel drawn, stored in 8 bits as the
// effect's pipe would hold it. False when the source is not of the kind that folds.
bool foldedEffectFunctions(const char* fragmentSource, char prefix, std::string& functions)
{
    if (!UnitPlanesPrograms::readsOnlyItsOwnPixel(fragmentSource)) return false;
    std::string text = fragmentSource;
    // The transition's source enables rectangle textures already; any other directive is not
    // known to mean the same in the middle of another program.
    while (replace(text, "#extension GL_ARB_texture_rectangle : enable\n", "")) {
    }
    const std::string fx = std::string("fx") + prefix;
    replace(text, kEffectSampler, "");
    replace(text, kEffectLookup, std::string("deck") + prefix + "(gl_TexCoord[0].st)");
    if (text.find('#') != std::string::npos || text.find("sampler") != std::string::npos ||
        text.find("gl_FragData") != std::string::npos || text.find("discard") != std::string::npos)
        return false;
    if (renameIdentifier(text, "main", fx + "_main") != 1 ||
        renameIdentifier(text, "gl_FragColor", fx + "_colour") == 0)
        return false;
    functions = "vec4 " + fx + "_colour;\n" + text + "vec4 " + fx + "() { " + fx + "_main(); return floor(clamp(" + fx +
                "_colour, 0.0, 1.0) * 255.0 + 0.5) / 255.0; }\n";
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

bool isFloatType(GLenum type)
{
    return type == GL_FLOAT || type == GL_FLOAT_VEC2 || type == GL_FLOAT_VEC3 || type == GL_FLOAT_VEC4;
}

void setValue(GLint to, GLenum type, const GLfloat* floats, const GLint* ints)
{
    if (type == GL_FLOAT) glUniform1fv(to, 1, floats);
    if (type == GL_FLOAT_VEC2) glUniform2fv(to, 1, floats);
    if (type == GL_FLOAT_VEC3) glUniform3fv(to, 1, floats);
    if (type == GL_FLOAT_VEC4) glUniform4fv(to, 1, floats);
    if (type == GL_INT || type == GL_BOOL) glUniform1iv(to, 1, ints);
    if (type == GL_INT_VEC2) glUniform2iv(to, 1, ints);
    if (type == GL_INT_VEC3) glUniform3iv(to, 1, ints);
    if (type == GL_INT_VEC4) glUniform4iv(to, 1, ints);
}

// Calls each(name, location, type) for every uniform of the program whose value is copied: one
// value of a copied type, not a built-in.
template <class Each>
void forEachCopiedUniform(GLuint program, Each&& each)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint index = 0; index < count; ++index) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(index), sizeof name, nullptr, &size, &type, name);
        if (!copiedType(type) || size != 1 || std::strncmp(name, "gl_", 3) == 0) continue;
        const GLint location = glGetUniformLocation(program, name);
        if (location >= 0 && !each(name, location, type)) return;
    }
}

// A kept value of an effect's uniform set on the folded program's uniform of the same name.
void setKeptValue(const std::vector<std::pair<GLint, GLint>>& locations, const FoldedEffect::Uniform& kept)
{
    for (const auto& [from, to] : locations)
        if (from == kept.location) return setValue(to, kept.type, kept.floats.data(), kept.ints.data());
}

void copyValue(GLuint original, GLint from, GLint to, GLenum type)
{
    GLfloat floats[4] = {};
    GLint ints[4] = {};
    if (isFloatType(type))
        glGetUniformfv(original, from, floats);
    else
        glGetUniformiv(original, from, ints);
    setValue(to, type, floats, ints);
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
    forEachCopiedUniform(original, [&](const char* name, GLint from, GLenum type) {
        if (const GLint to = glGetUniformLocation(object, name); to >= 0) program.copied.push_back({from, to, type});
        return true;
    });
    DisableShader();
    return true;
}

// The program of that key, its source made by `source` when it is first asked for.
template <class Source>
UnitPlanesPrograms::Program& UnitPlanesPrograms::built(const Key& key, GLuint original, const char* vertexSource,
                                                       Source&& source)
{
    Program& program = _programs[key];
    if (!program.tried) {
        program.tried = true;
        std::string fragment;
        if (original != 0 && source(fragment)) build(program, original, vertexSource, fragment);
    }
    return program;
}

template <class Source>
bool UnitPlanesPrograms::use(const Key& key, GLuint original, const char* vertexSource, const Decks& decks,
                             const Effects& effects, Source&& source)
{
    Program& program = built(key, original, vertexSource, source);
    if (program.attributes.programObject == 0) return false;
    EnableShader(program.attributes);
    for (int deck = 0; deck < 2; ++deck)
        FusedCrossfadeProgram::setDeckUniforms(program.decks[deck], decks[deck]);
    if (program.clearAlpha >= 0) glUniform1f(program.clearAlpha, GetOpenGLInfo()->clearAlpha);
    for (const Copied& uniform : program.copied)
        copyValue(original, uniform.from, uniform.to, uniform.type);
    for (int deck = 0; deck < 2; ++deck) {
        const FoldedEffect* effect = effects[size_t(deck)];
        if (effect == nullptr) continue;
        // A unit made again (a new size) has a new program of the same source.
        if (program.effectPrograms[size_t(deck)] != effect->program)
            lookUpEffectUniforms(program, deck, effect->program);
        for (int kept = 0; kept < effect->uniformCount; ++kept)
            setKeptValue(program.effectLocations[size_t(deck)], effect->uniforms[size_t(kept)]);
    }
    return true;
}

void UnitPlanesPrograms::lookUpEffectUniforms(Program& program, int deck, GLuint effectProgram)
{
    auto& locations = program.effectLocations[size_t(deck)];
    locations.clear();
    program.effectPrograms[size_t(deck)] = effectProgram;
    forEachCopiedUniform(effectProgram, [&](const char* name, GLint from, GLenum) {
        if (const GLint to = glGetUniformLocation(program.attributes.programObject, name); to >= 0)
            locations.emplace_back(from, to);
        return true;
    });
}

bool UnitPlanesPrograms::keepUniformValues(GLuint program, FoldedEffect& effect)
{
    effect.uniformCount = 0;
    bool kept = true;
    forEachCopiedUniform(program, [&](const char*, GLint location, GLenum type) {
        if (effect.uniformCount == FoldedEffect::kMaxUniforms) return kept = false;
        FoldedEffect::Uniform& uniform = effect.uniforms[size_t(effect.uniformCount++)];
        uniform.location = location;
        uniform.type = type;
        if (isFloatType(type))
            glGetUniformfv(program, location, uniform.floats.data());
        else
            glGetUniformiv(program, location, uniform.ints.data());
        return true;
    });
    return kept;
}

bool UnitPlanesPrograms::foldsInto(const char* transitionVertexSource, const char* transitionFragmentSource,
                                   const FoldedEffect& effect)
{
    std::string functions;
    if (!effect.folds() || transitionVertexSource == nullptr || !readsDecksThroughPrologue(transitionFragmentSource) ||
        !foldedEffectFunctions(effect.fragmentSource, 'a', functions))
        return false;
    // The effect's pixel is the transition's: its vertex stage passes the quad's coordinates on
    // and nothing else, and the transition's gives both its pictures those same coordinates.
    const std::string effectVertex = withoutSpaces(effect.vertexSource);
    const std::string transitionVertex = withoutSpaces(transitionVertexSource);
    if (effectVertex != "voidmain(){gl_TexCoord[0]=gl_MultiTexCoord0;gl_Position=ftransform();}" ||
        transitionVertex.find("gl_TexCoord[0]=gl_MultiTexCoord0;") == std::string::npos ||
        transitionVertex.find("gl_TexCoord[1]=gl_MultiTexCoord0;") == std::string::npos)
        return false;
    // The names the effect declares must be its own in the transition's program, which holds the
    // transition's source and the deck functions.
    const std::set<std::string> effectNames = globalNames(functions);
    std::set<std::string> transitionNames = globalNames(transitionFragmentSource);
    for (const char prefix : {'a', 'b'}) {
        FusedCrossfadeProgram::Deck planes;
        planes.input = FusedCrossfadeProgram::Input::UYVY;
        const std::set<std::string> deck =
            globalNames(std::string(kPlanePictureFunctions) + "uniform float clearAlpha;\n" +
                        FusedCrossfadeProgram::deckFunction(planes, false, prefix));
        transitionNames.insert(deck.begin(), deck.end());
    }
    for (const std::string& name : effectNames)
        if (name.rfind("fx", 0) != 0 && transitionNames.count(name) != 0) return false;
    return true;
}

// A transition's source made to read the decks (and their folded effects) as given.
bool UnitPlanesPrograms::transitionSource(const char* vertexSource, const char* fragmentSource, const Decks& decks,
                                          bool reversed, const Effects& effects, Only only, std::string& source)
{
    if (!readsDecksThroughPrologue(fragmentSource)) return false;
    // The deck functions are written for GLSL 1.10 with rectangle textures, as the units are.
    std::string functions = std::string(kPlanePictureFunctions) + "uniform float clearAlpha;\n" +
                            FusedCrossfadeProgram::deckFunction(decks[0], false, 'a') +
                            FusedCrossfadeProgram::deckFunction(decks[1], false, 'b');
    for (int deck = 0; deck < 2; ++deck) {
        const FoldedEffect* effect = effects[size_t(deck)];
        std::string folded;
        if (effect != nullptr && (!foldsInto(vertexSource, fragmentSource, *effect) ||
                                  !foldedEffectFunctions(effect->fragmentSource, deck == 0 ? 'a' : 'b', folded)))
            return false;
        functions += folded;
    }
    // What the transition reads of a deck: the deck at the coordinates given, or the deck's
    // folded effect, which reads it at the pixel drawn (the same coordinates, see foldsInto).
    const auto read = [&](int deck, const char* coordinates) {
        const std::string prefix(1, deck == 0 ? 'a' : 'b');
        return effects[size_t(deck)] ? "fx" + prefix + "()" : "deck" + prefix + "(" + coordinates + ")";
    };
    const std::string first = only == Only::Second ? "vec4(0.0)" : read(reversed ? 1 : 0, "gl_TexCoord[0].st");
    const std::string second = only == Only::First ? "vec4(0.0)" : read(reversed ? 0 : 1, "gl_TexCoord[1].st");
    source = fragmentSource;
    replace(source, kLeft, functions + "vec4 left() { return " + first + "; }\n");
    replace(source, kRight, "vec4 right() { return " + second + "; }\n");
    return true;
}

UnitPlanesPrograms::Key UnitPlanesPrograms::transitionKey(const Decks& decks, bool reversed, const Effects& effects,
                                                          Only only)
{
    const auto sourceOf = [&](int deck) {
        return effects[size_t(deck)] ? effects[size_t(deck)]->fragmentSource : nullptr;
    };
    return {FusedCrossfadeProgram::deckKey(decks[0]), FusedCrossfadeProgram::deckKey(decks[1]),
            int(reversed) + 4 * int(only), sourceOf(0), sourceOf(1)};
}

bool UnitPlanesPrograms::useForTransition(GLuint original, const char* vertexSource, const char* fragmentSource,
                                          const Decks& decks, bool reversed, const Effects& effects, Only only)
{
    // A program for one picture alone does not read the other deck: it is one program whatever
    // that deck is, so that fewer programs are built (each stalls the frame it is first used in).
    Decks read = decks;
    Effects readEffects = effects;
    if (only != Only::Both) {
        const bool firstIsB = reversed;
        const size_t unread = (only == Only::First) != firstIsB ? 1 : 0;
        read[unread] = {};
        readEffects[unread] = nullptr;
    }
    return use(transitionKey(read, reversed, readEffects, only), original, vertexSource, read, readEffects,
               [&](std::string& source) {
                   return transitionSource(vertexSource, fragmentSource, read, reversed, readEffects, only, source);
               });
}

bool UnitPlanesPrograms::buildsForTransition(GLuint original, const char* vertexSource, const char* fragmentSource,
                                             const Decks& decks, bool reversed, const Effects& effects)
{
    return built(transitionKey(decks, reversed, effects, Only::Both), original, vertexSource, [&](std::string& source) {
               return transitionSource(vertexSource, fragmentSource, decks, reversed, effects, Only::Both, source);
           }).attributes.programObject != 0;
}

bool UnitPlanesPrograms::useForEffect(GLuint original, const char* vertexSource, const char* fragmentSource,
                                      const FusedCrossfadeProgram::Deck& deck, int channel)
{
    if (channel != 0 && channel != 1) return false;
    Decks decks{};
    decks[size_t(channel)] = deck;
    const Key key{FusedCrossfadeProgram::deckKey(decks[0]), FusedCrossfadeProgram::deckKey(decks[1]), 2 + channel,
                  nullptr, nullptr};
    return use(key, original, vertexSource, decks, Effects{}, [&](std::string& source) {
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
