// Whole frames of the renderer with the built-in units registered as at launch: the transition
// stage draws the selected built-in transition between deck A (red) and deck B (blue), and the
// stages get the GLSL blend-mode pass.
#include <gtest/gtest.h>

#include "effects/BuiltInTransitions.h"
#include "effects/GLSLBlendModeUnit.h"
#include "render/UnitStagesFixture.h"

namespace prasket::test {
namespace {

constexpr int kSize = 16;

class TransitionFrameTest : public UnitStagesRendererTest {
protected:
    void SetUp() override
    {
        UnitStagesRendererTest::SetUp();
        if (HasFatalFailure()) return;
        auto units = std::make_shared<BuiltInUnits>();
        registerBuiltInTransitions(*units);
        UnitSources sources;
        sources.builtInUnits = units;
        makeStagesRenderer(kSize, sources);
    }
};

TEST_F(TransitionFrameTest, TheSelectedBuiltInTransitionDrawsTheMix)
{
    struct Case {
        uint16_t tag;
        float mix;
        RGBA expected;
    } cases[] = {
        {1, 0.5f, {64, 0, 128, 255}},    // Dissolve: 0.25 A + 0.5 B
        {3, 0.5f, kBlack},               // Multiply: red x blue
        {22, 0.5f, kBlue},               // Switch: B from the middle on
        {27, 0.0f, kBlue},               // Background Left: B whatever the mix
        {29, 0.25f, {191, 0, 64, 255}},  // Background: the default crossfade
    };
    for (const Case& c : cases) {
        attributes.transitionAttributes()->transitionTag = c.tag;
        renderFrame(c.mix);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), c.expected, 2)) << "tag " << c.tag;
    }
}

TEST_F(TransitionFrameTest, TheStagesDrawBlendModesThroughTheGLSLPass)
{
    renderFrame(0.0f);
    ASSERT_TRUE(stages->hasBlendModeUnit());
    const auto* pass = dynamic_cast<GLSLBlendModeUnit*>(stages->blendMode());
    ASSERT_NE(pass, nullptr);
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
        EXPECT_TRUE(pass->hasProgram(mode, false)) << mode;
        EXPECT_TRUE(pass->hasProgram(mode, true)) << mode;
    }
}

}  // namespace
}  // namespace prasket::test
