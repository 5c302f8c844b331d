// A deck's effect taken into the transition's one pass from the decks' planes, instead of drawn
// into the deck's effect pipe for the transition to read: the effect unit's program, its sources,
// and the values its uniforms held when the frame set it up for this deck (the same unit may
// draw another slot, with other values, before the transition is drawn). Filled by the effect's
// unit (GLSLUnit::foldFromPlanes), read by UnitPlanesPrograms; valid for one frame.
#pragma once

#include <epoxy/gl.h>

#include <array>

namespace prasket {

struct FoldedEffect {
    static constexpr int kMaxUniforms = 16;
    struct Uniform {
        GLint location = -1;  // in the unit's own program
        GLenum type = 0;
        std::array<GLfloat, 4> floats{};
        std::array<GLint, 4> ints{};
    };
    GLuint program = 0;
    const char* vertexSource = nullptr;
    const char* fragmentSource = nullptr;
    int uniformCount = 0;
    std::array<Uniform, kMaxUniforms> uniforms{};

    bool folds() const { return program != 0 && fragmentSource != nullptr; }
};

}  // namespace prasket
