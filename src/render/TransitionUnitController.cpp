/*
 * Resolves a transition tag to a live unit and hands it the drawing. The setters only store the
 * sources; getTransitionUnitsWithSize makes the units from them, and before it has run a lookup
 * gives null and a draw does nothing. The ordinary draw path falls back to the default crossfade,
 * while the path that draws from the decks' planes refuses instead. Both paths share _current,
 * which pairs each beginUsingSlot with a later endUsingSlot and must be cleared before the units
 * it may point to are freed.
 */
#include "render/TransitionUnitController.h"

#include <algorithm>

#include "render/InternalRenderData.h"

namespace prasket {

namespace {

// Tags with a built-in unit of their own: 0 ("None"), 29 ("Background") and 0xFFFF ("Random")
// have none and go to the plug-ins, then to the default crossfade.
bool isBuiltInTransitionTag(int32_t tag)
{
    return (tag >= 1 && tag <= 28) || tag == 30;
}

}  // namespace

TransitionUnitController::~TransitionUnitController()
{
    // Left to the members' own destructors, the current unit would be freed without its
    // endUsingSlot.
    deleteTransitionUnits();
}

void TransitionUnitController::setBuiltInUnits(std::shared_ptr<const BuiltInUnits> units)
{
    builtInUnits = std::move(units);
}

void TransitionUnitController::setPluginGroup(std::shared_ptr<const PluginGroup> group)
{
    pluginGroup = std::move(group);
}

void TransitionUnitController::setQCPluginGroup(std::shared_ptr<const QCPluginGroup> group)
{
    _qcPluginGroup = std::move(group);
}

void TransitionUnitController::getTransitionUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat)
{
    // The old units go first, so _current cannot be left pointing into the set being replaced.
    deleteTransitionUnits();
    const PluginSize pipelineSize = size ? *size : PluginSize{};
    if (builtInUnits) {
        const BuiltInUnitArguments arguments{pipelineSize, glContext, glPixelFormat, nullptr};
        for (const auto& [tag, maker] : builtInUnits->transitionMakers()) {
            // A maker under a tag such as 29 is passed over, because transitionUnit does not look
            // in this map for it. A maker that returns null leaves no entry, so its tag gets the
            // default crossfade.
            if (!isBuiltInTransitionTag(int32_t(tag)) || !maker) continue;
            if (auto unit = maker(arguments)) builtInTransitionUnits[tag] = std::move(unit);
        }
    }
    defaultTransition = std::make_unique<GLSLDefaultUnit>(&pipelineSize);

    InternalPluginInitData initData(glContext, glPixelFormat, {0, 0, pipelineSize.width, pipelineSize.height}, 1);
    if (pluginGroup) {
        for (size_t i = 0; i < pluginGroup->count(); ++i) {
            const PluginClass* pluginClass = pluginGroup->pluginClassAtIndex(i);
            if (!pluginClass || !pluginClass->initWithPluginInitData) continue;
            // The unique_ptr takes ownership of the raw instance. initData is a local, so the
            // pointer handed over is valid only until this function returns.
            std::unique_ptr<PrasketPlugin> instance(pluginClass->initWithPluginInitData(&initData));
            if (instance) pluginInstances[pluginGroup->tagAtIndex(i)] = std::move(instance);
        }
    }
    if (_qcPluginGroup) {
        for (size_t i = 0; i < _qcPluginGroup->count(); ++i) {
            if (auto instance = _qcPluginGroup->makePlugin(&initData, i))
                pluginInstances[_qcPluginGroup->qcPluginTags().at(i)] = std::move(instance);
        }
    }
}

void TransitionUnitController::deleteTransitionUnits()
{
    if (_current) {
        _current->endUsingSlot(0);
        _current = nullptr;
    }
    builtInTransitionUnits.clear();
    defaultTransition.reset();
    pluginInstances.clear();
}

PrasketPlugin* TransitionUnitController::transitionUnit(int32_t tag) const
{
    if (isBuiltInTransitionTag(tag)) {
        const auto unit = builtInTransitionUnits.find(uint32_t(tag));
        if (unit != builtInTransitionUnits.end()) return unit->second.get();
    } else {
        // A negative tag wraps to a large key, -1 to 0xFFFFFFFF, and normally finds nothing, which
        // leads to the default crossfade.
        const auto instance = pluginInstances.find(uint32_t(tag));
        if (instance != pluginInstances.end()) return instance->second.get();
    }
    return defaultTransition.get();
}

