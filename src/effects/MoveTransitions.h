// The transitions that move or squeeze the two pictures side by side: Slide, Squeeze H and
// Squeeze V. Where a deck has no picture its part of the target is transparent black.
//
// Used only on the thread that drives the renderer, with its GL context current.
#pragma once

#include "effects/BuiltInTransition.h"

namespace prasket {

// Deck A slides out to the left while deck B slides in from the right, both at full size.
class SlideHorizontalTransition : public BuiltInTransition {
public:
    using BuiltInTransition::BuiltInTransition;
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;

private:
    void render(const TextureInfo* texture, float translation);
};

// Deck B pushes in from the far edge and squeezes deck A into the rest of the target: along x
// from the right (horizontal) or along y from the top (vertical).
class SqueezeTransition : public BuiltInTransition {
public:
    SqueezeTransition(const PluginSize* size, bool vertical) : BuiltInTransition(size), vertical(vertical) {}
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;

private:
    bool vertical;
};

class SqueezeHorizontalTransition : public SqueezeTransition {
public:
    explicit SqueezeHorizontalTransition(const PluginSize* size) : SqueezeTransition(size, false) {}
};

class SqueezeVerticalTransition : public SqueezeTransition {
public:
    explicit SqueezeVerticalTransition(const PluginSize* size) : SqueezeTransition(size, true) {}
};

}  // namespace prasket
