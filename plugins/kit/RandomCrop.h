// Random crops of the picture that fade in and out over black: a new crop every half life, each
// shown for one life, so two overlap. Shared by the random-crop effect and transition.
//
// The crops are drawn from the C library's generator seeded from the render time, so the same
// render time always chooses the same crop.
#pragma once

#include <array>
#include <vector>

#include "kit/BundleFrame.h"

namespace prasket::bundle {

struct CropInfo {
    PluginRect cropRect{0, 0, 128, 128};  // pixels of the target rectangle, from (0, 0)
    double startTime = 0;                 // render time of the last update
    double elapsed = 0;                   // how long the crop has been shown
    bool expired = true;                  // no live crop in this layer
};

class CropLayers {
public:
    explicit CropLayers(uint32_t numSlots) : _layers(numSlots) {}
    uint32_t numSlots() const { return uint32_t(_layers.size()); }
    // Both layers of the slot back to their reset state.
    void reset(uint32_t slot);
    // Advances the slot's crops to the render time for a life set by the parameter 0..1 (0.2 to
    // 4 seconds) and a rectangle of the size; chooses a new crop when the current one is free.
    void update(uint32_t slot, double renderTime, double lifeParameter, float width, float height);
    // Layer 0 (the current crop) and layer 1 (the previous one) of the slot.
    const std::array<CropInfo, 2>& layers(uint32_t slot) const { return _layers.at(slot); }
    // Opacity of a live layer: fading in over its first half life, out over its second.
    static float opacity(const CropInfo& layer, double lifeParameter);
    static double life(double lifeParameter) { return 0.2 + 3.8 * lifeParameter; }

    // Clears the target and adds each texture's pixels at each live crop of the slot into the
    // same place, weighted by the crop's opacity x the texture's weight; the host's blending is
    // as it was afterwards.
    void drawCrops(PluginRenderData& renderData, uint32_t slot, double lifeParameter,
                   const std::vector<double>& textureWeights) const;

private:
    std::vector<std::array<CropInfo, 2>> _layers;
};

}  // namespace prasket::bundle
