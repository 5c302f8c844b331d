// The effect stages and the transition as the unit model draws them inside the renderer's frame:
// pass-through for no effect, the crossfade by the slot's mix, the view reset after a unit that
// moved it, a missing pipe, and a whole frame through the default transition unit.
#include <gtest/gtest.h>

#include "AlertCapture.h"
#include "RendererFixture.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLPipes.h"
#include "render/UnitStages.h"

namespace prasket::test {
namespace {

constexpr int kSize = 16;

// Inverts its input; with `shrinkView` it also leaves the view scaled down to a corner, as a
// unit that manipulates the view may, and says so.
class InvertUnit : public GLSLUnit {
public:
    InvertUnit(const PluginSize& size, bool shrinkView)
        : GLSLUnit("colorinvert", &size, {{"tex", 0}}), shrinkView(shrinkView)
    {
    }
    void renderEffectInto(const PluginRect* rect, const float* values, TextureInfo* texture, uint32_t slot) override
    {
        GLSLUnit::renderEffectInto(rect, values, texture, slot);
        if (shrinkView) {
            glMatrixMode(GL_MODELVIEW);
            glScalef(0.25f, 0.25f, 1.0f);
        }
    }
    bool manipulatedView() override { return shrinkView; }
    bool shrinkView;
};

class UnitStagesTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        auto units = std::make_shared<BuiltInUnits>();
        units->registerEffectUnit(1, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
            return std::make_unique<InvertUnit>(a.size, false);
        });
        units->registerEffectUnit(21, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
            return std::make_unique<InvertUnit>(a.size, true);
        });
        OpenGLRenderer& r = makeRenderer(kSize, kSize);
        r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
        r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
        auto owned = std::make_unique<UnitStages>(UnitSources{units, nullptr, nullptr, nullptr, nullptr});
        stages = owned.get();
        r.setStages(std::move(owned));
        renderFrame(0.0f);  // sets the pipeline size and makes the units

        input = OpenGLFBOKit::initFBOWithSize({kSize, kSize});
        input->beginUpdate(kProjectionOrthographic, 0);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        input->endUpdate();
        glClearColor(0, 0, 0, 1);
        pipe = NewEffectPipe(kSize, kSize, false, true);
    }
    void TearDown() override
    {
        DisposeEffectPipe(pipe);
        input.reset();
        RendererTest::TearDown();
    }

    OpenGLFBOKit* runStage(RenderEffectAttributes& effect, OpenGLEffectPipe* effectPipe)
    {
        stages->beginFrame(attributes, &inputs);
        OpenGLFBOKit* result = stages->renderEffect(*renderer, &effect, effectPipe, input.get(), 2, 0.0);
        stages->endFrame();
        return result;
    }

    UnitStages* stages = nullptr;
    std::unique_ptr<OpenGLFBOKit> input;
    OpenGLEffectPipe* pipe = nullptr;
};

TEST_F(UnitStagesTest, EffectStageByTagMixAndBlendMode)
{
    ASSERT_EQ(renderer->pipelineSize().width, kSize);
    struct Case {
        const char* what;
        uint16_t tag;
        float mix;
        bool passesInputOn;
        RGBA expected;
    } cases[] = {
        {"tag 0", 0, 1.0f, true, kRed},
        {"mix 0", 1, 0.0f, true, kRed},
        {"a tag without a unit draws nothing over the pipe", 7, 1.0f, false, kBlack},
        {"full mix shows the unit alone", 1, 1.0f, false, {0, 255, 255, 255}},
        {"mix 0.25 crossfades a quarter of the unit over the input", 1, 0.25f, false, {191, 64, 64, 255}},
    };
    for (const Case& c : cases) {
        DisposeEffectPipe(pipe);
        pipe = NewEffectPipe(kSize, kSize, false, true);
        RenderEffectAttributes effect;
        effect.effectTag = c.tag;
        effect.mix = c.mix;
        OpenGLFBOKit* result = runStage(effect, pipe);
        EXPECT_EQ(result == input.get(), c.passesInputOn) << c.what;
        EXPECT_EQ(pipe->active, c.passesInputOn ? 0 : 1) << c.what;
        if (c.tag == 7) continue;  // the undrawn pipe keeps whatever its framebuffer held
        EXPECT_TRUE(colourNear(kitPixel(*result, kSize - 1, kSize - 1), c.expected, 2)) << c.what;
    }
    GLboolean blending = GL_TRUE;
    glGetBooleanv(GL_BLEND, &blending);
    EXPECT_FALSE(blending);
}

TEST_F(UnitStagesTest, UnitThatMovedTheViewGetsItResetBeforeTheCrossfade)
{
    RenderEffectAttributes effect;
    effect.effectTag = 21;
    effect.mix = 0.5f;
    OpenGLFBOKit* result = runStage(effect, pipe);
    // Far from the corner the shrunken view would cover, the input is still mixed in.
    EXPECT_TRUE(colourNear(kitPixel(*result, kSize - 1, kSize - 1), {128, 128, 128, 255}, 2));
}

TEST_F(UnitStagesTest, MissingPipeOrInputPassesTheInputOnWithoutAnAlert)
{
    AlertCapture alerts;
    RenderEffectAttributes effect;
    effect.effectTag = 1;
    effect.mix = 1.0f;
    EXPECT_EQ(runStage(effect, nullptr), input.get());
    stages->beginFrame(attributes, &inputs);
    EXPECT_EQ(stages->renderEffect(*renderer, &effect, pipe, nullptr, 2, 0.0), nullptr);
    EXPECT_EQ(stages->renderMixerFXEffect(*renderer, 2, &effect, input.get(), 30, pipe, 0.0), input.get());
    stages->endFrame();
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(UnitStagesTest, FrameTransitionDrawsTheDefaultUnit)
{
    ASSERT_TRUE(stages->hasTransitionUnits());
    renderFrame(0.25f);
    EXPECT_EQ(stages->transitionUnitController()->currentTransitionUnit(),
              stages->transitionUnitController()->transitionUnit(0));
    EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), {191, 0, 64, 255}, 2));
}

}  // namespace
}  // namespace prasket::test
