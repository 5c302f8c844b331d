// The panel effects of the audio bands: the picture cut into vertical panels, one per
// section, each shrinking toward its centre (down to a tenth of its slice) as its section's
// falling peak drops, and filling its slice once gain x peak + threshold reaches 1.
#pragma once

#include "kit/AudioBands.h"

namespace prasket::bundle {

class BandPanelsEffect : public AudioBandsEffect {
public:
    BandPanelsEffect(PluginInitData* initData, int panels);
    void renderEffect(PluginRenderData* renderData) override;

private:
    int _panels;
};

// Parameter defaults of the panel, grid and curve effects: 0.5 for both parameters.
double halfDefaults(uint32_t index);

}  // namespace prasket::bundle
