// The effect stages and the transition as the unit model draws them inside the renderer's frame:
// pass-through for no effect, the crossfade by the slot's mix, the view reset after a unit that
// moved it, a missing pipe, and a whole frame through the default transition unit.
#include <gtest/gtest.h>

#include "AlertCapture.h"
#include "UnitStagesFixture.h"
#include "render/GLSLDefaultUnit.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLPipes.h"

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
    // Records the slot and the second texture of every call.
    void renderEffect(PluginRenderData* data) override
    {
        calls.push_back({data->slot(), data->numTextures() > 1 ? GLuint(data->textureID(1)) : 0});
        GLSLUnit::renderEffect(data);
    }
    bool shrinkView;
    struct Call {
        uint32_t slot;
        GLuint otherTexture;
    };
    static inline std::vector<Call> calls;
};

// The invert unit, drawing with a depth buffer.
class DepthInvertUnit : public InvertUnit {
public:
    explicit DepthInvertUnit(const PluginSize& size) : InvertUnit(size, false) {}
    PluginObject queryObject(uint32_t code) override
    {
        return code == kQueryDepthBuffer ? PluginObject::boolean(true) : InvertUnit::queryObject(code);
    }
};

// The default crossfade, drawing with a depth buffer.
class DepthCrossfadeUnit : public GLSLDefaultUnit {
public:
    explicit DepthCrossfadeUnit(const PluginSize& size) : GLSLDefaultUnit(&size) {}
    bool respondsToQuery(uint32_t code) override { return code == kQueryDepthBuffer; }
    PluginObject queryObject(uint32_t code) override { return PluginObject::boolean(code == kQueryDepthBuffer); }
};

class UnitStagesTest : public UnitStagesRendererTest {
protected:
    void SetUp() override
    {
        UnitStagesRendererTest::SetUp();
        InvertUnit::calls.clear();
        auto units = multiplyingBuiltInUnits();
        units->registerEffectUnit(1, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
            return std::make_unique<InvertUnit>(a.size, false);
        });
        units->registerEffectUnit(21, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
            return std::make_unique<InvertUnit>(a.size, true);
        });
        units->registerEffectUnit(15, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Effect> {
            return std::make_unique<DepthInvertUnit>(a.size);
        });
        units->registerTransitionUnit(1, [](const BuiltInUnitArguments& a) -> std::unique_ptr<Transition> {
            return std::make_unique<DepthCrossfadeUnit>(a.size);
        });
        builtInUnits = units;
        UnitSources sources;
        sources.builtInUnits = units;
        makeStagesRenderer(kSize, sources);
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
        UnitStagesRendererTest::TearDown();
    }

    OpenGLFBOKit* runStage(RenderEffectAttributes& effect, OpenGLEffectPipe* effectPipe)
    {
        return runStage(*stages, effect, effectPipe);
    }
    OpenGLFBOKit* runStage(UnitStages& through, RenderEffectAttributes& effect, OpenGLEffectPipe* effectPipe)
    {
        through.beginFrame(attributes, &inputs);
        OpenGLFBOKit* result = through.renderEffect(*renderer, &effect, effectPipe, input.get(), 2, 0.0);
        through.endFrame();
        return result;
    }

    std::shared_ptr<BuiltInUnits> builtInUnits;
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
        {"a tag without a unit passes the picture through", 7, 1.0f, true, kRed},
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
        EXPECT_TRUE(colourNear(kitPixel(*result, kSize - 1, kSize - 1), c.expected, 2)) << c.what;
    }
    GLboolean blending = GL_TRUE;
    glGetBooleanv(GL_BLEND, &blending);
    EXPECT_FALSE(blending);
}

