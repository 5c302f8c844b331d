// How the sampler channels are laid over a picture: the record that the renderer's
// sample-composition stage fills for each channel, and the sampler's composition units as the
// stage calls them. The units (a normal composition and one by blend mode) belong to the sampler
// subsystem, which hands the stages a maker for them (UnitSources).
//
// Called by the stages on the renderer's thread with its GL context current; no lock.
#pragma once

#include <cstdint>

#include "render/TextureInfo.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

class BlendModeUnit;

struct SampleCompositionFXRenderAttributes {
    double time = 0.0;
    float values[1] = {0.0f};
    PluginRect rect{};                       // {0, 0, pipeline width, pipeline height}
    TextureInfo backgroundTexture{};         // the picture the channel is laid over
    TextureInfo sampleTexture{};             // the channel's picture
    int8_t useAlpha = 0;                     // composite with the sample's alpha
    uint32_t channel = 0;                    // sampler channel 0..7
    BlendModeUnit* blendModeUnit = nullptr;  // for the composition by blend mode; may be null
};

class SampleCompositionFXUnitsController {
public:
    virtual ~SampleCompositionFXUnitsController() = default;
    // Drops the units and makes them again for the size in the current context.
    virtual void getSampleCompositionFXUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat) = 0;
    // Draws the record's background with its sample over it into the bound framebuffer over the
    // record's rect: modes 1-21 by the blend mode of that number, any other mode the normal way.
    virtual void renderSampleCompositionFX(int32_t compositionMode,
                                           SampleCompositionFXRenderAttributes* attributes) = 0;
};

}  // namespace prasket
