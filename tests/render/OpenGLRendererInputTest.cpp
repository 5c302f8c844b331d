// The input stages: frame blending, when a deck is cleared, the border fill, the depth buffers
// prepared for later stages, the sampler channels and the picture-in-picture frame.
#include <gtest/gtest.h>

#include <cmath>

#include "RendererFixture.h"

namespace prasket::test {
namespace {

class InputTest : public RendererTest {
protected:
    RGBA deckPixel(uint32_t deck, int x, int y) { return kitPixel(*renderer->pipeInput(deck)->fbo, x, y); }
};

// Frame 0 red, frame 1 blue, brightness 0.8, blending mix 0.25: the current frame dimmed to 0.8
// as the first layer, the next dimmed alike and laid over it at 0.25, so that the two together are
// as bright as one picture at 0.8 (weighting the next by brightness x mix over the dimmed first
// made a dimmed deck brighter on every blended frame: red 163 with blue 51).
TEST_F(InputTest, FrameBlendingWeightsTheNextFrame)
{
    const struct {
        const char* name;
        uint8_t preparedFrames;
        int8_t frameBlending;
        bool effectPrefersUnblended;
        RGBA expected;
    } cases[] = {
        {"blended", 2, 1, false, {153, 0, 51, 204}},
        {"one frame prepared", 1, 1, false, {204, 0, 0, 204}},
        {"deck does not ask", 2, 0, false, {204, 0, 0, 204}},
        {"channel effect prefers unblended frames", 2, 1, true, {204, 0, 0, 204}},
    };
    class UnblendedStages : public OpenGLRendererStages {
        bool prefersUnblendedFrames(uint16_t tag) override { return tag == 5; }
    };
    for (const auto& c : cases) {
        OpenGLRenderer& r = makeRenderer(16, 16);
        r.setStages(std::make_unique<UnblendedStages>());
        auto source = std::make_shared<TextureSource>(8, 8, solid(8, 8, kRed), solid(8, 8, kBlue));
        source->blendingMix = 0.25;
        r.setMediaSource(source, 0);
        RenderChannelAttributes* deck = attributes.channelAttributes(0);
        deck->brightness = 0.8f;
        deck->frameBlending = c.frameBlending;
        deck->channelEffect =
            c.effectPrefersUnblended ? RenderEffectAttributes{0, 1.0f, 0, 0, 5} : RenderEffectAttributes{};
        renderFrame(0.0f, c.preparedFrames);
        EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), c.expected, 2)) << c.name;
    }
}

TEST_F(InputTest, DeckClearsWhenItHasNothingToShow)
{
    OpenGLRenderer& r = makeRenderer(16, 16);
    auto source = TextureSource::solid(8, 8, kRed);
    renderFrame();
    EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), kClear)) << "no source";

    r.setMediaSource(source, 0);
    renderFrame();
    EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), kRed));
    source->ready = false;
    renderFrame();
    EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), kClear)) << "a frame that may not cover is cleared first";

    source->ready = true;
    renderFrame();
    source->clear = true;
    renderFrame(0.0f, 0);
    EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), kClear)) << "played beyond its end";
}

// Overlays drawn over a held picture are cleared away before they are drawn again.
TEST_F(InputTest, OverlaysOverAHeldPictureAreClearedNextFrame)
{
    class OverlayStages : public OpenGLRendererStages {
        bool renderOverlaysForChannel(OpenGLRenderer&, int32_t channel, OpenGLFBOKit*) override { return channel == 0; }
    };
    OpenGLRenderer& r = makeRenderer(16, 16);
    r.setStages(std::make_unique<OverlayStages>());
    r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
    renderFrame(0.0f, 1);
    renderFrame(0.0f, 0);
    EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), kRed));
    renderFrame(0.0f, 0);
    EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), kClear));
}

class EdgeStages : public OpenGLRendererStages {
public:
    bool hasEdgeEffectUnits() override { return true; }
    void renderEdgeEffect(int32_t tag, const EdgeEffectRenderArgs& args) override
    {
        ++calls;
        lastTag = tag;
        last = args;
    }
    int calls = 0;
    int32_t lastTag = 0;
    EdgeEffectRenderArgs last{};
};

// A 64 x 48 picture in a 128 x 72 pipeline: fit leaves 16 pixels left and right.
TEST_F(InputTest, BorderFillRunsOnlyWhereThePictureLeavesABorder)
{
    const struct {
        int32_t method;
        int32_t enabled;
        bool runs;
    } cases[] = {
        {kScalingFit, 1, true}, {kScalingFit, 0, false}, {kScalingFill, 1, false}, {kScalingStretch, 1, false}};
    for (const auto& c : cases) {
        OpenGLRenderer& r = makeRenderer(128, 72);
        auto owned = std::make_unique<EdgeStages>();
        EdgeStages& stages = *owned;
        r.setStages(std::move(owned));
        r.setScalingMethod(c.method);
        r.setMediaSource(TextureSource::solid(64, 48, kRed), 1);
        borderFill._enabled = c.enabled;
        borderFill._selectTag = 4;
        attributes.channelAttributes(1)->brightness = 0.5f;
        renderFrame();
        EXPECT_EQ(stages.calls, c.runs ? 1 : 0) << "method " << c.method;
        if (!c.runs) continue;
        EXPECT_EQ(stages.lastTag, 4);
        EXPECT_EQ(stages.last.slot, 1u);
        EXPECT_EQ(stages.last.outputLevel, 0.5f);
        EXPECT_EQ(stages.last.textureRect.x, 16.0);
        EXPECT_EQ(stages.last.textureRect.width, 96.0);
        EXPECT_EQ(stages.last.outputRect.width, 128.0);
        EXPECT_EQ(stages.last.textureCoordRect.width, 64.0);
        EXPECT_EQ(stages.last.mediaSource, r.mediaSource(1).get());
    }
}

