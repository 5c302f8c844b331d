// The transitions that turn the pictures in perspective: Flip H and Flip V (one picture turns
// away edge-on, the other turns in from edge-on) and Cube (two faces of a cube turning about its
// centre). Value 1 sets the field of view, 40 to 120 degrees; at either end of the crossfader
// the picture lies flat and fills the target exactly.
//
// Used only on the thread that drives the renderer, with its GL context current. The projection
// and model-view matrices are restored afterwards.
#pragma once

#include "effects/BuiltInTransition.h"

namespace prasket {

class PerspectiveTransition : public BuiltInTransition {
public:
    using BuiltInTransition::BuiltInTransition;

protected:
    // Sets a perspective of the field of view with the eye where the square -1..1 in the plane
    // z = 0 fills the view; the matrices in force are kept for endPerspective.
    static void beginPerspective(float value1);
    static void endPerspective();
    // The whole texture on the square -1..1 in the current model view; nothing when missing.
    void drawSquare(const TextureInfo* texture);
};

// The picture turns about the vertical axis (horizontal flip) or the horizontal axis.
class FlipTransition : public PerspectiveTransition {
public:
    FlipTransition(const PluginSize* size, bool vertical) : PerspectiveTransition(size), vertical(vertical) {}
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;

private:
    bool vertical;
};

class FlipHorizontalTransition : public FlipTransition {
public:
    explicit FlipHorizontalTransition(const PluginSize* size) : FlipTransition(size, false) {}
};

class FlipVerticalTransition : public FlipTransition {
public:
    explicit FlipVerticalTransition(const PluginSize* size) : FlipTransition(size, true) {}
};

// Deck A on the front face turns away to the left while deck B on the right face turns in.
class CubeHorizontalTransition : public PerspectiveTransition {
public:
    using PerspectiveTransition::PerspectiveTransition;
    void renderTransitionIntoRect(const PluginRect* rect, const TextureInfo* textureInfo1,
                                  const TextureInfo* textureInfo2, RenderTransitionAttributes* transitionAttributes,
                                  const float* transitionValues) override;

private:
    void renderFace(const TextureInfo* texture, float angle);
};

}  // namespace prasket
