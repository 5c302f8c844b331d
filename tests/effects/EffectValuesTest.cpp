// The effect title registry, the control-source functions and the value controller: each source
// driven through a scripted sequence of frames, with its mapping, smoothing and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "effects/EffectUtils.h"
#include "effects/FXValueController.h"

namespace prasket {
namespace {

TEST(EffectUtilsTest, TagsFollowRegistrationOrder)
{
    EffectUtils registry;
    EXPECT_EQ(registry.addTitle("Not None", nullptr), 0u);  // the first title gets 0 whatever it is
    EXPECT_EQ(registry.addTitle("Second", nullptr), 1u);
    EXPECT_EQ(registry.getMaxTag(), 1u);

    EffectUtils builtIns;
    for (const char* title : EffectUtils::builtInTitles())
        builtIns.addTitle(title, nullptr);
    static const PluginClass pluginClass{};
    EXPECT_EQ(builtIns.addTitle("Plug-in", &pluginClass), 30u);
    EXPECT_EQ(builtIns.classForTag(30), &pluginClass);
    EXPECT_EQ(builtIns.classForTag(0), nullptr);
    EXPECT_EQ(builtIns.getTagForTitle("Sharpen"), 29u);
    EXPECT_EQ(builtIns.getTagForTitle("Never registered"), 0u);
    EXPECT_TRUE(builtIns.titleExists("Tile/Rotate"));
    EXPECT_FALSE(builtIns.titleExists("Never registered"));
    EXPECT_EQ(builtIns.getTitleForTag(17), std::optional<std::string>("Zoom"));
    EXPECT_EQ(builtIns.getTitleForTag(31), std::nullopt);

    const auto titles = builtIns.allTitles();
    const auto tags = builtIns.allTags();
    ASSERT_EQ(titles.size(), tags.size());
    for (size_t i = 0; i < tags.size(); ++i)
        EXPECT_EQ(builtIns.getTitleForTag(tags[i]), titles[i]);
}

TEST(FXControlTypeTest, DeckVariantsAndNames)
{
    struct Case {
        FXControlType type;
        FXControlType swapped, forA, forB, forMix;
        std::optional<std::string> name;
        bool mapped;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, "Manual", false},          {1, 5, 1, 5, 32, "Position", false},
        {5, 1, 1, 5, 32, "Position", false},       {2, 6, 2, 6, 33, "Velocity", true},
        {33, 0, 2, 6, 33, "Velocity", true},       {3, 7, 3, 7, 7, std::nullopt, false},
        {8, 4, 4, 8, 8, std::nullopt, false},      {10, 9, 9, 10, 34, "Bass", true},
        {12, 11, 11, 12, 12, std::nullopt, false}, {14, 13, 13, 14, 35, "Grid", true},
        {35, 0, 13, 14, 35, "Grid", true},         {99, 0, 0, 0, 0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fxControlTypeSwapDeck(c.type), c.swapped) << c.type;
        EXPECT_EQ(fxControlTypeForDeck(c.type, 0), c.forA) << c.type;
        EXPECT_EQ(fxControlTypeForDeck(c.type, 1), c.forB) << c.type;
        EXPECT_EQ(fxControlTypeForDeck(c.type, 2), c.forMix) << c.type;
        EXPECT_EQ(fxControlTypeName(c.type), c.name) << c.type;
        EXPECT_EQ(fxControlTypeUsesMapping(c.type), c.mapped) << c.type;
    }
    for (const auto& [name, type] : std::vector<std::pair<std::optional<std::string>, FXControlType>>{
             {std::nullopt, 0}, {"Manual", 0}, {"Position", 1}, {"Velocity", 2}, {"Bass", 9}, {"Grid", 13}, {"x", 0}})
        EXPECT_EQ(fxControlTypeFromName(name), type);
}

// The position sources accumulate the decks' movement, scaled, and wrap into 0..1.
TEST(FXValueControllerTest, PositionSourcesAccumulateAndWrap)
{
    FXValueController controller;
    controller.setControl(1);
    controller.setOutputScale(1.0);
    const double positions[] = {0.0, 0.25, 0.5, 0.6};
    const double expected[] = {0.0, 0.25, 0.5, 0.6};
    for (size_t frame = 0; frame < 4; ++frame) {
        controller.setValuePositionA(positions[frame]);
        controller.setValuePositionB(100.0 * double(frame));  // deck B does not count for source 1
        EXPECT_NEAR(controller.calculateValue(), expected[frame], 1e-9) << frame;
    }
    controller.setValuePositionA(0.1);  // back by 0.5 s from 0.6: 0.1
    EXPECT_NEAR(controller.calculateValue(), 0.1, 1e-9);
    controller.setValuePositionA(-0.4);  // back by 0.5 s from 0.1: wraps to 0.6
    EXPECT_NEAR(controller.calculateValue(), 0.6, 1e-9);

    // A negative scale moves against the deck; scale 0 gives 0 and keeps the accumulated value.
    controller.setOutputScale(-1.0);
    controller.setValuePositionA(-0.3);
    EXPECT_NEAR(controller.calculateValue(), 0.5, 1e-9);
    controller.setOutputScale(0.0);
    controller.setValuePositionA(0.0);
    EXPECT_EQ(controller.calculateValue(), 0.0);
    controller.setOutputScale(1.0);
    controller.setValuePositionA(0.2);
    EXPECT_NEAR(controller.calculateValue(), 0.7, 1e-9);

    // The mixed source weights the decks by the crossfader; half speed at scale 0.55.
    FXValueController mixed;
    mixed.setControl(32);
    mixed.setMix(0.25);
    mixed.setOutputScale(0.55);
    mixed.setValuePositionA(0.4);
    mixed.setValuePositionB(0.8);
    EXPECT_NEAR(mixed.calculateValue(), (0.25 * 0.4 + 0.75 * 0.8) * 0.1, 1e-9);
}

TEST(FXValueControllerTest, MappedSourcesThroughTheirMappings)
{
    struct Case {
        const char* what;
        FXControlType type;
        double velocityA, velocityB, bassA, bassB, gridA, gridB, mixAB;
        double expected;
    };
    // Velocity mapping: input -2..+2 onto 0..1. Bass mapping: falling 1..0 over 0..1 (the
    // factory default). Grid mapping: identity.
    const Case cases[] = {
        {"stopped deck A", 2, 0.0, 1.0, 0, 0, 0, 0, 0, 0.5},
        {"deck B forward", 6, 0.0, 1.0, 0, 0, 0, 0, 0, 0.75},
        {"mixed velocity", 33, 2.0, -2.0, 0, 0, 0, 0, 0.75, 0.75},
        {"beyond the range clamps", 2, 5.0, 0, 0, 0, 0, 0, 0, 1.0},
        {"positive part of a reverse", 3, -1.0, 0, 0, 0, 0, 0, 0, 0.5},
        {"negative part of a reverse", 8, 0, -1.0, 0, 0, 0, 0, 0, 0.25},
        {"full bass maps 0", 9, 0, 0, 1.0, 0, 0, 0, 0, 0.0},
        {"no bass on deck B", 10, 0, 0, 1.0, 0.0, 0, 0, 0, 1.0},
        {"mixed bass", 34, 0, 0, 1.0, 0.0, 0, 0, 0.5, 0.5},
        {"grid of deck A above half mix", 35, 0, 0, 0, 0, 0.2, 0.9, 0.6, 0.2},
        {"grid of deck B at half mix", 35, 0, 0, 0, 0, 0.2, 0.9, 0.5, 0.9},
        {"beat level is not fed", 11, 0, 0, 0, 0, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        FXValueController controller;
        controller.setControl(c.type);
        controller.setInputRangeTop(2.0);
        controller.setInputRangeBottom(-2.0);
        controller.setOutputRangeTop(1.0);
        controller.setOutputRangeBottom(0.0);
        controller.setBassMappingValues({0.0, 1.0, 1.0, 0.0});
        controller.setGridMappingValues({1.0, 0.0, 1.0, 0.0});
        controller.setValueVelocityA(c.velocityA);
        controller.setValueVelocityB(c.velocityB);
        controller.setValueBassLevelA(c.bassA);
        controller.setValueBassLevelB(c.bassB);
        controller.setValueGridPositionA(c.gridA);
        controller.setValueGridPositionB(c.gridB);
        controller.setMix(c.mixAB);
        EXPECT_NEAR(controller.calculateValue(), c.expected, 1e-9) << c.what;
    }
}

TEST(FXValueControllerTest, MappingEdgesStepAndInvert)
{
    // Input top equal to bottom: a step from output bottom to output top.
    const FXMapping step{0.9, 0.1, 0.5, 0.5};
    EXPECT_EQ(FXValueController::valueForMapping(0.4, step), 0.1);
    EXPECT_EQ(FXValueController::valueForMapping(0.5, step), 0.9);
    // Equal outputs: that output everywhere.
    EXPECT_EQ(FXValueController::valueForMapping(0.3, {0.4, 0.4, 1.0, 0.0}), 0.4);
    // An inverted input range inverts the output.
    EXPECT_NEAR(FXValueController::valueForMapping(0.25, {1.0, 0.0, 0.0, 1.0}), 0.75, 1e-12);
    // The input is clamped to the range.
    EXPECT_NEAR(FXValueController::valueForMapping(-3.0, {1.0, 0.5, 1.0, 0.0}), 0.5, 1e-12);
}

TEST(FXValueControllerTest, ManualSourceSmoothsClampsAndJumpsOnReset)
{
    FXValueController controller;
    controller.setControl(0);
    controller.setValueApplication(1.0);
    const double first = controller.calculateValue();
    EXPECT_LT(first, 1.0);  // glides towards the knob
    controller.resetSmoothing();
    EXPECT_DOUBLE_EQ(controller.calculateValue(), 1.0);  // a freshly loaded value jumps

    controller.setIsSmoothed(false);
    controller.setValueApplication(1.7);
    EXPECT_DOUBLE_EQ(controller.calculateValue(), 1.0);  // clamped
    controller.setValueApplication(0.3);
    EXPECT_DOUBLE_EQ(controller.calculateValue(), 0.3);  // follows at once without smoothing
}

}  // namespace
}  // namespace prasket
