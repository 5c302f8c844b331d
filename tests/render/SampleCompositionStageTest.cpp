// The sample-composition stage: the sampler channels chained in channel order through the
// sampler's composition units over a deck or over the mix, then laid over it by the sampler mix;
// pipes of channels without a picture dropped; the GL state it found left as it was.
#include <gtest/gtest.h>

#include "UnitStagesFixture.h"
#include "render/OpenGLPipes.h"

namespace prasket::test {
namespace {

constexpr int kSize = 16;

constexpr uint16_t kViewCrossfadeTag = 1;

class SampleCompositionStageTest : public UnitStagesRendererTest {
protected:
    void SetUp() override
    {
        UnitStagesRendererTest::SetUp();
        UnitSources sources;
        auto units = multiplyingBuiltInUnits();
        units->registerTransitionUnit(kViewCrossfadeTag,
                                      [](const BuiltInUnitArguments& a) -> std::unique_ptr<Transition> {
                                          return std::make_unique<ViewCrossfadeUnit>(a.size);
                                      });
        sources.builtInUnits = units;
        sources.sampleCompositionUnits = []() -> std::unique_ptr<SampleCompositionFXUnitsController> {
            return std::make_unique<TestSampleCompositionUnits>();
        };
        OpenGLRenderer& r = makeStagesRenderer(kSize, sources);

        // Channel 2 green, laid on normally; channel 5 grey, multiplied over the result.
        sampleAttributes = std::make_unique<RenderSampleAttributes>();
        sampleChannels = std::make_unique<RenderSampleChannelsAttributes>(8);
        r.setSampleSource(TextureSource::solid(8, 8, kGreen), 2);
        r.setSampleSource(TextureSource::solid(8, 8, {128, 128, 128, 255}), 5);
        for (uint32_t channel : {2u, 5u}) {
            RenderSampleChannelAttributes* a = sampleChannels->sampleChannelAttributes(channel);
            a->_display = 1;
            a->_preparedFrames = 1;
            a->_useAlpha = 0;
            a->_compositionMode = channel == 5 ? 3 : 0;
        }
    }

    TestSampleCompositionUnits& units()
    {
        return *static_cast<TestSampleCompositionUnits*>(stages->sampleCompositionFXUnitsController());
    }
};

TEST_F(SampleCompositionStageTest, ChannelsChainOverTheirTargetAndMixInBySamplerMix)
{
    const RGBA composed{0, 128, 0, 255};  // green x grey
    struct Case {
        const char* what;
        int32_t outputChannel;
        float crossfader;  // 0 shows deck A, 1 deck B
        float samplerMix;
        RGBA expected;
    } cases[] = {
        {"over deck A, full mix", 0, 0.0f, 1.0f, composed},
        {"over deck A, quarter mix", 0, 0.0f, 0.25f, {191, 32, 0, 255}},
        {"over deck A, mix 0 leaves deck A alone", 0, 0.0f, 0.0f, kRed},
        {"over deck B, deck A untouched", 1, 0.0f, 1.0f, kRed},
        {"over the mix, quarter mix", 2, 1.0f, 0.25f, {0, 32, 191, 255}},
    };
    for (const Case& c : cases) {
        sampleAttributes->_outputChannel = c.outputChannel;
        sampleAttributes->_mix = c.samplerMix;
        renderFrame(c.crossfader);
        units().calls.clear();
        renderFrame(c.crossfader);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), c.expected)) << c.what;

        ASSERT_EQ(units().calls.size(), 2u) << c.what;
        const auto& first = units().calls[0];
        const auto& second = units().calls[1];
        EXPECT_EQ(first.channel, 2u);
        EXPECT_EQ(first.mode, 0);
        EXPECT_EQ(first.sample, renderer->pipeSampleInput(2)->fbo->textureName());
        EXPECT_EQ(second.channel, 5u);
        EXPECT_EQ(second.mode, 3);
        EXPECT_EQ(second.background, renderer->pipeSampleComposition(2)->fbo->textureName())
            << c.what << ": channel 5 goes over channel 2's composition";
        if (c.outputChannel < 2) {
            EXPECT_EQ(first.background, renderer->pipeInput(uint32_t(c.outputChannel))->fbo->textureName()) << c.what;
        }
    }
}

// A pad shown over the mix is drawn in the frame it is first shown in, and gone in the frame it
// is hidden in, whether the mix would otherwise go straight into the view or through every
// stage: the frame decides from this frame's channels, not from the pipes the last one left.
TEST_F(SampleCompositionStageTest, APadOverTheMixShowsAndGoesInTheSameFrameOnBothPaths)
{
    const RGBA composed{0, 128, 0, 255};  // green x grey
    sampleAttributes->_outputChannel = 2;
    sampleAttributes->_mix = 1.0f;
    attributes.transitionAttributes()->transitionTag = kViewCrossfadeTag;
    const auto show = [&](bool shown) {
        for (uint32_t channel : {2u, 5u})
            sampleChannels->sampleChannelAttributes(channel)->_display = shown ? 1 : 0;
    };
    for (const bool shortcuts : {true, false}) {
        SCOPED_TRACE(shortcuts ? "shortcuts on" : "every stage drawn");
        renderer->setPassShortcutsEnabled(shortcuts);
        renderer->setMixPictureNeeded(false);
        show(false);
        renderFrame(1.0f);
        renderFrame(1.0f);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), kBlue)) << "no pad shown: deck B";
        EXPECT_EQ(renderer->outputFBO() == nullptr, shortcuts) << "the mix went straight into the view";
        show(true);
        renderFrame(1.0f);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), composed)) << "the frame the pads are shown in";
        renderFrame(1.0f);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), composed)) << "the next frame";
        show(false);
        renderFrame(1.0f);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), kBlue)) << "the frame the pads are hidden in";
    }
}

TEST_F(SampleCompositionStageTest, WithoutSamplerPicturesTheInputPassesAndTheGLStateStays)
{
    renderFrame();
    std::unique_ptr<OpenGLFBOKit> picture = OpenGLFBOKit::initFBOWithSize({kSize, kSize});
    for (uint32_t channel = 0; channel < 8; ++channel) {
        DisposeInputPipe(renderer->pipeSampleInput(channel));
        renderer->pipeSampleInput(channel) = nullptr;
    }
    renderer->pipeSampleComposition(4) = NewEffectPipe(kSize, kSize, false, false);

    for (const bool blendOn : {false, true}) {
        if (blendOn) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
        } else {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        EXPECT_EQ(stages->compositeSampleOutputsWithFBO(*renderer, picture.get(), sampleAttributes.get(),
                                                        sampleChannels.get()),
                  picture.get());
        GLboolean blending = GL_FALSE, depthWrites = GL_FALSE;
        glGetBooleanv(GL_BLEND, &blending);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_EQ(bool(blending), blendOn);
        EXPECT_EQ(bool(depthWrites), !blendOn);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    EXPECT_EQ(renderer->pipeSampleComposition(4), nullptr) << "a channel without picture loses its pipe";
    EXPECT_EQ(stages->compositeSampleOutputsWithFBO(*renderer, picture.get(), nullptr, sampleChannels.get()),
              picture.get());
}

}  // namespace
}  // namespace prasket::test
