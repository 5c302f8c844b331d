/*
 * Builds the effect units for one pipeline size, finds them by tag and tracks which unit each slot
 * is using. A build frees the old set, then makes frame queues, built-in units, plug-ins and
 * compositions in that order. Each drawing call looks up the unit, lets takeSlot send the begin
 * and end notices, and then hands over the render data. The slot table holds plain pointers into
 * the two unit maps, so it has to be emptied before they are.
 */
#include "render/EffectUnitsController.h"

#include "render/Effect.h"
#include "render/InternalRenderData.h"

namespace prasket {

EffectUnitsController::~EffectUnitsController()
{
    deleteShaderUnits();
}

void EffectUnitsController::setBuiltInUnits(std::shared_ptr<const BuiltInUnits> units)
{
    builtInUnits = std::move(units);
}

void EffectUnitsController::setPluginGroup(std::shared_ptr<const PluginGroup> group)
{
    pluginGroup = std::move(group);
}

void EffectUnitsController::setQCPluginGroup(std::shared_ptr<const QCPluginGroup> group)
{
    _qcPluginGroup = std::move(group);
}

void EffectUnitsController::getShaderUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat)
{
    deleteShaderUnits();
    const PluginSize pipelineSize = size ? *size : PluginSize{};

    // The queues come first: the RGB Delay unit keeps them and reads the one of its slot.
    frameQueues.assign(kNumEffectSlots, nullptr);
    // Without a queue maker the vector still has one entry per slot, each null.
    if (builtInUnits && builtInUnits->frameQueueMaker()) {
        for (auto& queue : frameQueues)
            queue = builtInUnits->frameQueueMaker()(pipelineSize);
    }
    if (builtInUnits) {
        const BuiltInUnitArguments arguments{pipelineSize, glContext, glPixelFormat, &frameQueues};
        for (const auto& [tag, maker] : builtInUnits->effectMakers()) {
            // Tags outside 1 to 29 are skipped because effectUnit looks for built-in units in that
            // range alone. A maker that returns null leaves its tag without a unit.
            if (tag < 1 || tag > kNumBuiltInEffectTags || !maker) continue;
            if (auto unit = maker(arguments)) builtInEffectUnits[tag] = std::move(unit);
        }
    }

    InternalPluginInitData initData(glContext, glPixelFormat, {0, 0, pipelineSize.width, pipelineSize.height},
                                    kNumEffectSlots);
    makePluginInstances(&initData);
}

void EffectUnitsController::makePluginInstances(PluginInitData* initData)
{
    if (pluginGroup) {
        for (size_t i = 0; i < pluginGroup->count(); ++i) {
            const PluginClass* pluginClass = pluginGroup->pluginClassAtIndex(i);
            if (!pluginClass || !pluginClass->initWithPluginInitData) continue;
            std::unique_ptr<PrasketPlugin> instance(pluginClass->initWithPluginInitData(initData));
            // If a tag occurs twice in the group, the later instance replaces the earlier one; a
            // failed creation leaves the earlier one in place.
            if (instance) pluginInstances[pluginGroup->tagAtIndex(i)] = std::move(instance);
        }
    }
    if (_qcPluginGroup) {
        // A composition under a plug-in's tag replaces the plug-in.
        for (size_t i = 0; i < _qcPluginGroup->count(); ++i) {
            if (auto instance = _qcPluginGroup->makePlugin(initData, i))
                pluginInstances[_qcPluginGroup->qcPluginTags().at(i)] = std::move(instance);
        }
    }
}

void EffectUnitsController::deleteShaderUnits()
{
    // Units are told to stop while they still exist. One that is current in several slots gets a
    // call for each of them.
    for (uint32_t slot = 0; slot < kNumEffectSlots; ++slot) {
        if (!_current[slot]) continue;
        _current[slot]->endUsingSlot(slot);
        _current[slot] = nullptr;
    }
    builtInEffectUnits.clear();
    frameQueues.clear();  // after the units that read them
    pluginInstances.clear();
}

PrasketPlugin* EffectUnitsController::effectUnit(int32_t tag) const
{
    // This range never falls through to the plug-ins: an instance stored under tag 5 is not found
    // here, even when built-in unit 5 is absent.
    if (tag >= 1 && tag <= int32_t(kNumBuiltInEffectTags)) {
        const auto unit = builtInEffectUnits.find(uint32_t(tag));
        return unit == builtInEffectUnits.end() ? nullptr : unit->second.get();
    }
    const auto instance = pluginInstances.find(uint32_t(tag));
    return instance == pluginInstances.end() ? nullptr : instance->second.get();
}

bool EffectUnitsController::takeSlot(PrasketPlugin* unit, uint32_t slot)
{
    // The unit must not be null, which the callers check first. Drawing again with the same unit
    // sends no notices, so per-slot state lasts from frame to frame; on a change the old unit ends
    // before the new one begins.
    if (slot >= kNumEffectSlots) return false;
    if (unit != _current[slot]) {
        if (_current[slot]) _current[slot]->endUsingSlot(slot);
        _current[slot] = unit;
        unit->beginUsingSlot(slot);
    }
    return true;
}

void EffectUnitsController::renderEffect(int32_t tag, PluginRenderData* renderData)
{
    PrasketPlugin* unit = effectUnit(tag);
    // takeSlot comes last in the condition, so an unknown tag or null render data leaves the slot
    // with its present unit.
    if (!unit || !renderData || !takeSlot(unit, renderData->slot())) return;
    if (EffectPlugin* effect = unit->asEffectPlugin()) effect->renderEffect(renderData);
}

Effect* EffectUnitsController::planesUnit(int32_t tag) const
{
    // Plug-ins are left out because the planes calls belong to Effect and not to the plug-in
    // protocols.
    if (tag < 1 || tag > int32_t(kNumBuiltInEffectTags)) return nullptr;
    const auto unit = builtInEffectUnits.find(uint32_t(tag));
    return unit != builtInEffectUnits.end() && unit->second->drawsFromPlanes() ? unit->second.get() : nullptr;
}

bool EffectUnitsController::renderEffectFromPlanes(int32_t tag, PluginRenderData* renderData,
                                                   const FusedCrossfadeProgram::Deck& deck, int channel)
{
    Effect* unit = planesUnit(tag);
    if (!unit || !renderData || !takeSlot(unit, renderData->slot())) return false;
    return unit->renderEffectFromPlanes(renderData, deck, channel);
}

bool EffectUnitsController::foldEffectFromPlanes(int32_t tag, PluginRenderData* renderData, FoldedEffect& folded)
{
    Effect* unit = planesUnit(tag);
    if (!unit || !renderData || !takeSlot(unit, renderData->slot())) return false;
    return unit->foldEffectFromPlanes(renderData, folded);
}

bool EffectUnitsController::queryAnswer(int32_t tag, uint32_t code) const
{
    PrasketPlugin* unit = effectUnit(tag);
    // The query is put only to a unit that says it responds to the code; a missing unit or an
    // unsupported code answers false.
    return unit && unit->respondsToQuery(code) && unit->queryObject(code).boolValue();
}

bool EffectUnitsController::readsOtherDeck(int32_t tag) const
{
    // The cast gives null for a plug-in and also for a tag without a unit, so both answer true.
    return dynamic_cast<const Effect*>(effectUnit(tag)) == nullptr;
}

}  // namespace prasket
