// Draws every effect of the renderer's 31 effect slots. It owns one instance of each built-in
// effect unit, of every effect plug-in and of every effect composition, and one frame queue per
// slot; it maps an effect tag to its unit, remembers the unit each slot last drew with and tells
// units when a slot starts and stops using them, and answers the renderer's per-tag questions.
// Built-in units and plug-ins are driven alike, through the plug-in protocols.
//
// Slots: 0 and 1 the deck effects, 2 the effect on the transition's output, 3 to 10 the FX
// sequencer rows, 11 to 20 deck A's and 21 to 30 deck B's mixer FX.
//
// Only the thread that drives the renderer builds, uses and queries it, with the renderer's GL
// context current. No locks of its own.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "render/BuiltInUnits.h"
#include "render/Effect.h"
#include "render/PluginGroup.h"

namespace prasket {

constexpr uint32_t kNumEffectSlots = 31;
constexpr uint32_t kNumBuiltInEffectTags = 29;

class EffectUnitsController {
public:
    EffectUnitsController() = default;
    ~EffectUnitsController();
    EffectUnitsController(const EffectUnitsController&) = delete;
    EffectUnitsController& operator=(const EffectUnitsController&) = delete;

    // Take effect at the next build.
    void setBuiltInUnits(std::shared_ptr<const BuiltInUnits> builtInUnits);
    void setPluginGroup(std::shared_ptr<const PluginGroup> pluginGroup);
    void setQCPluginGroup(std::shared_ptr<const QCPluginGroup> qcPluginGroup);

    // Frees everything built before and makes every unit, frame queue and plug-in instance anew
    // for the pipeline size.
    void getShaderUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat);
    // Ends every slot's unit and frees all units, queues and instances.
    void deleteShaderUnits();

    // Tags 1 to 29 the built-in unit, any other tag the plug-in or composition under it; null
    // when there is none.
    PrasketPlugin* effectUnit(int32_t tag) const;
    // Draws the tag's unit in the render data's slot; nothing without a unit, without render
    // data, or for a slot outside 0 to 30.
    void renderEffect(int32_t tag, PluginRenderData* renderData);
    bool manipulatedView(int32_t tag) const { return queryAnswer(tag, kQueryManipulatesView); }
    bool requiresDepthBuffer(int32_t tag) const { return queryAnswer(tag, kQueryDepthBuffer); }
    bool prefersUnblendedFrames(int32_t tag) const { return queryAnswer(tag, kQueryUnblendedFrames); }
    // Whether the tag's unit may read its second picture (the other deck's): every unit but a
    // built-in effect, which draws from its first picture only.
    bool readsOtherDeck(int32_t tag) const;
    // Whether the tag's unit can draw a deck's effect straight from the deck's planes
    // (Effect::drawsFromPlanes), and that drawing in the render data's slot; false when it was not
    // drawn (the slot has still changed to the unit).
    bool drawsFromPlanes(int32_t tag) const { return planesUnit(tag) != nullptr; }
    bool renderEffectFromPlanes(int32_t tag, PluginRenderData* renderData, const FusedCrossfadeProgram::Deck& deck,
                                int channel);
    // The same effect set up to be folded into the transition's pass (Effect::foldFromPlanes).
    bool foldEffectFromPlanes(int32_t tag, PluginRenderData* renderData, FoldedEffect& folded);

    static int32_t transitionEffectSlotOffset() { return 2; }
    static int32_t sequencerEffectSlotOffset() { return 3; }
    static int32_t mixerFXEffectSlotOffset(int32_t channel) { return channel * 10 + 11; }

    // The unit that last drew in a slot; null when none.
    PrasketPlugin* currentEffectUnit(uint32_t slot) const { return slot < kNumEffectSlots ? _current[slot] : nullptr; }

private:
    bool queryAnswer(int32_t tag, uint32_t code) const;
    Effect* planesUnit(int32_t tag) const;
    // The slot changes to the unit (telling the one it used before); false for a slot out of range.
    bool takeSlot(PrasketPlugin* unit, uint32_t slot);
    void makePluginInstances(PluginInitData* initData);

    std::shared_ptr<const BuiltInUnits> builtInUnits;
    std::shared_ptr<const PluginGroup> pluginGroup;
    std::shared_ptr<const QCPluginGroup> _qcPluginGroup;

    std::map<uint32_t, std::unique_ptr<Effect>> builtInEffectUnits;
    std::map<uint32_t, std::unique_ptr<PrasketPlugin>> pluginInstances;
    std::vector<std::shared_ptr<FrameQueue>> frameQueues;
    // Not owned: every entry is a unit of the two maps above, cleared before they are freed.
    std::array<PrasketPlugin*, kNumEffectSlots> _current{};
};

}  // namespace prasket
