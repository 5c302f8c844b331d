/*
 * Fills the unit table with a maker for each built-in transition and one for the blend-mode pass.
 * Nothing is built here: a maker runs when the table's user asks for a unit, and takes the drawing
 * size from the arguments it is given then. The tag passed to each registration is what ties a
 * unit to its transition, so the numbers must stay as they are.
 */
#include "effects/BuiltInTransitions.h"

#include "effects/BlendStateTransitions.h"
#include "effects/GLSLBlendModeUnit.h"
#include "effects/GLSLTransitions.h"
#include "effects/GridTransition.h"
#include "effects/MoveTransitions.h"
#include "effects/PerspectiveTransitions.h"
#include "effects/PickerTransitions.h"
#include "render/BuiltInUnits.h"
#include "render/OpenGLInfo.h"

namespace prasket {

namespace {

// Suits any transition whose constructor takes just a pointer to the size. The pointer refers to
// the caller's arguments, which outlive the constructor call but not necessarily the unit.
template <class Unit>
BuiltInUnits::TransitionMaker maker()
{
    return [](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Transition> {
        return std::make_unique<Unit>(&arguments.size);
    };
}

// Two tags share BackgroundTransition and differ in the channel. The channel is captured by value,
// since the maker runs long after this function has returned, and it is set before the unit is
// handed out as a plain Transition.
BuiltInUnits::TransitionMaker backgroundMaker(uint32_t channel)
{
    return [channel](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Transition> {
        auto unit = std::make_unique<BackgroundTransition>(&arguments.size);
        unit->setChannel(channel);
        return unit;
    };
}

}  // namespace

void registerBuiltInTransitions(BuiltInUnits& units)
{
    units.registerTransitionUnit(1, maker<DissolveTransition>());
    units.registerTransitionUnit(2, maker<GLSLDifferenceTransition>());
    units.registerTransitionUnit(3, maker<GLSLMultiplyTransition>());
    units.registerTransitionUnit(4, maker<GLSLMinimumTransition>());
    units.registerTransitionUnit(5, maker<GLSLMaximumTransition>());
    units.registerTransitionUnit(6, maker<SlideHorizontalTransition>());
    units.registerTransitionUnit(7, maker<HoldTransition>());
    units.registerTransitionUnit(8, maker<CutTransition>());
    units.registerTransitionUnit(9, maker<GLSLWipeHorizontalTransition>());
    units.registerTransitionUnit(10, maker<GLSLWipeVerticalTransition>());
    units.registerTransitionUnit(11, maker<StayTransition>());
    units.registerTransitionUnit(12, maker<FlipHorizontalTransition>());
    units.registerTransitionUnit(13, maker<FlipVerticalTransition>());
    units.registerTransitionUnit(14, maker<GLSLRGBTransition>());
    units.registerTransitionUnit(15, maker<GLSLLumaKeyBlackTransition>());
    units.registerTransitionUnit(16, maker<GLSLLumaKeyWhiteTransition>());
    units.registerTransitionUnit(17, maker<FadeToBlackTransition>());
    units.registerTransitionUnit(18, maker<CubeHorizontalTransition>());
    units.registerTransitionUnit(19, maker<GridTransition>());
    units.registerTransitionUnit(20, maker<Grid2Transition>());
    units.registerTransitionUnit(21, maker<Grid3Transition>());
    units.registerTransitionUnit(22, maker<SwitchTransition>());
    units.registerTransitionUnit(23, maker<SqueezeHorizontalTransition>());
    units.registerTransitionUnit(24, maker<SqueezeVerticalTransition>());
    units.registerTransitionUnit(25, maker<StrobeTransition>());
    units.registerTransitionUnit(26, maker<GLSLIrisTransition>());
    units.registerTransitionUnit(27, backgroundMaker(1));  // "Background Left": deck B
    units.registerTransitionUnit(28, backgroundMaker(0));  // "Background Right": deck A
    // The numbering skips 29, so this tag cannot be derived from the position in the list.
    units.registerTransitionUnit(30, maker<StayReverseTransition>());

    units.setBlendModeUnitMaker([]() -> std::unique_ptr<BlendModeUnit> {
        // Tested when the maker runs, not at registration. Without shaders the maker answers null,
        // so whoever calls it must cope with having no blend-mode unit.
        if (GetOpenGLInfo()->shadersUnavailable) return nullptr;
        return std::make_unique<GLSLBlendModeUnit>();
    });
}

}  // namespace prasket
