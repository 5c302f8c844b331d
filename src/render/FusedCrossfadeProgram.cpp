#include "render/FusedCrossfadeProgram.h"

#include <string>

#include "render/ColourConversionShaders.h"
#include "render/PlaneConversionPrograms.h"

namespace prasket {

namespace {

std::string replaced(std::string text, char placeholder, char with)
{
    for (char& c : text)
        if (c == placeholder) c = with;
    return text;
}

// One deck's colour at view pixel p, as its pipe would hold it there; '@' stands for the deck's
// prefix. Planes outside the placed picture give the pipe's cleared colour.
std::string deckFunction(const FusedCrossfadeProgram::Deck& deck, bool gathers, char prefix)
{
    using Input = FusedCrossfadeProgram::Input;
    std::string body;
    switch (deck.input) {
        case Input::None:
            body = "    return vec4(0.0);\n";
            break;
        case Input::Pipe:
            body = "    return texture2DRect(@0, p);\n";
            break;
        default: {
            const bool exact = deck.pixelOnPixel;
            const char* picture = deck.input == Input::UYVY   ? (exact ? "uyvyExact(@0, " : "uyvyPicture(@0, ")
                                  : deck.input == Input::YUYV ? (exact ? "yuyvExact(@0, " : "yuyvPicture(@0, ")
                                  : exact                     ? "planar420Exact(@0, @1, @2, "
                                  : gathers                   ? "planar420Gathered(@0, @1, @2, "
                                                              : "planar420Picture(@0, @1, @2, ";
            body = std::string(
                       "    if (any(lessThan(p, @place.xy)) || any(greaterThanEqual(p, @place.zw)))\n"
                       "        return vec4(0.0, 0.0, 0.0, clearAlpha);\n"
                       "    vec3 rgb = ") +
                   picture +
                   "@size, (p - @place.xy) * @scale);\n"
                   // Stored in 8 bits, as the pipe would have stored it.
                   "    return floor(vec4(rgb, 1.0) * @level * 255.0 + 0.5) / 255.0;\n";
        }
    }
    return replaced(
        "uniform sampler2DRect @0, @1, @2;\n"
        "uniform vec4 @place;\n"
        "uniform vec2 @scale, @size;\n"
        "uniform float @level;\n"
        "vec4 deck@(vec2 p)\n"
        "{\n" +
            body + "}\n",
        '@', prefix);
}

}  // namespace

FusedCrossfadeProgram::~FusedCrossfadeProgram()
{
    release();
}

bool FusedCrossfadeProgram::build(Program& program, const Deck& a, const Deck& b)
{
    const bool gathers = PlaneConversionPrograms::contextGathers();
    // texture2DRect is the one lookup the shared functions use; GLSL 4.00 spells it texture.
    std::string source = gathers ? "#version 400 compatibility\n#define texture2DRect texture\n"
                                 : "#version 110\n#extension GL_ARB_texture_rectangle : enable\n";
    source += kPlanePictureFunctions;
    if (gathers) source += kPlanar420GatheredFunction;
    source += "uniform vec4 weightA, weightB;\nuniform float clearAlpha;\n";
    source += deckFunction(a, gathers, 'a');
    source += deckFunction(b, gathers, 'b');
    source +=
        "void main()\n"
        "{\n"
        "    vec2 p = gl_TexCoord[0].st;\n"
        "    gl_FragColor = weightA * decka(p) + weightB * deckb(p);\n"
        "}\n";
    program.attributes.vertexShaderSource = kPassThroughVertexShader;
    program.attributes.fragmentShaderSource = source.c_str();
    const bool built = GetAndValidateProgramObject(program.attributes, "fused_crossfade");
    program.attributes.vertexShaderSource = nullptr;
    program.attributes.fragmentShaderSource = nullptr;
    if (!built || program.attributes.programObject == 0) return false;
    EnableShader(program.attributes);
    const char* const samplers[2][3] = {{"a0", "a1", "a2"}, {"b0", "b1", "b2"}};
    const char* const names[2][4] = {{"aplace", "ascale", "asize", "alevel"}, {"bplace", "bscale", "bsize", "blevel"}};
    for (int deck = 0; deck < 2; ++deck) {
        for (int unit = 0; unit < 3; ++unit)
            if (const GLint at = glGetUniformLocation(program.attributes.programObject, samplers[deck][unit]); at >= 0)
                glUniform1i(at, deck * kDeckUnits + unit);
        DeckUniforms& uniforms = program.decks[deck];
        uniforms.place = glGetUniformLocation(program.attributes.programObject, names[deck][0]);
        uniforms.scale = glGetUniformLocation(program.attributes.programObject, names[deck][1]);
        uniforms.size = glGetUniformLocation(program.attributes.programObject, names[deck][2]);
        uniforms.level = glGetUniformLocation(program.attributes.programObject, names[deck][3]);
    }
    program.weightA = glGetUniformLocation(program.attributes.programObject, "weightA");
    program.weightB = glGetUniformLocation(program.attributes.programObject, "weightB");
    program.clearAlpha = glGetUniformLocation(program.attributes.programObject, "clearAlpha");
    DisableShader();
    return true;
}

bool FusedCrossfadeProgram::use(const Deck& deckA, const Deck& deckB, const CrossfadeWeights& weights, float clearAlpha)
{
    const auto index = [](const Deck& deck) { return int(deck.input) + (deck.pixelOnPixel ? kInputs : 0); };
    Program& program = _programs[index(deckA)][index(deckB)];
    if (!program.tried) {
        program.tried = true;
        build(program, deckA, deckB);
    }
    if (program.attributes.programObject == 0) return false;
    EnableShader(program.attributes);
    const Deck* decks[2] = {&deckA, &deckB};
    for (int index = 0; index < 2; ++index) {
        const Deck& deck = *decks[index];
        const DeckUniforms& uniforms = program.decks[index];
        if (uniforms.place < 0) continue;  // a deck drawn from its pipe, or absent
        const Rect& at = deck.placement;
        glUniform4f(uniforms.place, float(at.x), float(at.y), float(at.x + at.width), float(at.y + at.height));
        glUniform2f(uniforms.scale, at.width > 0.0 ? float(deck.span.width / at.width) : 0.0f,
                    at.height > 0.0 ? float(deck.span.height / at.height) : 0.0f);
        glUniform2f(uniforms.size, float(deck.picture.width), float(deck.picture.height));
        glUniform1f(uniforms.level, deck.level);
    }
    glUniform4f(program.weightA, weights.colourA, weights.colourA, weights.colourA, weights.alphaA);
    glUniform4f(program.weightB, weights.colourB, weights.colourB, weights.colourB, weights.alphaB);
    if (program.clearAlpha >= 0) glUniform1f(program.clearAlpha, clearAlpha);
    return true;
}

void FusedCrossfadeProgram::done()
{
    DisableShader();
}

void FusedCrossfadeProgram::release()
{
    for (auto& row : _programs)
        for (Program& program : row) {
            if (program.attributes.programObject != 0) DeleteProgramObject(program.attributes);
            program = Program{};
        }
}

}  // namespace prasket
