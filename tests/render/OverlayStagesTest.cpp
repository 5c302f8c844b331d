// The overlay stages inside the frame: routing of the text and image overlays, drawing them on
// the deck or the mix they are routed to, their depth need, and the composition overlay over the
// mix (straight, or by a blend mode into a framebuffer of its own), in pipeline order.
#include <gtest/gtest.h>

#include "UnitStagesFixture.h"

namespace prasket::test {
namespace {

constexpr int kSize = 16;

// Colour only: a translucent overlay drawn straight also thins the mix's alpha, which the view
// does not show.
::testing::AssertionResult rgbNear(RGBA actual, RGBA expected)
{
    actual[3] = expected[3];
    return colourNear(actual, expected, 2);
}

class CountingOverlayEffectUnits : public RenderOverlayEffectUnits {
public:
    void getOverlayEffectUnitsWithSize(const PluginSize*, void*, void*) override { ++builds; }
    int builds = 0;
};

class OverlayStagesTest : public UnitStagesRendererTest {
protected:
    void SetUp() override
    {
        UnitStagesRendererTest::SetUp();
        UnitSources sources;
        sources.builtInUnits = multiplyingBuiltInUnits();
        sources.overlayEffectUnits = []() -> std::unique_ptr<RenderOverlayEffectUnits> {
            return std::make_unique<CountingOverlayEffectUnits>();
        };
        OpenGLRenderer& r = makeStagesRenderer(kSize, sources);
        overlay = std::make_shared<TestOverlayRenderer>();
        overlay->imageX = overlay->imageY = kSize - 2;
        r.addOverlayRenderer(overlay);
        renderFrame();  // makes the units
    }

