// A bundle found by the loader runs in a whole renderer frame: the deck's effect slot draws it
// under its registered tag, and its view-changing answer makes the stage lay the input back over
// it by the slot's mix.
#include <gtest/gtest.h>

#include "effects/BuiltInEffects.h"
#include "effects/EffectUtils.h"
#include "effects/PluginLoader.h"
#include "render/TransitionUtils.h"
#include "render/UnitStagesFixture.h"

namespace prasket::test {
namespace {

class PluginStageTest : public UnitStagesRendererTest {
protected:
    void SetUp() override
    {
        UnitStagesRendererTest::SetUp();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        registerBuiltInEffectTitles();
        loader.loadPluginsAtPath(std::string(PRASKET_BUILD_PLUGINS));
        UnitSources sources;
        sources.builtInUnits = multiplyingBuiltInUnits();
        sources.effectPlugins = loader.pluginGroupFX();
        makeStagesRenderer(kSize, sources);
    }
    void TearDown() override
    {
        UnitStagesRendererTest::TearDown();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
    }

    static constexpr int kSize = 64;
    LoadedPluginClasses classes;
    PluginLoader loader{[](const std::string&) {}, &classes};
};

TEST_F(PluginStageTest, DeckEffectSlotDrawsTheBundleByItsTag)
{
    RenderEffectAttributes& effect = attributes.channelAttributes(0)->channelEffect;
    effect.effectTag = uint16_t(EffectUtils::sharedEffectUtils().getTagForTitle("Tolvenna"));
    ASSERT_GE(effect.effectTag, EffectUtils::kNumBuiltInEffects);
    effect.value1 = 0.5f;  // a circle of half the half diagonal, hard edge
    effect.value2 = 0.0f;

    effect.mix = 1.0f;
    renderFrame(0.0f);
    renderFrame(0.0f);
    EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), kRed, 2));
    EXPECT_TRUE(colourNear(viewPixel(1, 1), {0, 0, 0, 255}, 2));

    effect.mix = 0.5f;
    renderFrame(0.0f);
    EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), kRed, 2));
    EXPECT_TRUE(colourNear(viewPixel(1, 1), {128, 0, 0, 255}, 3));
}

}  // namespace
}  // namespace prasket::test