// The invert unit turns the red input cyan; the multiply pass gives red x cyan = black, so its
// result at opacity 0.5 is half red, where a crossfade would be grey.
TEST_F(UnitStagesTest, OtherBlendModesGoThroughTheBlendModePassAtTheMix)
{
    UnitSources withoutPass;
    auto effectsOnly = std::make_shared<BuiltInUnits>(*builtInUnits);
    effectsOnly->setBlendModeUnitMaker({});
    withoutPass.builtInUnits = effectsOnly;
    UnitStages plain(withoutPass);
    plain.makeMissingUnits(*renderer);
    ASSERT_FALSE(plain.hasBlendModeUnit());
    ASSERT_TRUE(stages->hasBlendModeUnit());

    const RGBA halfRed{128, 0, 0, 255}, grey{128, 128, 128, 255};
    struct Case {
        const char* what;
        float mix;
        bool blendFBO;
        bool pass;
        bool inBlendFBO;
        RGBA expected;
    } cases[] = {
        {"half mix through the pass", 0.5f, true, true, true, halfRed},
        {"full mix through the pass", 1.0f, true, true, true, kBlack},
        {"a pipe without blend framebuffer crossfades", 0.5f, false, true, false, grey},
        {"without the pass the mode is crossfaded", 0.5f, true, false, false, grey},
    };
    for (const Case& c : cases) {
        DisposeEffectPipe(pipe);
        pipe = NewEffectPipe(kSize, kSize, false, c.blendFBO);
        blendUnit().calls.clear();
        RenderEffectAttributes effect;
        effect.effectTag = 1;
        effect.mix = c.mix;
        effect.blendMode = 3;
        OpenGLFBOKit* result = runStage(c.pass ? *stages : plain, effect, pipe);
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_EQ(result == pipe->blendFBO.get(), c.inBlendFBO) << c.what;
        EXPECT_EQ(pipe->useBlendFBO, c.inBlendFBO ? 1 : 0) << c.what;
        EXPECT_EQ(pipe->active, 1) << c.what;
        EXPECT_TRUE(colourNear(kitPixel(*result, 3, 5), c.expected)) << c.what;
        if (!c.inBlendFBO) {
            EXPECT_TRUE(blendUnit().calls.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(blendUnit().calls.size(), 1u) << c.what;
        const MultiplyBlendUnit::Call& call = blendUnit().calls[0];
        EXPECT_EQ(call.mode, 3u);
        EXPECT_FLOAT_EQ(call.opacity, c.mix);
        EXPECT_EQ(call.below, input->textureName()) << "the input lies below";
        EXPECT_EQ(call.above, pipe->fbo->textureName()) << "the unit's result lies above";
        EXPECT_FALSE(call.respectAlpha);
    }
    GLboolean blending = GL_TRUE, depthWrites = GL_FALSE;
    glGetBooleanv(GL_BLEND, &blending);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_FALSE(blending);
    EXPECT_TRUE(depthWrites);
}

// Deck A is red, deck B blue; the view shows deck A at crossfader 0 and deck B at 1. Each case
// inverts one deck through one slot and sees the slot number and the other deck's input picture
// that the unit was handed.
TEST_F(UnitStagesTest, MixerFXAndChannelEffectSlotsOfEachDeck)
{
    const RGBA cyan{0, 255, 255, 255}, yellow{255, 255, 0, 255};
    struct Case {
        uint32_t deck;
        int mixerSlot;  // -1: the channel effect
        uint32_t slot;
    } cases[] = {
        {0, 0, 11}, {0, 9, 20}, {1, 0, 21}, {1, 9, 30}, {0, -1, 0}, {1, -1, 1},
    };
    for (const Case& c : cases) {
        for (uint32_t deck = 0; deck < 2; ++deck)
            *attributes.channelAttributes(deck) = RenderChannelAttributes{};
        RenderChannelAttributes& channel = *attributes.channelAttributes(c.deck);
        RenderEffectAttributes& effect = c.mixerSlot < 0 ? channel.channelEffect : channel.mixerFXEffects[c.mixerSlot];
        effect.effectTag = 1;
        effect.mix = 1.0f;
        InvertUnit::calls.clear();
        renderFrame(c.deck == 0 ? 0.0f : 1.0f);

        const std::string what = "deck " + std::to_string(c.deck) + " slot " + std::to_string(c.slot);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), c.deck == 0 ? cyan : yellow)) << what;
        ASSERT_EQ(InvertUnit::calls.size(), 1u) << what;
        EXPECT_EQ(InvertUnit::calls[0].slot, c.slot) << what;
        EXPECT_EQ(InvertUnit::calls[0].otherTexture, renderer->pipeInput(1 - c.deck)->fbo->textureName()) << what;
    }
}