    std::shared_ptr<TestOverlayRenderer> overlay;
};

TEST_F(OverlayStagesTest, OutputChannelsRouteToADeckOrTheMix)
{
    const struct {
        uint32_t overlayChannel;
        uint32_t routed;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {200, 2}};
    for (const auto& c : cases) {
        overlay->textChannel = c.overlayChannel;
        overlay->imageChannel = c.overlayChannel == 0 ? 1 : 0;
        renderFrame();
        EXPECT_EQ(renderer->_textOverlayChannel, c.routed) << c.overlayChannel;
        EXPECT_EQ(renderer->_imageOverlayChannel, overlay->imageChannel);
    }
}

// Decks red and blue crossfaded half and half. The text overlay (white, lower left) is drawn on
// the deck it is routed to and so is crossfaded with the other deck; the image overlay (green,
// upper right) routed to the mix is drawn over it whole.
TEST_F(OverlayStagesTest, OverlaysAreDrawnOnTheirChannelWithTheFramesTimeAndEffectUnits)
{
    const struct {
        uint32_t textChannel;
        RGBA textPixel;
    } cases[] = {
        {0, {128, 128, 255, 255}},
        {1, {255, 128, 128, 255}},
        {2, {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        overlay->textChannel = c.textChannel;
        overlay->imageChannel = 2;
        renderFrame();  // takes the routing
        overlay->log.clear();
        renderFrame(0.5f);
        EXPECT_TRUE(colourNear(viewPixel(0, 0), c.textPixel, 2)) << c.textChannel;
        EXPECT_TRUE(colourNear(viewPixel(kSize - 1, kSize - 1), kGreen)) << c.textChannel;
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), {128, 0, 128, 255}, 2)) << c.textChannel;
    }
    EXPECT_EQ(overlay->times.back(), 1.0) << "the frame's render time";
    ASSERT_NE(stages->overlayEffectUnitsController(), nullptr);
    EXPECT_EQ(overlay->effectUnits, stages->overlayEffectUnitsController());
}

TEST_F(OverlayStagesTest, ChannelAnswersAndDepthNeedFollowTheRouting)
{
    overlay->textChannel = 2;
    overlay->imageChannel = 2;
    overlay->textShown = overlay->imageShown = false;
    renderFrame();
    overlay->log.clear();
    EXPECT_TRUE(stages->renderOverlaysForChannel(*renderer, 2, nullptr)) << "routed, though switched off";
    EXPECT_EQ(overlay->log, (std::vector<std::string>{"text", "image"}));
    overlay->log.clear();
    EXPECT_FALSE(stages->renderOverlaysForChannel(*renderer, 0, nullptr));
    EXPECT_TRUE(overlay->log.empty());

    const struct {
        bool textDepth, imageDepth;
        bool expected[3];  // deck A, deck B, the mix
    } depthCases[] = {
        {false, false, {false, false, false}},
        {true, false, {true, false, false}},
        {false, true, {false, false, true}},
    };
    overlay->textChannel = 0;
    renderFrame();
    for (const auto& c : depthCases) {
        overlay->textDepth = c.textDepth;
        overlay->imageDepth = c.imageDepth;
        for (int32_t channel = 0; channel < 3; ++channel)
            EXPECT_EQ(stages->overlayRequiresDepthBuffer(*renderer, channel), c.expected[channel])
                << c.textDepth << c.imageDepth << " channel " << channel;
    }
}

TEST_F(OverlayStagesTest, FlushOnlyWhenAShownCompositionReadsTheDecks)
{
    overlay->composition = std::make_unique<TestComposition>(4, kGreen);
    const struct {
        const char* what;
        bool imageInputs, enabled;
        double opacity;
        bool flush;
    } cases[] = {
        {"deck inputs", true, true, 1.0, true},
        {"no deck inputs", false, true, 1.0, false},
        {"disabled", true, false, 1.0, false},
        {"transparent", true, true, 0.0, false},
    };
    for (const auto& c : cases) {
        overlay->composition->imageInputs = c.imageInputs;
        overlay->compositionEnabled = c.enabled;
        overlay->compositionOpacity = c.opacity;
        EXPECT_EQ(stages->channelRenderNeedsFlush(*renderer), c.flush) << c.what;
    }
    overlay->composition.reset();
    EXPECT_FALSE(stages->channelRenderNeedsFlush(*renderer));
}

// Deck A (red) is the mix. The composition is grey: straight at opacity 0.5 it lightens the mix
// towards grey; by the multiply blend mode it darkens it. The deck overlay (white, routed to
// deck A) lies below the composition, the mix's image overlay (green) above it.
TEST_F(OverlayStagesTest, CompositionOverTheMixStraightOrByBlendModeBetweenTheOverlays)
{
    overlay->composition = std::make_unique<TestComposition>(4, RGBA{128, 128, 128, 255});
    overlay->composition->imageInputs = true;
    overlay->textChannel = 0;
    overlay->imageChannel = 2;
    const struct {
        const char* what;
        uint32_t blendMode;
        double opacity;
        RGBA mix, deckOverlay;
        bool blendFBO;
    } cases[] = {
        {"straight", 0, 0.5, {191, 64, 64, 255}, {191, 191, 191, 255}, false},
        {"multiply", 3, 1.0, {128, 0, 0, 255}, {128, 128, 128, 255}, true},
        {"multiply at half opacity", 3, 0.5, {191, 0, 0, 255}, {191, 191, 191, 255}, true},
        {"back to straight", 0, 1.0, {128, 128, 128, 255}, {128, 128, 128, 255}, false},
    };
    OpenGLFBOKit* keptBlendFBO = nullptr;
    for (const auto& c : cases) {
        overlay->compositionBlendMode = c.blendMode;
        overlay->compositionOpacity = c.opacity;
        overlay->composition->images.clear();
        blendUnit().calls.clear();
        renderFrame(0.0f);
        EXPECT_TRUE(rgbNear(viewPixel(kSize / 2, kSize / 2), c.mix)) << c.what;
        EXPECT_TRUE(rgbNear(viewPixel(0, 0), c.deckOverlay)) << c.what;
        EXPECT_TRUE(colourNear(viewPixel(kSize - 1, kSize - 1), kGreen)) << c.what;
        EXPECT_EQ(stages->compositionBlendFBO() != nullptr, c.blendFBO) << c.what;
        EXPECT_EQ(blendUnit().calls.size(), c.blendFBO ? 1u : 0u) << c.what;
        if (c.blendFBO) {
            EXPECT_TRUE(blendUnit().calls[0].respectAlpha);
            EXPECT_EQ(renderer->outputFBO(), stages->compositionBlendFBO()) << c.what;
            if (keptBlendFBO) {
                EXPECT_EQ(stages->compositionBlendFBO(), keptBlendFBO) << "kept while in use";
            }
            keptBlendFBO = stages->compositionBlendFBO();
        }
        const std::vector<std::pair<uint32_t, GLuint>> images{{11, renderer->channelFBO(0)->textureName()},
                                                              {12, renderer->channelFBO(1)->textureName()}};
        EXPECT_EQ(overlay->composition->images, images) << c.what;
    }
    EXPECT_EQ(overlay->composition->times.back(), 1.0);
}

TEST_F(OverlayStagesTest, CompositionWithoutAFrameDrawsNothing)
{
    overlay->composition = std::make_unique<TestComposition>(4, kGreen);
    overlay->composition->hasFrame = false;
    overlay->imageShown = overlay->textShown = false;
    for (const uint32_t blendMode : {0u, 3u}) {
        overlay->compositionBlendMode = blendMode;
        renderFrame(0.0f);
        EXPECT_TRUE(colourNear(viewPixel(kSize / 2, kSize / 2), kRed)) << blendMode;
    }
    EXPECT_NE(stages->compositionBlendFBO(), nullptr) << "kept for the blend mode";
    overlay->compositionEnabled = false;
    renderFrame(0.0f);
    EXPECT_EQ(stages->compositionBlendFBO(), nullptr);
}

}  // namespace
}  // namespace prasket::test
