/*
 * Builds the table in one pass: effects and transitions register into one shared unit set, which
 * the table then holds, and further calls add passes and composition plug-ins.
 */
#include "app/BuiltInUnitSources.h"

#include "composition/CompositionPlugins.h"
#include "effects/BuiltInEffects.h"
#include "effects/BuiltInTransitions.h"
#include "overlays/OverlayEffectUnits.h"
#include "sampler/SampleCompositionFXUnits.h"

namespace prasket {

UnitSources builtInUnitSources()
{
    auto units = std::make_shared<BuiltInUnits>();
    registerBuiltInEffects(*units);
    registerBuiltInTransitions(*units);
    UnitSources sources;
    sources.builtInUnits = units;
    registerBuiltInEffectPasses(sources);
    registerCompositionPlugins(sources);
    // These two entries are factories, so each call makes a new object that the caller owns.
    sources.sampleCompositionUnits = [] { return std::make_unique<SampleCompositionFXUnits>(); };
    sources.overlayEffectUnits = [] { return std::make_unique<OverlayEffectUnitsController>(); };
    return sources;
}

}  // namespace prasket
