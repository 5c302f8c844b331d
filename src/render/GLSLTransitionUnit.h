// GLSLTransitionKit builds one named program of the embedded shader sources for a transition,
// compiling and linking it itself with its own console lines and alerts; GLSLTransitionUnit adds
// the quad, the sampler set-up, the uniform setters and the standard transition drawing: at a
// mix of exactly 0 or 1 the picture it ends on without the program, in between both pictures
// through the program, and with a picture missing the fixed-pipeline crossfade of what is there.
// Every GLSL transition unit, the default crossfade included, derives from GLSLTransitionUnit.
//
// Built, drawn and freed on the thread that drives the renderer, with its GL context current.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "render/GLSLKitProgram.h"
#include "render/GLSLUniforms.h"
#include "render/OpenGLQuad.h"
#include "render/Transition.h"
#include "render/UnitPlanesPrograms.h"

namespace prasket {

// The transition kit's program record; the same layout as the effect kit's.
using GLSLTransitionAttributes = GLSLAttributes;

class GLSLTransitionKit : public Transition, public GLSLKitProgram {
public:
    GLSLTransitionKit(const std::string& name, const PluginSize* size);
    ~GLSLTransitionKit() override;

    // The uniform's location, or -1; a name the program lacks is logged the first time only.
    GLint uniformLocation(const char* name) const;

protected:
    bool getShadersFromBinaryResource(const std::string& name);
    // Compiles and links the record's sources itself, alerting on each stage that fails.
    bool getProgramObject(const std::string& name);
};

class GLSLTransitionUnit : public GLSLUniformUnit<GLSLTransitionKit> {
public:
    GLSLTransitionUnit(const std::string& name, const PluginSize* size, const SamplerDictionary& samplers);

    // Each unit sets its uniforms here from the frame's transition record.
    virtual void updateUniformsWithTransitionAttributes(RenderTransitionAttributes* transitionAttributes);
    // The mix used when only one picture is present.
    virtual float translateWintrevelMix(float mix) { return mix; }
    // YES when the second picture goes to texture unit 0 and the first to unit 1.
    virtual bool reverseTextures() { return false; }
    // Draws the texture with the fixed pipeline at a constant alpha: channel 0 (or alpha 1)
    // replaces the target scaled by alpha, a later channel is laid over it. Blending on or off is
    // the caller's choice.
    void render(const TextureInfo* texture, float alpha, int32_t channel);
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;
    // Whether renderTransitionFromPlanes can draw the unit: a unit whose drawing between the
    // ends is its program alone, and whose program reads the pictures through the prologue.
    virtual bool drawsDecksFromPlanes() const { return false; }
    // The transition between its ends (the crossfader strictly between 0 and 1) into the bound
    // framebuffer, with the decks' pictures as `decks` gives them (see UnitPlanesPrograms);
    // the caller has bound their textures on the one-pass units. False when the program for them
    // cannot be built; nothing is drawn then.
    // With `effects`, a deck's effect folded in between the deck and the transition; `whole`: one
    // program over the whole quad even where onePictureSpans knows spans.
    bool renderTransitionFromPlanes(const UnitPlanesPrograms::Decks& decks,
                                    RenderTransitionAttributes* transitionAttributes,
                                    const UnitPlanesPrograms::Effects& effects = {}, bool whole = false);
    // Where the unit's picture, as last set up, is its first picture alone or its second alone, along
    // the pipeline's x axis (or y when `vertical`): below `firstUntil` the first, from `secondFrom`
    // on the second (pipeline pixels, whatever lies between shows both); false when the unit does
    // not know. Drawn from the planes, those spans read only the picture they show.
    struct OnePictureSpans {
        bool vertical = false;
        float firstUntil = 0.0f, secondFrom = 0.0f;
    };
    virtual bool onePictureSpans(OnePictureSpans&) const { return false; }
    // Whether a deck's effect of that kind can be folded into the unit's drawing from the planes.
    bool foldsEffect(const FoldedEffect& effect);
    // Whether renderTransitionFromPlanes's program for these decks and effects can be built.
    bool buildsFromPlanes(const UnitPlanesPrograms::Decks& decks, const UnitPlanesPrograms::Effects& effects);

protected:
    std::unique_ptr<OpenGLQuad> quad;

private:
    std::unique_ptr<UnitPlanesPrograms> _planesPrograms;  // made on first use
    // foldsEffect's answers by the effect's source, which does not change (read once, not every frame).
    std::map<const char*, bool> _folds;
};

}  // namespace prasket
