#include "effects/BlendStateTransitions.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace prasket {

namespace {

void beginBlending()
{
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
}

void endBlending()
{
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

// Deck A's colour is scaled by 1 - m and its alpha kept, then deck B is blended over with m.
bool DissolveTransition::crossfadeWeights(float mix, CrossfadeWeights& weights) const
{
    const float m = std::clamp(mix, 0.0f, 1.0f);
    weights = {(1.0f - m) * (1.0f - m), 1.0f - m, m, m};
    return true;
}

void DissolveTransition::renderTransitionIntoRect(const PluginRect*, const TextureInfo* textureInfo1,
                                                  const TextureInfo* textureInfo2,
                                                  RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes) return;
    const float mix = transitionAttributes->mix;
    const float weight1 = 1.0f - mix;
    beginBlending();
    bool replaced = false;
    if (weight1 > 0.0f && present(textureInfo1)) {
        // Colour scaled, alpha kept: the target becomes texture 1 x weight1.
        glBlendFunc(GL_CONSTANT_COLOR, GL_ZERO);
        glBlendColor(weight1, weight1, weight1, 1.0f);
        drawWhole(textureInfo1);
        replaced = true;
    }
    if (mix > 0.0f && present(textureInfo2)) {
        if (mix != 1.0f && !replaced) clearTarget();
        glBlendFunc(GL_CONSTANT_ALPHA, mix == 1.0f ? GL_ZERO : GL_ONE_MINUS_CONSTANT_ALPHA);
        glBlendColor(1.0f, 1.0f, 1.0f, mix);
        drawWhole(textureInfo2);
        replaced = true;
    }
    if (!replaced) clearTarget();
    endBlending();
}

void FadeToBlackTransition::renderTransitionIntoRect(const PluginRect*, const TextureInfo* textureInfo1,
                                                     const TextureInfo* textureInfo2,
                                                     RenderTransitionAttributes* transitionAttributes, const float*)
{
    if (!transitionAttributes) return;
    const float mix = transitionAttributes->mix;
    const bool first = mix < 0.5f;
    const float weight = first ? 1.0f - 2.0f * mix : 2.0f * mix - 1.0f;
    const TextureInfo* texture = first ? textureInfo1 : textureInfo2;
    beginBlending();
    // A weight of 0 is the black the fade passes through: the target is cleared rather than left
    // holding the previous frame.
    if (weight > 0.0f && present(texture)) {
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ZERO);
        glBlendColor(1.0f, 1.0f, 1.0f, weight);
        drawWhole(texture);
    } else {
        clearTarget();
    }
    endBlending();
}

}  // namespace prasket