// An overlay routed to deck A that needs depth: the input pipe gets it when no channel effect
// runs, the channel-effect pipe when one does.
TEST_F(InputTest, DepthBufferGoesWhereTheDecksLaterStagesNeedIt)
{
    class DepthStages : public OpenGLRendererStages {
        bool overlayRequiresDepthBuffer(OpenGLRenderer&, int32_t channel) override { return channel == 0; }
    };
    OpenGLRenderer& r = makeRenderer(16, 16);
    r.setStages(std::make_unique<DepthStages>());
    r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
    r.setMediaSource(TextureSource::solid(8, 8, kBlue), 1);
    renderFrame();
    EXPECT_TRUE(r.pipeInput(0)->fbo->hasDepthBuffer());
    EXPECT_FALSE(r.pipeInput(1)->fbo->hasDepthBuffer());
    EXPECT_TRUE(colourNear(deckPixel(0, 4, 4), kRed)) << "the remade pipe holds this frame's picture";

    r.onLoad(0);
    attributes.channelAttributes(0)->channelEffect = {0, 1.0f, 0, 0, 9};
    renderFrame();
    EXPECT_FALSE(r.pipeInput(0)->fbo->hasDepthBuffer());
    ASSERT_NE(r.pipeEffect(0), nullptr);
    EXPECT_TRUE(r.pipeEffect(0)->fbo->hasDepthBuffer());
}

TEST_F(InputTest, SamplerChannelsHoldPipesOnlyWhileDisplayedWithASource)
{
    OpenGLRenderer& r = makeRenderer(16, 16);
    sampleChannels = std::make_unique<RenderSampleChannelsAttributes>(8);
    r.setSampleSource(TextureSource::solid(8, 8, kGreen), 2);
    r.setSampleSource(TextureSource::solid(8, 8, kGreen), 5);
    RenderSampleChannelAttributes* two = sampleChannels->sampleChannelAttributes(2);
    two->_display = 1;
    two->_preparedFrames = 1;
    two->_useAlpha = 0;
    renderFrame();
    ASSERT_NE(r.pipeSampleInput(2), nullptr);
    EXPECT_EQ(r.pipeSampleInput(5), nullptr) << "not displayed";
    EXPECT_TRUE(colourNear(kitPixel(*r.pipeSampleInput(2)->fbo, 8, 8), kGreen));

    two->_display = 0;
    renderFrame();
    EXPECT_EQ(r.pipeSampleInput(2), nullptr);
    EXPECT_THROW(r.renderSampleChannelInput(8, two), std::logic_error);
}

class GreenCamera : public RenderPIPInput {
public:
    GreenCamera() : texture(makeRectTexture(20, 20, solid(20, 20, kGreen))) {}
    ~GreenCamera() override { glDeleteTextures(1, &texture); }
    bool bindFrame(uint32_t offset) override
    {
        if (offset != 0) return false;
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        return true;
    }
    void unbindFrame(uint32_t) override { glBindTexture(GL_TEXTURE_RECTANGLE, 0); }
    Size size() override { return {20, 20}; }
    GLuint texture;
};

// A square camera picture over a 100 x 100 red mix at half size: 50 pixels wide around the
// centre, moved by offset x the framebuffer's size.
TEST_F(InputTest, PictureInPicturePlacementAndOpacity)
{
    const struct {
        double offsetX, offsetY, opacity;
        int x, y;
        RGBA expected;
    } cases[] = {
        {0, 0, 1, 50, 50, kGreen}, {0, 0, 1, 10, 50, kRed},      {0.5, 0, 1, 90, 50, kGreen},
        {0.5, 0, 1, 40, 50, kRed}, {0, -0.5, 1, 50, 10, kGreen}, {0, 0, 0.5, 50, 50, {128, 128, 0, 255}},
        {0, 0, 0, 50, 50, kRed},
    };
    for (const auto& c : cases) {
        OpenGLRenderer& r = makeRenderer(100, 100);
        r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
        GreenCamera camera;
        PIPVideoInputData pip{&camera, c.offsetX, c.offsetY, 0.5, c.opacity};
        renderFrame(0.0f, 1, &pip);
        EXPECT_TRUE(colourNear(viewPixel(c.x, c.y), c.expected))
            << c.offsetX << "," << c.offsetY << " opacity " << c.opacity << " at " << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace prasket::test
