/*
 * Answers the plug-in queries with the base class's fixed replies and unpacks render data into
 * plain values for the concrete unit's virtual calls. The three entry points share EffectValues
 * and differ in where the picture comes from or goes: a texture, a deck's planes, or a folded
 * effect. Without render data they do nothing, and the two planes calls return false.
 */
#include "render/Effect.h"

namespace prasket {

bool Effect::respondsToQuery(uint32_t code)
{
    // Not "blnd": a built-in effect never asks for unblended frames.
    return code == kQueryContinuous || code == kQueryDepthBuffer || code == kQueryManipulatesView;
}

PluginObject Effect::queryObject(uint32_t code)
{
    switch (code) {
        case kQueryContinuous:
        case kQueryDepthBuffer:
            return PluginObject::boolean(false);
        case kQueryManipulatesView:
            return PluginObject::boolean(manipulatedView());
        default:
            return {};
    }
}

namespace {

// The initialiser order must match kEffectValue1, kEffectValue2 and kEffectRenderTime. Units get
// pointers into this local copy, which are valid only during the call.
struct EffectValues {
    explicit EffectValues(PluginRenderData& data)
        : rect(data.rect()), values{float(data.parameter(0)), float(data.parameter(1)), float(data.renderTime())}
    {
    }
    PluginRect rect;
    float values[3];
};

}  // namespace

void Effect::renderEffect(PluginRenderData* renderData)
{
    if (!renderData) return;
    const EffectValues effect(*renderData);
    TextureInfo texture{GLenum(renderData->textureTarget(0)), GLuint(renderData->textureID(0))};
    renderEffectInto(&effect.rect, effect.values, &texture, renderData->slot());
}

bool Effect::renderEffectFromPlanes(PluginRenderData* renderData, const FusedCrossfadeProgram::Deck& deck, int channel)
{
    if (!renderData) return false;
    const EffectValues effect(*renderData);
    return drawEffectFromPlanes(&effect.rect, effect.values, deck, channel);
}

bool Effect::foldEffectFromPlanes(PluginRenderData* renderData, FoldedEffect& folded)
{
    if (!renderData) return false;
    const EffectValues effect(*renderData);
    return foldFromPlanes(&effect.rect, effect.values, folded);
}

}  // namespace prasket
