// The units that lay one sample channel over the picture beneath it, and the controller through
// which the renderer's sample-composition stage reaches them. Composition 0 ("Normal") goes to
// NormalSCFX: the sample over the picture by its own alpha, or with alpha off the sample alone.
// Compositions 1 to 21 go to BlendModeSCFX, which hands both pictures to the renderer's
// blend-mode pass with that blend mode. Any other number is drawn the normal way.
//
// The controller remembers, per channel, which unit served it last, so that a unit hears when a
// channel begins and ends using it. The units keep no per-channel state.
//
// Made by the renderer's stages through the unit sources and used only inside the frame, on the
// renderer's thread with its GL context current; no lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "render/SampleCompositionFX.h"

namespace prasket {

class SampleCompositionFX {
public:
    virtual ~SampleCompositionFX() = default;
    virtual void renderSampleCompositionFX(const SampleCompositionFXRenderAttributes& attributes) = 0;
    virtual void beginUsingSlot(uint32_t /*channel*/) {}
    virtual void endUsingSlot(uint32_t /*channel*/) {}
};

class NormalSCFX : public SampleCompositionFX {
public:
    void renderSampleCompositionFX(const SampleCompositionFXRenderAttributes& attributes) override;
};

class BlendModeSCFX : public SampleCompositionFX {
public:
    void renderSampleCompositionFX(const SampleCompositionFXRenderAttributes& attributes) override;
    void setBlendMode(int32_t blendMode) { _blendMode = blendMode; }
    int32_t blendMode() const { return _blendMode; }

private:
    int32_t _blendMode = 0;
};

class SampleCompositionFXUnits : public SampleCompositionFXUnitsController {
public:
    static constexpr uint32_t kNumChannels = 8;

    ~SampleCompositionFXUnits() override { deleteEffectUnits(); }

    void getSampleCompositionFXUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat) override;
    // Nothing without units or without a record.
    void renderSampleCompositionFX(int32_t compositionMode, SampleCompositionFXRenderAttributes* attributes) override;

    // Ends every channel's use of its unit, then drops both units.
    void deleteEffectUnits();
    // The blend-mode unit for 1..21, the normal unit for anything else; null before the units exist.
    SampleCompositionFX* effectUnit(int32_t compositionMode) const;
    // The composition itself for 1..21, else 0.
    static int32_t blendModeForFXType(int32_t compositionMode);
    // The unit that last served the channel; null when none has or above the channels.
    SampleCompositionFX* currentEffectUnit(uint32_t channel) const;

private:
    std::unique_ptr<NormalSCFX> _normal;
    std::unique_ptr<BlendModeSCFX> _blendMode;
    std::array<SampleCompositionFX*, kNumChannels> _currentEffectUnit{};
};

}  // namespace prasket
