// Draws the transition between the two decks. It owns one instance of each built-in transition
// unit, of every transition plug-in and of every transition composition, maps a transition tag
// to its unit, falls back to the default crossfade for any tag without one, and tells units
// when its single slot (slot 0) starts and stops using them.
//
// Only the thread that drives the renderer builds, uses and queries it, with the renderer's GL
// context current. No locks of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "render/BuiltInUnits.h"
#include "render/GLSLDefaultUnit.h"
#include "render/GLSLTransitionUnit.h"
#include "render/PluginGroup.h"
#include "render/Transition.h"

namespace prasket {

class TransitionUnitController {
public:
    TransitionUnitController() = default;
    ~TransitionUnitController();
    TransitionUnitController(const TransitionUnitController&) = delete;
    TransitionUnitController& operator=(const TransitionUnitController&) = delete;

    // Take effect at the next build.
    void setBuiltInUnits(std::shared_ptr<const BuiltInUnits> builtInUnits);
    void setPluginGroup(std::shared_ptr<const PluginGroup> pluginGroup);
    void setQCPluginGroup(std::shared_ptr<const QCPluginGroup> qcPluginGroup);

    // Frees everything built before and makes every unit and plug-in instance anew.
    void getTransitionUnitsWithSize(const PluginSize* size, void* glContext, void* glPixelFormat);
    void deleteTransitionUnits();

    // Tags 1 to 28 and 30 the built-in unit, any other tag the plug-in or composition under it,
    // else the default crossfade; null only before a build.
    PrasketPlugin* transitionUnit(int32_t tag) const;
    // Draws the tag's unit; nothing before a build, without render data, or for a slot other
    // than 0.
    void renderTransition(int32_t tag, PluginRenderData* renderData);
    // Whether the tag's unit is a weighted sum of its two pictures (see Transition), and how.
    bool crossfadeWeights(int32_t tag, float mix, CrossfadeWeights& weights) const;
    bool requiresDepthBuffer(int32_t tag) const;
    // Whether the tag's unit replaces every pixel of its target in every frame and needs no depth
    // buffer: only built-in units that say so; a plug-in's or composition's drawing is not known.
    bool replacesWholePicture(int32_t tag) const;
    // Whether the tag's unit is a built-in GLSL unit that can draw with the decks' pictures as
    // the one-pass deck functions give them, and drawing it so into the bound framebuffer (see
    // GLSLTransitionUnit::renderTransitionFromPlanes); false when it was not drawn.
    bool drawsDecksFromPlanes(int32_t tag) const;
    bool renderTransitionFromPlanes(int32_t tag, const UnitPlanesPrograms::Decks& decks,
                                    RenderTransitionAttributes* attributes,
                                    const UnitPlanesPrograms::Effects& effects = {}, bool whole = false);
    // Whether the tag's unit can take that deck effect folded into its drawing from the planes.
    bool foldsEffect(int32_t tag, const FoldedEffect& effect) const;
    // Whether its program for drawing from the planes so can be built (built now).
    bool buildsFromPlanes(int32_t tag, const UnitPlanesPrograms::Decks& decks,
                          const UnitPlanesPrograms::Effects& effects) const;

    PrasketPlugin* currentTransitionUnit() const { return _current; }

private:
    GLSLTransitionUnit* planesUnit(int32_t tag) const;

    std::shared_ptr<const BuiltInUnits> builtInUnits;
    std::shared_ptr<const PluginGroup> pluginGroup;
    std::shared_ptr<const QCPluginGroup> _qcPluginGroup;

    std::map<uint32_t, std::unique_ptr<Transition>> builtInTransitionUnits;
    std::unique_ptr<GLSLDefaultUnit> defaultTransition;
    std::map<uint32_t, std::unique_ptr<PrasketPlugin>> pluginInstances;
    PrasketPlugin* _current = nullptr;  // one of the units above; cleared before they are freed
};

}  // namespace prasket
