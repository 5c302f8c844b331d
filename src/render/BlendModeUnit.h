// The blend-mode pass as the render engine's stages use it: one picture laid over another by a
// numbered blend mode (0 "Normal") at an opacity. The pass itself, with a shader per mode, lives
// with the effects subsystem; it registers a maker in the built-in unit table (BuiltInUnits) and
// the stages make the unit once per GL context.
//
// Called by the stages on the renderer's thread with its GL context current. A draw leaves
// depth writes on; it does not change the blending state it found.
#pragma once

#include <cstdint>

#include "render/Geometry.h"
#include "render/TextureInfo.h"

namespace prasket {

class BlendModeUnit {
public:
    virtual ~BlendModeUnit() = default;
    // Draws texture1 (above) over texture0 (below) by the blend mode at the opacity into the bound
    // framebuffer over textureRect. A mode of 22 or more counts as 0; nothing is drawn for a null
    // texture or a mode without a shader.
    virtual void renderBlendMode(uint32_t blendMode, float opacity, const TextureInfo* texture0,
                                 const TextureInfo* texture1, Rect textureRect) = 0;
    // The same, keeping texture1's alpha: where texture1 is transparent, texture0 shows.
    virtual void renderBlendModeRespectAlpha(uint32_t blendMode, float opacity, const TextureInfo* texture0,
                                             const TextureInfo* texture1, Rect textureRect) = 0;
};

}  // namespace prasket
