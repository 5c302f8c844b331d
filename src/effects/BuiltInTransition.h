// The drawing operations that the fixed-pipeline built-in transitions share: a texture through
// the default quad, a texture rectangle into a vertex rectangle, and the clear that stands in for
// a picture that is not there.
//
// A transition replaces the whole transition framebuffer every frame. When a deck has no picture
// the unit skips it, and where that would leave the previous frame showing, the unit clears the
// target to transparent black instead, so a missing deck reads as an empty one, never as a frozen
// last frame.
//
// Used only on the thread that drives the renderer, with its GL context current.
#pragma once

#include "render/Geometry.h"
#include "render/Transition.h"

namespace prasket {

class BuiltInTransition : public Transition {
public:
    using Transition::Transition;

protected:
    static bool present(const TextureInfo* texture) { return texture && texture->name != 0; }
    // Transparent black over the whole bound framebuffer.
    static void clearTarget();
    // The texture through the default quad; nothing for a missing texture.
    void drawWhole(const TextureInfo* texture);
    // The whole texture (the drawing size in texels) onto vertexRect; nothing for a missing texture.
    void drawWholeInto(const TextureInfo* texture, const Rect& vertexRect);
    Rect wholeTexture() const { return {0.0, 0.0, defaultQuadSize().width, defaultQuadSize().height}; }
};

// Enables the texture's target while it is bound, and restores both afterwards.
class BoundTexture {
public:
    explicit BoundTexture(const TextureInfo* texture);
    ~BoundTexture();
    BoundTexture(const BoundTexture&) = delete;
    BoundTexture& operator=(const BoundTexture&) = delete;

private:
    const TextureInfo* texture;
    bool targetWasEnabled;
};

}  // namespace prasket
