// What the two-picture transition bundles share beyond the transition frame: the unit of the
// view-changing transitions without depth, the hold-channel rule, the perspective view of the 3D
// transitions, scoped GL state changes that put back what they found, and the few drawing
// helpers several bundles use.
//
// Everything runs inside the host's transition calls on its render thread, with the host's GL
// context current and the transition target bound.
#pragma once

#include <epoxy/gl.h>

#include <string>

#include "kit/TransitionFrame.h"

namespace prasket::bundle {

// A transition that sets its own view without asking for a depth buffer: what it draws later
// covers what it drew earlier.
class OwnViewTransitionUnit : public TransitionUnit {
public:
    PluginObject queryObject(uint32_t code) override
    {
        return code == kQueryManipulatesView ? PluginObject::boolean(true) : TransitionUnit::queryObject(code);
    }
};

// The outgoing and incoming pictures and the progress: texture 0 to texture 1 with p = mix
// while the hold channel is 0, texture 1 to texture 0 with p = 1 - mix otherwise.
struct HeldProgress {
    uint32_t outgoing;
    uint32_t incoming;
    float p;
};
HeldProgress holdChannelRule(const PluginRenderData& data);

// A parameter clamped to 0..1, so a value from outside the fader's range cannot ask for a huge
// count of strips, slices or tiles.
double unitParameter(const PluginRenderData& data, uint32_t index);

// The square that pushSquareView looks at.
inline constexpr PluginRect kUnitSquare{-1.0f, -1.0f, 2.0f, 2.0f};

// Pushes the model-view matrix and looks at the square (-1, -1, 2, 2) at depth 0 through a
// vertical field of view with aspect 1 from the distance at which it exactly fills the target.
// The caller pops the model-view matrix; the projection stays replaced.
void pushSquareView(float fieldOfViewDegrees);

// Scoped GL state: each switches on what the bundle needs and puts back what it found.
class BlendingOn {
public:
    BlendingOn();
    ~BlendingOn();
    BlendingOn(const BlendingOn&) = delete;
    BlendingOn& operator=(const BlendingOn&) = delete;

private:
    GLboolean _wasOn;
    GLint _source = GL_ONE;
    GLint _destination = GL_ZERO;
};

class DepthWrites {
public:
    explicit DepthWrites(bool on);
    ~DepthWrites();
    DepthWrites(const DepthWrites&) = delete;
    DepthWrites& operator=(const DepthWrites&) = delete;

private:
    GLboolean _was;
};

class BackFacesCulled {
public:
    BackFacesCulled();
    ~BackFacesCulled();
    BackFacesCulled(const BackFacesCulled&) = delete;
    BackFacesCulled& operator=(const BackFacesCulled&) = delete;

private:
    GLboolean _wasOn;
    GLint _mode = GL_BACK;
};

// Modulate texture environment with blending on and the blend colour opaque white, the state
// reflections are drawn in (their vertex colours scale and fade the picture).
class ReflectionState {
public:
    ReflectionState();
    ~ReflectionState();
    ReflectionState(const ReflectionState&) = delete;
    ReflectionState& operator=(const ReflectionState&) = delete;

private:
    GLboolean _blendWasOn;
    GLint _envMode = GL_REPLACE;
};

// r mapped from frame `from` to frame `to`.
PluginRect convertRectFromTo(const PluginRect& r, const PluginRect& from, const PluginRect& to);

inline void glQuad(const PluginRect& t, const PluginRect& v)
{
    glQuad(t.x, t.y, t.width, t.height, v.x, v.y, v.width, v.height);
}
// The same quad wound counter-clockwise, front-facing for the bundles that cull back faces.
inline void glFrontQuad(const PluginRect& t, const PluginRect& v)
{
    glQuadB(t.x, t.y, t.width, t.height, v.x, v.y, v.width, v.height);
}

// Cell 0..8 of a 3 x 3 wall over the rect, row by row from the top left.
PluginRect wallCell(uint32_t cell, const PluginRect& r);

struct Point3 {
    float x, y, z;
};
// The texture region on the vertex rect, turned by the angle (degrees) about the axis through
// the pivot, with the pivot then moved to `placed`; front-facing at angle 0.
void renderPivoted(PluginRenderData& data, uint32_t texture, const PluginRect& textureRect,
                   const PluginRect& vertexRect, Point3 pivot, Point3 axis, float angle, Point3 placed);
// The same turned about the vertical line through the quad's own centre.
void renderTurnedStrip(PluginRenderData& data, uint32_t texture, float angle, const PluginRect& textureRect,
                       const PluginRect& vertexRect);

// At the fader's very ends (mix exactly 0 or 1) the host draws the resting deck unchanged;
// answers whether it did.
bool drawRestingDeck(PluginRenderData& data);

// The picture on the unit square mirrored about its lower edge into (-1, -3, 2, 2): 80 % next
// to the edge, fading to nothing at the far end. Binds and releases the texture.
void renderMirrorBelow(PluginRenderData& data, uint32_t texture, const PluginRect& textureRect);

// One quad over the rect with texture coordinates equal to the vertex coordinates, unit 0
// showing one texture and unit 1 another, for the two-picture GLSL programs. Leaves texture
// unit 0 selected.
void drawTwoUnitQuad(PluginRenderData& data, uint32_t unit0Texture, uint32_t unit1Texture, const PluginRect& r);

}  // namespace prasket::bundle
