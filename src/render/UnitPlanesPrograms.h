// A built-in unit's program made again so that it takes the decks' pictures through the one-pass
// deck functions (FusedCrossfadeProgram::deckFunction) instead of from framebuffers: a deck whose
// picture nothing else changes on its way is converted, scaled, dimmed and blended straight from
// its decoded planes, as its input pass would have drawn its pipe, so the pipe is not drawn; a
// deck of input Pipe is sampled from its pipe.
//
// - A transition's source must read the decks only through the functions left() and right() of
//   the transitions' prologue; they are replaced.
// - An effect's source must read its picture only at the pixel it draws, through the one lookup
//   "texture2DRect(tex, gl_TexCoord[0].st)"; the lookup is replaced, so a per-pixel effect and its
//   deck's input pass become one pass.
//
// - A deck's effect of that kind may also be folded into the transition's program (FoldedEffect):
//   its program becomes a function of the deck's picture that the transition reads instead of
//   the deck, so that the deck's effect pipe is not drawn either; only an effect whose names do
//   not clash with the transition's, whose values are copied as the frame set them.
//
// Everything else of the program is kept, and the values of its uniforms are copied from the
// unit's own program at each use. One program per arrangement of the decks' inputs, built on
// first use; the unit owns them. Render thread with the unit's context current.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "render/FoldedEffect.h"
#include "render/FusedCrossfadeProgram.h"
#include "render/OpenGLQuad.h"

namespace prasket {

class UnitPlanesPrograms {
public:
    using Decks = std::array<FusedCrossfadeProgram::Deck, 2>;
    // Per deck, its effect folded into the transition, or null.
    using Effects = std::array<const FoldedEffect*, 2>;

    UnitPlanesPrograms() = default;
    ~UnitPlanesPrograms();
    UnitPlanesPrograms(const UnitPlanesPrograms&) = delete;
    UnitPlanesPrograms& operator=(const UnitPlanesPrograms&) = delete;

    // Whether a transition of that fragment source can be drawn this way.
    static bool readsDecksThroughPrologue(const char* fragmentSource);
    // Whether an effect of that fragment source can be drawn this way.
    static bool readsOnlyItsOwnPixel(const char* fragmentSource);

    // Makes the transition's program for these decks current (deck A's textures on the one-pass
    // program's units for deck A, deck B's on deck B's), with the uniform values that the unit's
    // program `original` holds; `reversed`: the transition's first picture is deck B. False when
    // it cannot be built (nothing is current then).
    // With `effects`, a deck's folded effect lies between the deck and the transition. `only`:
    // the program for where the transition's picture is its first picture alone, or its second
    // alone (the other reads as transparent black, which such a spot weighs by 0).
    enum class Only { Both, First, Second };
    bool useForTransition(GLuint original, const char* vertexSource, const char* fragmentSource, const Decks& decks,
                          bool reversed, const Effects& effects = {}, Only only = Only::Both);
    // Whether useForTransition's program for these decks can be built (building it now).
    bool buildsForTransition(GLuint original, const char* vertexSource, const char* fragmentSource, const Decks& decks,
                             bool reversed, const Effects& effects);
    // Whether an effect of that program can be folded into a transition of those sources.
    static bool foldsInto(const char* transitionVertexSource, const char* transitionFragmentSource,
                          const FoldedEffect& effect);
    // Keeps the values of the effect program's uniforms in `effect`; false when there are more than
    // it holds.
    static bool keepUniformValues(GLuint program, FoldedEffect& effect);
    // The same for an effect over deck `channel` (0 or 1), its textures on that deck's units.
    bool useForEffect(GLuint original, const char* vertexSource, const char* fragmentSource,
                      const FusedCrossfadeProgram::Deck& deck, int channel);
    // Draws the unit's quad with the program made current by a use, after which none is current.
    static void drawQuad(OpenGLQuad& quad);
    // Deletes the programs (the context they were made in is current).
    void release();

private:
    struct Copied {
        GLint from = -1, to = -1;
        GLenum type = 0;
    };
    struct Program {
        GLSLAttributes attributes = {};
        FusedCrossfadeProgram::DeckUniforms decks[2];
        GLint clearAlpha = -1;
        std::vector<Copied> copied;
        // Per deck with a folded effect: its program's uniform locations and this one's, and the
        // effect program they were looked up in.
        std::array<std::vector<std::pair<GLint, GLint>>, 2> effectLocations;
        std::array<GLuint, 2> effectPrograms{};
        bool tried = false;
    };
    // By both decks' inputs, the variant (a transition's reversal, 0 or 1, plus 4 x its Only, or
    // 2 + an effect's deck) and the source of each deck's folded effect.
    using Key = std::tuple<int, int, int, const char*, const char*>;
    template <class Source>
    Program& built(const Key& key, GLuint original, const char* vertexSource, Source&& source);
    static Key transitionKey(const Decks& decks, bool reversed, const Effects& effects, Only only);
    static bool transitionSource(const char* vertexSource, const char* fragmentSource, const Decks& decks,
                                 bool reversed, const Effects& effects, Only only, std::string& source);
    template <class Source>
    bool use(const Key& key, GLuint original, const char* vertexSource, const Decks& decks, const Effects& effects,
             Source&& source);
    bool build(Program& program, GLuint original, const char* vertexSource, const std::string& fragmentSource);
    static void lookUpEffectUniforms(Program& program, int deck, GLuint effectProgram);
    std::map<Key, Program> _programs;
};

}  // namespace prasket
