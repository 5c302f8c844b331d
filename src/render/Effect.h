// Base of every built-in effect unit. It presents the unit to the effect unit controller exactly
// as a plug-in bundle presents itself (the PrasketPlugin and EffectPlugin protocols), answers the
// protocol's class operations and queries with fixed values, and turns the render data of a
// render call into one typed call, renderEffectInto, that each concrete unit implements.
//
// Called only by the thread that drives the renderer, with its GL context current; no state and
// no locks of its own.
#pragma once

#include <optional>
#include <string>

#include "render/FoldedEffect.h"
#include "render/FusedCrossfadeProgram.h"
#include "render/TextureInfo.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

// Index of each value in the three effect values handed to renderEffectInto.
enum : int { kEffectValue1 = 0, kEffectValue2 = 1, kEffectRenderTime = 2 };

// The SDK version every built-in unit reports: the highest the plug-in loader accepts.
constexpr uint32_t kBuiltInUnitSDKVersion = 0x120;

class Effect : public PrasketPlugin, public EffectPlugin {
public:
    Effect() = default;
    // The init data is not read: built-in effects learn their size from their own constructors.
    explicit Effect(PluginInitData*) {}

    // Draws the effect of the texture into the bound framebuffer over rect. effectValues holds
    // value 1, value 2 and the render time (seconds, as a 32-bit float).
    virtual void renderEffectInto(const PluginRect* rect, const float* effectValues, TextureInfo* textureInfo,
                                  uint32_t effectSlot) = 0;
    // Whether the unit can draw its effect of a deck's picture straight from the deck's planes
    // (drawEffectFromPlanes): its picture is its program over its input, which it reads only at
    // the pixel it draws.
    virtual bool drawsFromPlanes() const { return false; }
    // As renderEffectInto, the picture being deck `channel`'s as `deck` gives it (its textures bound
    // on the one-pass programs' units for that deck); false when it was not drawn.
    virtual bool drawEffectFromPlanes(const PluginRect*, const float*, const FusedCrossfadeProgram::Deck&, int)
    {
        return false;
    }
    // As drawEffectFromPlanes, the effect set up to be folded into the transition's pass instead
    // (FoldedEffect) with these values; false when it cannot be.
    virtual bool foldFromPlanes(const PluginRect*, const float*, FoldedEffect&) { return false; }
    // YES for a unit that changes its target's view.
    virtual bool manipulatedView() { return false; }
    // Units that keep per-slot state override these.
    virtual void beginUsingEffect(uint32_t) {}
    virtual void endUsingEffect(uint32_t) {}

    void beginUsingSlot(uint32_t slot) override { beginUsingEffect(slot); }
    void endUsingSlot(uint32_t slot) override { endUsingEffect(slot); }
    bool respondsToQuery(uint32_t code) override;
    PluginObject queryObject(uint32_t code) override;
    void renderEffect(PluginRenderData* renderData) override;
    // renderEffect's drawing through drawEffectFromPlanes.
    bool renderEffectFromPlanes(PluginRenderData* renderData, const FusedCrossfadeProgram::Deck& deck, int channel);
    // foldFromPlanes with the render data's values.
    bool foldEffectFromPlanes(PluginRenderData* renderData, FoldedEffect& folded);
    EffectPlugin* asEffectPlugin() override { return this; }

    static std::string name() { return "Effect"; }
    static uint32_t numParameters() { return 0; }
    static double defaultParameter(uint32_t) { return 0.0; }
    static uint32_t SDKVersion() { return kBuiltInUnitSDKVersion; }
    static std::optional<std::string> humanReadableValueFor(int32_t, const PluginObject&) { return std::nullopt; }
    static std::optional<std::string> humanReadableTitleFor(int32_t, const PluginObject&) { return std::nullopt; }
};

}  // namespace prasket