void TransitionUnitController::renderTransition(int32_t tag, PluginRenderData* renderData)
{
    PrasketPlugin* unit = transitionUnit(tag);
    if (!unit || !renderData) return;
    const uint32_t slot = renderData->slot();
    if (slot != 0) return;  // one current unit only
    // Begin and end are sent only when the unit changes, not per frame: drawing tag 1, 1, 2 gives
    // begin(1), end(1), begin(2).
    if (unit != _current) {
        if (_current) _current->endUsingSlot(slot);
        _current = unit;
        unit->beginUsingSlot(slot);
    }
    if (TransitionPlugin* transition = unit->asTransitionPlugin()) transition->renderTransition(renderData);
}

bool TransitionUnitController::crossfadeWeights(int32_t tag, float mix, CrossfadeWeights& weights) const
{
    const PrasketPlugin* unit = transitionUnit(tag);
    const float m = std::clamp(mix, 0.0f, 1.0f);
    // The null test matters before a build, when both pointers are null and would compare equal. A
    // mix of 0.25 gives the weights 0.75, 0.75, 0.25, 0.25.
    if (unit != nullptr && unit == defaultTransition.get()) {
        weights = {1.0f - m, 1.0f - m, m, m};
        return true;
    }
    const auto* transition = dynamic_cast<const Transition*>(unit);
    return transition != nullptr && transition->crossfadeWeights(m, weights);
}

bool TransitionUnitController::requiresDepthBuffer(int32_t tag) const
{
    PrasketPlugin* unit = transitionUnit(tag);
    return unit && unit->respondsToQuery(kQueryDepthBuffer) && unit->queryObject(kQueryDepthBuffer).boolValue();
}

bool TransitionUnitController::replacesWholePicture(int32_t tag) const
{
    // The map is searched directly rather than through transitionUnit, so a built-in tag whose
    // unit was not made answers false instead of speaking for the default crossfade.
    if (!isBuiltInTransitionTag(tag)) return false;
    const auto unit = builtInTransitionUnits.find(uint32_t(tag));
    return unit != builtInTransitionUnits.end() && unit->second->replacesWholeTarget() && !requiresDepthBuffer(tag);
}

GLSLTransitionUnit* TransitionUnitController::planesUnit(int32_t tag) const
{
    if (!isBuiltInTransitionTag(tag)) return nullptr;
    const auto unit = builtInTransitionUnits.find(uint32_t(tag));
    if (unit == builtInTransitionUnits.end()) return nullptr;
    auto* glsl = dynamic_cast<GLSLTransitionUnit*>(unit->second.get());
    return glsl != nullptr && glsl->drawsDecksFromPlanes() ? glsl : nullptr;
}

bool TransitionUnitController::drawsDecksFromPlanes(int32_t tag) const
{
    return planesUnit(tag) != nullptr;
}

bool TransitionUnitController::foldsEffect(int32_t tag, const FoldedEffect& effect) const
{
    GLSLTransitionUnit* unit = planesUnit(tag);
    return unit != nullptr && unit->foldsEffect(effect);
}

bool TransitionUnitController::buildsFromPlanes(int32_t tag, const UnitPlanesPrograms::Decks& decks,
                                                const UnitPlanesPrograms::Effects& effects) const
{
    GLSLTransitionUnit* unit = planesUnit(tag);
    return unit != nullptr && unit->buildsFromPlanes(decks, effects);
}

bool TransitionUnitController::renderTransitionFromPlanes(int32_t tag, const UnitPlanesPrograms::Decks& decks,
                                                          RenderTransitionAttributes* attributes,
                                                          const UnitPlanesPrograms::Effects& effects, bool whole)
{
    GLSLTransitionUnit* unit = planesUnit(tag);
    if (unit == nullptr) return false;
    // The same hand-over as in renderTransition, fixed to slot 0. It happens even if the draw
    // below answers false; a following renderTransition with this tag then finds the unit already
    // current and does not begin it twice.
    if (unit != _current) {
        if (_current) _current->endUsingSlot(0);
        _current = unit;
        unit->beginUsingSlot(0);
    }
    return unit->renderTransitionFromPlanes(decks, attributes, effects, whole);
}

}  // namespace prasket
