// A GLSL transition's program made again so that it takes the decks' pictures through the
// one-pass deck functions (FusedCrossfadeProgram::deckFunction) instead of from the decks'
// pipes: a deck whose picture nothing changes on its way is converted, scaled, dimmed and
// blended straight from its decoded planes, as its input pass would have drawn its pipe, so the
// pipe is not drawn; a deck of input Pipe is sampled from its pipe. The transition's own source
// must read the decks only through the functions left() and right() of the transitions'
// prologue; they are replaced, everything else of the program is kept, and the values of its
// uniforms are copied from the transition's program at each use. One program per arrangement
// of the decks' inputs, built on first use; the unit owns them. Render thread with the unit's
// context current.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "render/FusedCrossfadeProgram.h"

namespace prasket {

class TransitionPlanesPrograms {
public:
    using Decks = std::array<FusedCrossfadeProgram::Deck, 2>;

    TransitionPlanesPrograms() = default;
    ~TransitionPlanesPrograms();
    TransitionPlanesPrograms(const TransitionPlanesPrograms&) = delete;
    TransitionPlanesPrograms& operator=(const TransitionPlanesPrograms&) = delete;

    // Whether a transition of that fragment source can be drawn this way.
    static bool readsDecksThroughPrologue(const char* fragmentSource);
    // Makes the program for these decks current (deck A's textures on the one-pass program's
    // units for deck A, deck B's on deck B's), with the uniform values that the transition's
    // program `original` holds; `reversed`: the transition's first picture is deck B. False when
    // it cannot be built (nothing is current then).
    bool use(GLuint original, const char* vertexSource, const char* fragmentSource, const Decks& decks, bool reversed);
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
        bool tried = false;
    };
    bool build(Program& program, GLuint original, const char* vertexSource, const char* fragmentSource,
               const Decks& decks, bool reversed);
    std::map<std::tuple<int, int, bool>, Program> _programs;
};

}  // namespace prasket