TEST_F(UnitStagesTest, DeckStagesWithoutTheOtherDecksPicturePassTheirInputOnAndDrawNoOverlays)
{
    auto overlay = std::make_shared<TestOverlayRenderer>();
    overlay->textChannel = overlay->imageChannel = 0;
    renderer->addOverlayRenderer(overlay);
    renderFrame(0.0f);  // routes both overlays to deck A
    overlay->log.clear();

    RenderEffectAttributes effect;
    effect.effectTag = 1;
    effect.mix = 1.0f;
    RenderChannelAttributes channel;
    channel.channelEffect = effect;
    DisposeInputPipe(renderer->pipeInput(1));
    renderer->pipeInput(1) = nullptr;
    stages->beginFrame(attributes, &inputs);
    EXPECT_EQ(stages->renderMixerFXEffect(*renderer, 0, &effect, input.get(), 11, pipe, 0.0), input.get());
    EXPECT_EQ(stages->renderChannelEffect(*renderer, 0, input.get(), &channel, 0.0), input.get());
    EXPECT_EQ(stages->renderChannelEffect(*renderer, 0, nullptr, &channel, 0.0), nullptr);
    stages->endFrame();
    EXPECT_TRUE(InvertUnit::calls.empty());
    EXPECT_TRUE(overlay->log.empty());
    EXPECT_TRUE(colourNear(kitPixel(*input, 0, 0), kRed)) << "no overlay on the input";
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

// Notes, for each border-fill call, the deck and whether blending was on.
class RecordingEdgeEffects : public RenderEdgeEffectUnits {
public:
    void getEdgeEffectUnitsWithSize(const PluginSize*, void*, void*) override {}
    void renderEdgeEffect(int32_t tag, const EdgeEffectRenderArgs& args, double) override
    {
        GLboolean blending = GL_FALSE;
        glGetBooleanv(GL_BLEND, &blending);
        calls.push_back({tag, args.slot, bool(blending), args.textureRect});
    }
    struct Call {
        int32_t tag;
        uint32_t slot;
        bool blending;
        Rect picture;
    };
    static inline std::vector<Call> calls;
};

// An opaque deck frame at full brightness is drawn without blending; its border fill still
// blends over the bars, and blending is off again after the deck stage.
TEST_F(UnitStagesRendererTest, BorderFillBlendsAlsoOverAnOpaqueFullBrightnessFrame)
{
    RecordingEdgeEffects::calls.clear();
    UnitSources sources;
    sources.edgeEffectUnits = []() -> std::unique_ptr<RenderEdgeEffectUnits> {
        return std::make_unique<RecordingEdgeEffects>();
    };
    OpenGLRenderer& r = makeRenderer(32, 16);
    r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
    r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
    r.setStages(std::make_unique<UnitStages>(sources));
    r.setScalingMethod(kScalingFit);
    borderFill._enabled = 1;
    borderFill._selectTag = 3;
    renderFrame(0.0f);
    ASSERT_EQ(RecordingEdgeEffects::calls.size(), 2u);
    for (uint32_t deck = 0; deck < 2; ++deck) {
        const RecordingEdgeEffects::Call& call = RecordingEdgeEffects::calls[deck];
        EXPECT_EQ(call.tag, 3);
        EXPECT_EQ(call.slot, deck);
        EXPECT_TRUE(call.blending) << deck;
        EXPECT_EQ(call.picture.x, 8.0);
        EXPECT_EQ(call.picture.width, 16.0);
    }
    GLboolean blending = GL_TRUE;
    glGetBooleanv(GL_BLEND, &blending);
    EXPECT_FALSE(blending);
}

// A plug-in that asks for a depth buffer gets its pipe remade with one, and without one again for
// a unit that does not; the picture comes through either way.
TEST_F(UnitStagesTest, EffectPipeIsRemadeWhenTheDepthNeedOfTheTagChanges)
{
    const RGBA cyan{0, 255, 255, 255};
    OpenGLFBOKit* previous = nullptr;
    struct Step {
        uint16_t tag;
        bool depth;
        bool remade;
    };
    for (const Step& step : {Step{15, true, true}, Step{15, true, false}, Step{1, false, true}, Step{15, true, true}}) {
        RenderEffectAttributes effect;
        effect.effectTag = step.tag;
        effect.mix = 1.0f;
        OpenGLFBOKit* result = runStage(effect, pipe);
        ASSERT_TRUE(pipe->fbo) << step.tag;
        EXPECT_EQ(result, pipe->fbo.get()) << step.tag;
        EXPECT_EQ(pipe->fbo->hasDepthBuffer(), step.depth) << step.tag;
        EXPECT_EQ(pipe->fbo.get() != previous, step.remade) << step.tag;
        EXPECT_TRUE(colourNear(kitPixel(*result, kSize / 2, kSize / 2), cyan, 2)) << step.tag;
        previous = pipe->fbo.get();
    }
}

TEST_F(UnitStagesTest, TransitionPipeIsRemadeWhenTheDepthNeedOfTheTransitionChanges)
{
    struct Step {
        uint16_t tag;
        bool depth;
    };
    for (const Step& step : {Step{1, true}, Step{1, true}, Step{0, false}, Step{1, true}}) {
        attributes.transitionAttributes()->transitionTag = step.tag;
        renderFrame(0.25f);
        OpenGLTransitionPipe* transitionPipe = renderer->pipeTransition();
        ASSERT_TRUE(transitionPipe && transitionPipe->fbo) << step.tag;
        EXPECT_EQ(transitionPipe->fbo->hasDepthBuffer(), step.depth) << step.tag;
        // Both units are the crossfade: a quarter of deck B over deck A.
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), {191, 0, 64, 255}, 2)) << step.tag;
    }
}

}  // namespace
}  // namespace prasket::test
