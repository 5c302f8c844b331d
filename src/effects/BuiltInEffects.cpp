/*
 * One table pairs each built-in tag with a class record and a maker, and the rest of the code
 * reads that table. A class record points at the unit's static functions, so a title or value text
 * can be asked for without building a unit; a maker builds the unit later from the arguments it is
 * handed. Title registration joins the table to the title list by tag, and unit registration hands
 * the makers over. The passes outside the effect slots get makers of their own.
 */
#include "effects/BuiltInEffects.h"

#include <memory>

#include "effects/EdgeEffects.h"
#include "effects/EffectUtils.h"
#include "effects/FXAAUnit.h"
#include "effects/FrameEffectUnits.h"
#include "effects/FrameQueue.h"
#include "effects/GLSLEffectUnits.h"
#include "effects/ImageFilterUnits.h"

namespace prasket {

namespace {

// Each Unit has its own static record, filled on the first call and valid for the rest of the
// program, so the pointer may be stored. A className passed on a later call for the same Unit is
// ignored.
template <class Unit>
const PluginClass* classOf(const char* className)
{
    static const PluginClass pluginClass = [className] {
        PluginClass c;
        c.className = className;
        c.conformsToPrasketPlugin = true;
        c.conformsToEffectPlugin = true;
        c.conformsToHumanReadableValuePlugin = true;
        c.name = &Unit::name;
        c.numParameters = &Unit::numParameters;
        c.defaultParameter = &Unit::defaultParameter;
        c.SDKVersion = &Unit::SDKVersion;
        c.humanReadableTitleFor = &Unit::humanReadableTitleFor;
        c.humanReadableValueFor = &Unit::humanReadableValueFor;
        return c;
    }();
    return &pluginClass;
}

// A maker of a unit whose constructor takes the size.
template <class Unit>
BuiltInUnits::EffectMaker sized()
{
    return [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> { return std::make_unique<Unit>(&a.size); };
}

// The counterpart of sized() for units whose constructor takes the size by reference instead of by
// pointer.
template <class Unit>
BuiltInUnits::EffectMaker sizedByReference()
{
    return [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> { return std::make_unique<Unit>(a.size); };
}

template <class Unit>
BuiltInUnits::EffectMaker plain()
{
    return [](const BuiltInUnitArguments&) -> std::unique_ptr<Effect> { return std::make_unique<Unit>(); };
}

// The class name text, the class record and the maker come from the same Unit token, so an entry
// cannot mix two units.
#define BUILT_IN(tag, Unit, maker)               \
    BuiltInEffect                                \
    {                                            \
        tag, classOf<Unit>(#Unit), maker<Unit>() \
    }

}  // namespace

const std::vector<BuiltInEffect>& builtInEffects()
{
    static const std::vector<BuiltInEffect> effects = {
        BUILT_IN(1, GLSLColorInvertUnit, sized),
        BUILT_IN(2, GLSLHueFilterUnit, sized),
        BUILT_IN(3, GLSLKaleidoscopeFilterUnit, sized),
        BUILT_IN(4, GLSLSepiaToneFilterUnit, sized),
        BUILT_IN(5, CIZoomBlurFilterUnit, plain),
        BUILT_IN(6, GLSLSaturationFilterUnit, sized),
        BUILT_IN(7, GLSLBrightnessFilterUnit, sized),
        BUILT_IN(8, CIContrastFilterUnit, plain),
        BUILT_IN(9, CIGammaFilterUnit, plain),
        BUILT_IN(10, GLSLPosterizeFilterUnit, sized),
        BUILT_IN(11, CITileRotateFilterUnit, plain),
        BUILT_IN(12, GLSLEdgesFilterUnit, sized),
        BUILT_IN(13, GLSLPixellateFilterUnit, sized),
        BUILT_IN(14, CIMotionBlurFilterUnit, plain),
        BUILT_IN(15, GLSLBumpFilterUnit, sized),
        BUILT_IN(16, CICircleSplashFilterUnit, plain),
        BUILT_IN(17, ZoomFilterUnit, plain),
        BUILT_IN(18, GLSLLEDFilterUnit, sized),
        BUILT_IN(19, GLSLRGBOffsetFilterUnit, sized),
        BUILT_IN(20, GLSLFilmProjectorFilterUnit, sized),
        BUILT_IN(21, CIRotateFilterUnit, plain),
        BUILT_IN(22, GLSLColourToneFilterUnit, sized),
        BUILT_IN(23, ZoomFeedbackFilterUnit, sizedByReference),
        BUILT_IN(24, StrobeFilter, sizedByReference),
        BuiltInEffect{25, classOf<RGBDelayFilterUnit>("RGBDelayFilterUnit"),
                      [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
                          // The maker also passes on the frame queues from its arguments, which
                          // none of the shared maker templates do, so this entry is written out by
                          // hand.
                          return std::make_unique<RGBDelayFilterUnit>(a.size, a.frameQueues);
                      }},
        BUILT_IN(26, CropFilterUnit, plain),
        BUILT_IN(27, StripsFilterUnit, plain),
        BUILT_IN(28, ScaleFilterUnit, plain),
        BUILT_IN(29, GLSLSharpenFilterUnit, sized),
    };
    return effects;
}

const PluginClass* builtInEffectClass(uint32_t tag)
{
    // Tag 0 has no entry, so it ends in the null return like an unknown tag.
    for (const BuiltInEffect& effect : builtInEffects())
        if (effect.tag == tag) return effect.pluginClass;
    return nullptr;
}

void registerBuiltInEffectTitles()
{
    EffectUtils& effects = EffectUtils::sharedEffectUtils();
    if (!effects.allTags().empty()) return;
    uint32_t tag = 0;
    // The tag counts along with the titles, so a title's position in the list must equal its
    // unit's tag. The title at position 0 gets a null class, the one at position 1 the class of
    // GLSLColorInvertUnit.
    for (const char* title : EffectUtils::builtInTitles())
        effects.addTitle(title, builtInEffectClass(tag++));
}

void registerBuiltInEffects(BuiltInUnits& units)
{
    for (const BuiltInEffect& effect : builtInEffects())
        units.registerEffectUnit(effect.tag, effect.maker);
    units.setFrameQueueMaker([](const PluginSize& size) { return std::make_shared<FrameQueue>(size); });
}

void registerBuiltInEffectPasses(UnitSources& sources)
{
    sources.outputColorFilter = [](Size pipelineSize, Rect quadRect) -> std::unique_ptr<OutputColorFilter> {
        return std::make_unique<OutputColorCorrection>(pipelineSize, quadRect);
    };
    // The titles are registered once, at launch; every renderer context makes its units from them.
    std::shared_ptr<const EdgeEffectGroup> group = EdgeEffectGroup::defaultPluginGroup();
    // The makers share one group through the captured pointer. Asking for a new group in each call
    // would add the edge effect titles again under new tags, because addTitle does not look for
    // duplicates.
    sources.edgeEffectUnits = [group]() -> std::unique_ptr<RenderEdgeEffectUnits> {
        return std::make_unique<EdgeEffectUnitsController>(group);
    };
    sources.fxaaPass = []() -> std::unique_ptr<RenderFXAAPass> { return std::make_unique<FXAAUnit>(); };
    sources.deinterlacePass = []() -> std::unique_ptr<RenderDeinterlacePass> {
        return std::make_unique<DeinterlaceUnit>();
    };
}

}  // namespace prasket
