// The renderer's passes outside the effect slots as the effects subsystem provides them through
// UnitSources: the border-fill edge effects, the anti-aliasing pass and the deinterlace pass. The
// stages make each once per GL context and call it from the renderer's seams.
//
// Everything runs on the renderer's thread with its GL context current.
#pragma once

#include <cstdint>

#include "render/OpenGLRendererStages.h"

namespace prasket {

// The edge-effect units of the two decks' border fill.
class RenderEdgeEffectUnits {
public:
    virtual ~RenderEdgeEffectUnits() = default;
    // Drops the units and makes them again for the output size in the current context.
    virtual void getEdgeEffectUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat) = 0;
    // Draws the tag's unit into the bars of the bound framebuffer; nothing for a tag without one.
    virtual void renderEdgeEffect(int32_t tag, const EdgeEffectRenderArgs& args, double renderTime) = 0;
};

class RenderFXAAPass {
public:
    virtual ~RenderFXAAPass() = default;
    // Draws the anti-aliased texture over rect of the bound framebuffer.
    virtual void renderFXAA(const TextureInfo& texture, Rect rect) = 0;
};

class RenderDeinterlacePass {
public:
    virtual ~RenderDeinterlacePass() = default;
    // Around the caller's own drawing of its texture on unit 0.
    virtual void bind() = 0;
    virtual void unbind() = 0;
};

}  // namespace prasket
