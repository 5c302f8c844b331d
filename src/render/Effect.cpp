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

void Effect::renderEffect(PluginRenderData* renderData)
{
    if (!renderData) return;
    const PluginRect rect = renderData->rect();
    const float effectValues[3] = {float(renderData->parameter(0)), float(renderData->parameter(1)),
                                   float(renderData->renderTime())};
    TextureInfo texture{GLenum(renderData->textureTarget(0)), GLuint(renderData->textureID(0))};
    renderEffectInto(&rect, effectValues, &texture, renderData->slot());
}

}  // namespace prasket
