/*
 * Draws the weighted sum of two decks in one pass, converting their planes in the fragment shader.
 * Since the shader text depends on each deck's input kinds, use looks up a program by the two deck
 * keys, builds it at first need, and sets the uniforms that vary from frame to frame. In the
 * generated source each deck has its own function and uniforms, told apart by the prefix a or b. A
 * successful use leaves the program enabled for the caller's drawing, and done ends it.
 */
#include "render/FusedCrossfadeProgram.h"

#include <string>

#include "render/ColourConversionShaders.h"
#include "render/PlaneConversionPrograms.h"

namespace prasket {

namespace {

// Changes every occurrence, so the template text can use the placeholder character for nothing but
// the prefix.
std::string replaced(std::string text, char placeholder, char with)
{
    for (char& c : text)
        if (c == placeholder) c = with;
    return text;
}

// The shared function that converts a picture of that input from the samplers named first (and
// the two after it for 4:2:0 planes), up to its size argument.
std::string pictureCall(FusedCrossfadeProgram::Input input, bool exact, bool gathers, int first)
{
    using Input = FusedCrossfadeProgram::Input;
    // The text still carries the placeholder: first = 3 gives @3, which deckFunction later turns
    // into a3 or b3. Packed inputs take one sampler, planar ones three in a row.
    const std::string unit = "@" + std::to_string(first);
    if (input == Input::UYVY) return (exact ? "uyvyExact(" : "uyvyPicture(") + unit + ", ";
    if (input == Input::YUYV) return (exact ? "yuyvExact(" : "yuyvPicture(") + unit + ", ";
    const std::string planes = unit + ", @" + std::to_string(first + 1) + ", @" + std::to_string(first + 2) + ", ";
    return (exact ? "planar420Exact(" : gathers ? "planar420Gathered(" : "planar420Picture(") + planes;
}

}  // namespace

// One deck's colour at view pixel p, as its pipe would hold it there; '@' stands for the deck's
// prefix. Planes outside the placed picture give the pipe's cleared colour.
std::string FusedCrossfadeProgram::deckFunction(const Deck& deck, bool gathers, char prefix)
{
    std::string body;
    switch (deck.input) {
        case Input::None:
            body = "    return vec4(0.0);\n";
            break;
        case Input::Pipe:
            body = "    return texture2DRect(@0, p);\n";
            break;
        default:
            // The bounds test is half open, so a pixel on the right or top edge counts as outside.
            // The level scales alpha as well as colour, and the result is rounded to steps of
            // 1/255: colour 1.0 at level 0.5 gives floor(127.5 + 0.5) = 128, stored as 128/255.
            body =
                "    if (any(lessThan(p, @place.xy)) || any(greaterThanEqual(p, @place.zw)))\n"
                "        return vec4(0.0, 0.0, 0.0, clearAlpha);\n"
                "    vec2 at = (p - @place.xy) * @scale;\n"
                "    vec3 rgb = " +
                pictureCall(deck.input, deck.pixelOnPixel, gathers, 0) +
                "@size, at);\n"
                // Stored in 8 bits, as the pipe would have stored it.
                "    vec4 first = floor(vec4(rgb, 1.0) * @level * 255.0 + 0.5) / 255.0;\n";
            if (deck.blendInput == Input::None) {
                body += "    return first;\n";
            } else {
                // The next picture, dimmed as the first, blended over the stored first one (whose
                // alpha it keeps), and stored again.
                body += "    vec3 next = " + pictureCall(deck.blendInput, deck.blendPixelOnPixel, gathers, 3) +
                        "@bsize, at);\n"
                        "    vec3 blended = clamp(next, 0.0, 1.0) * @level * @share + first.rgb * (1.0 - @share);\n"
                        "    return vec4(floor(blended * 255.0 + 0.5) / 255.0, first.a);\n";
            }
    }
    // Every deck declares the full set of uniforms, whatever its body reads. Those the linked
    // program does not use have location -1, which the uniform code takes as the sign to skip
    // them.
    return replaced(
        "uniform sampler2DRect @0, @1, @2, @3, @4, @5;\n"
        "uniform vec4 @place;\n"
        "uniform vec2 @scale, @size, @bsize;\n"
        "uniform float @level, @share;\n"
        "vec4 deck@(vec2 p)\n"
        "{\n" +
            body + "}\n",
        '@', prefix);
}

FusedCrossfadeProgram::DeckUniforms FusedCrossfadeProgram::deckUniforms(GLuint program, int deck)
{
    const std::string prefix(1, deck == 0 ? 'a' : 'b');
    const auto location = [&](const char* name) { return glGetUniformLocation(program, (prefix + name).c_str()); };
    // glUniform1i writes to the program in use, so the program must be enabled before this runs.
    // Samplers 0 to 2 belong to the first picture and 3 to 5 to the blended one: b1 gets unit
    // kDeckUnits + 1, and b4 gets kBlendUnits + kDeckUnits + 1.
    for (int unit = 0; unit < 6; ++unit)
        if (const GLint at = location(std::to_string(unit).c_str()); at >= 0)
            glUniform1i(at, unit < 3 ? deck * kDeckUnits + unit : kBlendUnits + deck * kDeckUnits + unit - 3);
    DeckUniforms uniforms;
    uniforms.place = location("place");
    uniforms.scale = location("scale");
    uniforms.size = location("size");
    uniforms.level = location("level");
    uniforms.blendSize = location("bsize");
    uniforms.blendShare = location("share");
    return uniforms;
}

void FusedCrossfadeProgram::setDeckUniforms(const DeckUniforms& uniforms, const Deck& deck)
{
    if (uniforms.place < 0) return;  // a deck drawn from its pipe, or absent
    const Rect& at = deck.placement;
    glUniform4f(uniforms.place, float(at.x), float(at.y), float(at.x + at.width), float(at.y + at.height));
    // Source pixels per view pixel: a span 1920 wide placed 960 wide gives 2. An empty placement
    // gives 0 instead of a division by zero.
    glUniform2f(uniforms.scale, at.width > 0.0 ? float(deck.span.width / at.width) : 0.0f,
                at.height > 0.0 ? float(deck.span.height / at.height) : 0.0f);
    glUniform2f(uniforms.size, float(deck.picture.width), float(deck.picture.height));
    glUniform1f(uniforms.level, deck.level);
    if (uniforms.blendShare >= 0) {
        glUniform2f(uniforms.blendSize, float(deck.blendPicture.width), float(deck.blendPicture.height));
        glUniform1f(uniforms.blendShare, deck.blendShare);
    }
}

bool FusedCrossfadeProgram::buildProgram(GLSLAttributes& attributes, const char* vertexSource,
                                         const std::string& fragmentSource, const char* name)
{
    // The attributes only borrow the source pointers for the build. They are cleared afterwards
    // because the fragment text belongs to the caller's string, which the stored program outlives.
    attributes.vertexShaderSource = vertexSource;
    attributes.fragmentShaderSource = fragmentSource.c_str();
    const bool built = GetAndValidateProgramObject(attributes, name);
    attributes.vertexShaderSource = nullptr;
    attributes.fragmentShaderSource = nullptr;
    return built && attributes.programObject != 0;
}

int FusedCrossfadeProgram::deckKey(const Deck& deck)
{
    // Packs the four choices that shape the shader text into one number, as digits of mixed base.
    // Pixel on pixel adds kInputs, a blend input of value 2 adds 4 * kInputs, and the blend's
    // pixel on pixel adds 2 * kInputs * kInputs. Keys stay distinct as long as every input value
    // is below kInputs. A new choice that alters deckFunction's text needs a place here too.
    return int(deck.input) +
           kInputs * (int(deck.pixelOnPixel) + 2 * (int(deck.blendInput) + kInputs * int(deck.blendPixelOnPixel)));
}

FusedCrossfadeProgram::~FusedCrossfadeProgram()
{
    release();
}

bool FusedCrossfadeProgram::build(Program& program, const Deck& a, const Deck& b)
{
    // The version line has to open the source, and GLSL wants functions declared before use, so
    // the shared functions come next, then the deck functions, then main.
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
    if (!buildProgram(program.attributes, kPassThroughVertexShader, source, "fused_crossfade")) return false;
    // Enabled here so that deckUniforms can assign the sampler units, which stay with the program
    // and need no setting per frame.
    EnableShader(program.attributes);
    const GLuint object = program.attributes.programObject;
    for (int deck = 0; deck < 2; ++deck)
        program.decks[deck] = deckUniforms(object, deck);
    program.weightA = glGetUniformLocation(program.attributes.programObject, "weightA");
    program.weightB = glGetUniformLocation(program.attributes.programObject, "weightB");
    program.clearAlpha = glGetUniformLocation(program.attributes.programObject, "clearAlpha");
    DisableShader();
    return true;
}

bool FusedCrossfadeProgram::use(const Deck& deckA, const Deck& deckB, const CrossfadeWeights& weights, float clearAlpha)
{
    // The lookup creates an empty entry for a new pair of keys. Marking it tried before building
    // means a failed build is not repeated each frame; later calls return false until release
    // empties the map.
    Program& program = _programs[{deckKey(deckA), deckKey(deckB)}];
    if (!program.tried) {
        program.tried = true;
        build(program, deckA, deckB);
    }
    if (program.attributes.programObject == 0) return false;
    EnableShader(program.attributes);
    // Placement, sizes and levels are not part of the key, so decks that differ only in these
    // share a program and the values are set on every use.
    setDeckUniforms(program.decks[0], deckA);
    setDeckUniforms(program.decks[1], deckB);
    // Colour and alpha have separate weights, so the vector repeats the colour weight three times
    // and puts the alpha weight last.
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
    // The GL context that owns the programs must be current, also when the destructor calls this.
    // Clearing the map forgets failed attempts too, so the next use builds again.
    for (auto& [inputs, program] : _programs)
        if (program.attributes.programObject != 0) DeleteProgramObject(program.attributes);
    _programs.clear();
}

}  // namespace prasket
