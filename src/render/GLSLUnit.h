// GLSLKit builds one named program of the embedded shader sources (GLSLResources) for an
// effect; GLSLUnit adds the full-size quad, the sampler set-up, the uniform setters and the
// standard effect drawing: the input texture through the program over the quad. Every GLSL
// effect unit and the renderer's output colour correction derive from GLSLUnit.
//
// Built, drawn and freed on the thread that drives the renderer, with its GL context current:
// the program is compiled and the samplers set once, in the constructor. No locks.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "render/Effect.h"
#include "render/GLSLKitProgram.h"
#include "render/GLSLUniforms.h"
#include "render/OpenGLQuad.h"
#include "render/UnitPlanesPrograms.h"

namespace prasket {

class GLSLKit : public Effect, public GLSLKitProgram {
public:
    // Builds the program of that name, unless the GL lacks the shader extensions; a unit
    // without a program draws with the fixed pipeline.
    explicit GLSLKit(const std::string& name);
    ~GLSLKit() override;

    // The uniform's location, or -1; a name the program lacks is logged the first time only.
    GLint uniformLocation(const char* name) const;

protected:
    bool getShadersFromBinaryResource(const std::string& name);
    bool getProgramObject(const std::string& name);
};

class GLSLUnit : public GLSLUniformUnit<GLSLKit> {
public:
    GLSLUnit(const std::string& name, const PluginSize* size, const SamplerDictionary& samplers);

    // Each unit sets its uniforms here from the effect values and the rect.
    virtual void updateUniformsWithEffectValues(const float* effectValues, const PluginRect* rect);
    // YES for units that read outside the picture and need its border colour.
    virtual bool clampToBorder() { return false; }
    void renderEffectInto(const PluginRect* rect, const float* effectValues, TextureInfo* textureInfo,
                          uint32_t effectSlot) override;
    // A unit drawn by renderEffectInto whose program reads its picture only at the pixel drawn
    // (UnitPlanesPrograms::readsOnlyItsOwnPixel); a unit that draws otherwise says no.
    bool drawsFromPlanes() const override;
    bool drawEffectFromPlanes(const PluginRect* rect, const float* effectValues,
                              const FusedCrossfadeProgram::Deck& deck, int channel) override;
    bool foldFromPlanes(const PluginRect* rect, const float* effectValues, FoldedEffect& folded) override;
    // Draws with another quad from now on; the renderer's output colour correction uses its own.
    void setQuad(std::shared_ptr<OpenGLQuad> newQuad);

protected:
    std::shared_ptr<OpenGLQuad> quad;

private:
    std::unique_ptr<UnitPlanesPrograms> _planesPrograms;  // made on first use
    // The program is built once, so its source is read once, not on every frame.
    mutable std::optional<bool> _readsOnlyItsOwnPixel;
};

}  // namespace prasket
