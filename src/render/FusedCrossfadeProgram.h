// The renderer's own crossfade drawn in one pass into the view, each deck taken straight from
// its decoded planes where nothing changes its picture on the way to the mix: the pass converts
// and scales the planes as the deck's input pass would have drawn them into its pipe (the same
// per-pixel conversion, clamping and rounding, the same placement, brightness and empty border)
// and mixes the two decks by the transition's weights, so that neither deck's pipe is drawn. A
// deck whose picture the pipeline does change is sampled from its pipe instead; an absent deck
// counts as transparent black. A deck with frame blending lays its next picture over the first
// in the same pass, as its input pass lays it. One program per pair of deck inputs, built on
// first use; the renderer owns them. Render thread with the renderer's context current.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "kit/GLSLUtils.h"
#include "render/Geometry.h"
#include "render/RenderAttributes.h"

namespace prasket {

class FusedCrossfadeProgram {
public:
    enum class Input : uint8_t { None, Pipe, Planar420, UYVY, YUYV };
    static constexpr int kInputs = 5;
    // Deck A's textures lie on units 0.., deck B's on units kDeckUnits.. (a pipe's on the first);
    // their blended next pictures' on kBlendUnits.. and kBlendUnits + kDeckUnits...
    static constexpr int kDeckUnits = 3;
    static constexpr int kBlendUnits = 2 * kDeckUnits;

    struct Deck {
        Input input = Input::None;
        // Planes only: the picture's size in pixels, the rectangle of the view it covers (x, y,
        // width, height in pixels, as the input pass places it), the texture coordinates that
        // rectangle spans, and the deck's brightness (0..1).
        Size picture;
        Rect placement;
        Size span;
        float level = 1.0f;
        // The picture lies pixel on pixel on the view (PlaneConversionPrograms::pixelOnPixel).
        bool pixelOnPixel = false;
        // Frame blending (planes only): the next picture's input (None without), its size, and
        // the share it is laid over the first with (the blend's mix; it is dimmed by the level as
        // the first is); it takes the first picture's placement and texture coordinates.
        Input blendInput = Input::None;
        Size blendPicture;
        bool blendPixelOnPixel = false;
        float blendShare = 0.0f;
    };

    FusedCrossfadeProgram() = default;
    ~FusedCrossfadeProgram();
    FusedCrossfadeProgram(const FusedCrossfadeProgram&) = delete;
    FusedCrossfadeProgram& operator=(const FusedCrossfadeProgram&) = delete;

    // Makes the program for the two decks' inputs current and sets it up; texture coordinate 0
    // of the quad drawn must be the view's pixel coordinates. False when it cannot be built.
    bool use(const Deck& deckA, const Deck& deckB, const CrossfadeWeights& weights, float clearAlpha);
    static void done();
    // Deletes the programs (the context they were made in is current).
    void release();

    // What the one-pass programs share with a transition's program drawn from the decks' planes
    // (UnitPlanesPrograms): the function "vec4 deck<prefix>(vec2 p)" with its uniforms,
    // which gives the deck's colour at pixel p of the target as its pipe would hold it there (a
    // deck of input Pipe: its pipe's texture, on the deck's first unit); the lookup of its
    // uniforms in a program (current), which also sets its samplers to the deck's units (deck
    // 0 is prefix 'a', 1 'b'); their setting for a frame; and a key of the deck's program.
    struct DeckUniforms {
        GLint place = -1, scale = -1, size = -1, level = -1, blendSize = -1, blendShare = -1;
    };
    static std::string deckFunction(const Deck& deck, bool gathers, char prefix);
    static DeckUniforms deckUniforms(GLuint program, int deck);
    static void setDeckUniforms(const DeckUniforms& uniforms, const Deck& deck);
    static int deckKey(const Deck& deck);
    // Builds the record's program from those sources (the record keeps no pointer to them).
    static bool buildProgram(GLSLAttributes& attributes, const char* vertexSource, const std::string& fragmentSource,
                             const char* name);

private:
    struct Program {
        GLSLAttributes attributes = {};
        DeckUniforms decks[2];
        GLint weightA = -1, weightB = -1, clearAlpha = -1;
        bool tried = false;
    };
    bool build(Program& program, const Deck& a, const Deck& b);
    // By both decks' inputs (each with its blended picture's), pixel on pixel or not.
    std::map<std::pair<int, int>, Program> _programs;
};

}  // namespace prasket
