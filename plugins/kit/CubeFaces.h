// The pieces the spinning-cube transitions share: the per-slot spin record, one picture face of
// a cube of half-size 1 centred at (0, 0, -1) turning about its vertical axis, and the mirrored
// reflection that fades out below a face.
//
// A face is a quad in the plane z = 0 given by its vertex rectangle, normally (-1, -1, 2, 2),
// which the caller's view (see TransitionFrame.h, perspectiveOnPlane) maps onto the whole
// output. A face turned by the angle a is the front face at a = 0 and faces away at a = 180.
// Faces at a, a + 90, a + 180 and a - 90 close the four sides of the cube.
//
// Callers draw the reflections first with blending on and the texture environment mode set to
// modulate (the vertex colours scale and fade the picture), then the faces, with depth writes
// on. Everything runs inside the host's plug-in calls with its GL context current.
#pragma once

#include "kit/BundleFrame.h"

namespace prasket::bundle {

// One record per slot, allocated from the init data's slot count.
struct SpinInfo {
    bool reset = true;          // set at slot start; the first frame applies its start values
    double angle = 0;           // degrees: the cube's current turn
    double second = 0;          // a per-bundle quantity (the spinning cube keeps its distance here)
    double lastRenderTime = 0;  // seconds
    bool settled = true;        // the cube rests on the held deck until the next crossfade
    bool secondReset = true;    // the rest angle follows the hold channel while set
};

// Slot start: both reset flags and the settled flag set, the numbers 0.
void resetSpinInfo(SpinInfo& info);

// One face of the texture of the index, turned by the angle about the cube's vertical axis, in
// opaque white. The current matrix is left as it was.
void renderCubeFace(PluginRenderData* renderData, uint32_t index, float angle, const PluginRect& textureRect,
                    const PluginRect& vertexRect);
// The face's picture upside down directly below it, at half strength next to the face and
// fading to nothing at its far edge; the same turn as the face. Leaves the current colour at
// (0, 0, 0, 0).
void renderCubeReflection(PluginRenderData* renderData, uint32_t index, float angle, const PluginRect& textureRect,
                          const PluginRect& vertexRect);

}  // namespace prasket::bundle
