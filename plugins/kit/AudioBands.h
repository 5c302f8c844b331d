// What the audio-band effects share: the band levels of the slot's deck, their grouping into
// sections, the falling peaks kept per slot and section, and their query answers.
#pragma once

#include <optional>
#include <vector>

#include "kit/EffectBase.h"

namespace prasket::bundle {

// The band levels of the deck the slot draws (lowest band first), or nothing when the host has
// no band levels for it.
std::optional<std::vector<double>> slotBands(PluginRenderData& renderData);

// The same, but without band levels (or with none in the list) the picture is drawn unchanged and
// nothing is answered.
std::optional<std::vector<double>> bandsOrPlainPicture(PluginRenderData& renderData);

// Section i of count sections: the mean of the bands it covers (the bands are spread evenly).
double sectionLevel(const std::vector<double>& bands, int section, int count);

// Peaks that rise at once to a section's level and fall at 1.5 units a second, by at most 0.75
// a frame; per slot and section, all 0 at the start. Nothing resets them when a slot ends.
class FallingPeaks {
public:
    FallingPeaks(uint32_t numSlots, int sections);
    // The section's new peak after a frame at the render time with the level; 0 for a slot out
    // of range.
    double update(uint32_t slot, int section, double level, double renderTime);
    double peak(uint32_t slot, int section) const;
    uint32_t numSlots() const { return _numSlots; }

private:
    uint32_t _numSlots;
    int _sections;
    std::vector<double> _lastTimes;
    std::vector<double> _peaks;
};

// The base of the audio-band effects: the vocabulary "cont", "dpth", "mnpl" and "audi", with
// YES answers for "audi" and for the codes the effect names, and falling peaks for the sections
// of the effects that keep them (none for sections 0).
class AudioBandsEffect : public EffectBase {
public:
    AudioBandsEffect(bool depthBuffer, bool manipulatesView, const PluginInitData* initData = nullptr, int sections = 0)
        : EffectBase({{kQueryContinuous, false},
                      {kQueryDepthBuffer, depthBuffer},
                      {kQueryManipulatesView, manipulatesView},
                      {kQueryAudioSpectrum, true}}),
          _peaks(initData ? initData->numSlots() : 0, sections)
    {
    }

protected:
    FallingPeaks _peaks;
};

}  // namespace prasket::bundle
