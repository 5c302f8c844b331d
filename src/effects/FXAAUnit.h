// The two single-program passes that the renderer runs outside the effect slots: fast
// approximate anti-aliasing of the finished mix, and deinterlacing of the picture-in-picture
// camera frame (only the even field is kept). A pass whose program does not build draws nothing
// (anti-aliasing) or leaves the caller's own drawing unchanged (deinterlace).
//
// Made, used and freed on the thread that drives the renderer, with its GL context current.
#pragma once

#include "effects/EffectProgram.h"
#include "render/EffectPasses.h"

namespace prasket {

class FXAAUnit : public RenderFXAAPass {
public:
    FXAAUnit();
    void renderFXAA(const TextureInfo& texture, Rect rect) override;
    bool hasProgram() const { return program.valid(); }

private:
    EffectProgram program;
    GLint uniformLoc[2];
};

class DeinterlaceUnit : public RenderDeinterlacePass {
public:
    DeinterlaceUnit();
    void bind() override;
    void unbind() override;
    // Draws the texture over rect by itself, texture coordinates equal to vertex coordinates.
    void renderDeinterlace(const TextureInfo& texture, Rect rect);
    bool hasProgram() const { return program.valid(); }

private:
    EffectProgram program;
};

// One quad over rect whose texture coordinates equal its vertex coordinates.
void drawPixelQuad(Rect rect);

}  // namespace prasket
