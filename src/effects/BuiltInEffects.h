// The built-in effect units by tag: their classes (title, value texts) for the title registry and
// their makers for the effect unit controller, and the renderer's passes outside the effect slots
// (output colour correction, border-fill edge effects, anti-aliasing, deinterlace). The
// application registers both once at launch, on the main thread, before the display link starts.
#pragma once

#include <cstdint>
#include <vector>

#include "render/BuiltInUnits.h"
#include "render/UnitStages.h"
#include "sdk/PrasketPlugin.h"

namespace prasket {

struct BuiltInEffect {
    uint32_t tag;
    const PluginClass* pluginClass;
    BuiltInUnits::EffectMaker maker;
};

// Tags 1 to 29 in tag order.
const std::vector<BuiltInEffect>& builtInEffects();
// The class of a built-in tag, null for any other.
const PluginClass* builtInEffectClass(uint32_t tag);
// Registers the built-in effect titles with their classes when the title registry is empty,
// so that they keep tags 0 to 29 whoever registers first (plug-ins and compositions follow).
void registerBuiltInEffectTitles();

// Registers the built-in effect titles with their classes in the shared title registry when it
// is still empty, so that they keep tags 0 to 29 whoever registers first (the plug-in loader or
// the effect slots).
void registerBuiltInEffectTitles();

// Registers every built-in effect unit's maker and the frame queues of the slots.
void registerBuiltInEffects(BuiltInUnits& units);
// Gives the stages the makers of the output colour correction, the edge effects, the
// anti-aliasing and the deinterlace passes.
void registerBuiltInEffectPasses(UnitSources& sources);

}  // namespace prasket
