// The crossfades drawn with the fixed pipeline's blend state: Dissolve and Fade To Black.
//
// Used only on the thread that drives the renderer, with its GL context current. Each leaves
// blending off, depth writes on and the blend colour white.
#pragma once

#include "effects/BuiltInTransition.h"

namespace prasket {

// Deck A scaled by 1 - m, then deck B laid over it with weight m: B m + A (1 - m)^2. That is
// not a linear crossfade (at m = 0.5 it gives 0.25 A + 0.5 B), but it is how the dissolve has
// always looked, dipping slightly in the middle, and performers time their mixes by it.
class DissolveTransition : public BuiltInTransition {
public:
    using BuiltInTransition::BuiltInTransition;
    bool crossfadeWeights(float mix, CrossfadeWeights& weights) const override;
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;
    bool replacesWholeTarget() const override { return true; }
};

// Deck A fades to transparent black over the first half of the crossfader, deck B fades in
// from it over the second; all four components are scaled.
class FadeToBlackTransition : public BuiltInTransition {
public:
    using BuiltInTransition::BuiltInTransition;
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;
    bool replacesWholeTarget() const override { return true; }
};

}  // namespace prasket
