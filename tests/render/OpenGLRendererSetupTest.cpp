// The renderer as an object: defaults, pipeline sizes and output placement, source hand-over,
// range checks, and which configuration changes drop the pipes.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "RendererFixture.h"

namespace prasket::test {
namespace {

// Checks the renderer's state and bookkeeping rather than its pictures: default settings, sizes
// and placement derived from the output arrangement, release of replaced sources, range checks,
// and when pipes survive a change. Tests that draw nothing mostly use a renderer made on the spot;
// those that follow sources, overlays or pipes get theirs from makeRenderer. Many run a table of
// cases through one loop, and the case is named in the failure text. Sources and overlays record
// the calls they receive, so a test can also show that a call was not made.
TEST(OpenGLRendererSetup, FreshRendererDefaults)
{
    OpenGLRenderer renderer;
    EXPECT_TRUE(renderer.antialiasingEnabled());
    EXPECT_EQ(renderer.scalingMethod(), kScalingStretch);
    EXPECT_EQ(renderer.outputArrangement(), kOutputArrangementMix);
    EXPECT_EQ(renderer.outputSize().width, 160.0);
    EXPECT_EQ(renderer.outputSize().height, 180.0);
    // The default arrangement is the mix, which takes the full output width, so both sizes agree.
    EXPECT_EQ(renderer.pipelineSize().width, 160.0);
    EXPECT_EQ(renderer.pipelineSize().height, 180.0);
    EXPECT_FALSE(renderer.colorCorrectionEnabled());
    EXPECT_TRUE(renderer.renderOverlaysInFBO());
    // Index 2 comes after the two deck channels 0 and 1, so by default the overlays belong to
    // neither deck.
    EXPECT_EQ(renderer._textOverlayChannel, 2u);
    EXPECT_EQ(renderer._imageOverlayChannel, 2u);
    EXPECT_EQ(renderer.firstOverlayRenderer(), nullptr);
    EXPECT_EQ(renderer.outputFBO(), nullptr);
}

// Arrangement 1 halves the width and arrangement 2 divides it by three, dropping the fraction:
// 1280 / 3 = 426.67 becomes 426. The others keep the full width, and the height is never divided.
TEST(OpenGLRendererSetup, PipelineWidthFollowsArrangement)
{
    const struct {
        uint32_t arrangement;
        double width;
    } cases[] = {{0, 1280}, {1, 640}, {2, 426}, {3, 1280}, {4, 1280}};
    for (const auto& c : cases) {
        OpenGLRenderer renderer;
        // The arrangement is set before the size, so setting the size must take the stored
        // arrangement into account.
        renderer.setOutputArrangement(c.arrangement);
        renderer.setOutputSize({1280, 720});
        EXPECT_EQ(renderer.pipelineSize().width, c.width) << "arrangement " << c.arrangement;
        EXPECT_EQ(renderer.pipelineSize().height, 720.0);
    }
}

// Index 2 is the mix. In arrangement 2 it stands between the decks: from left to right deck 0 at
// -1, the mix at -1/3 and deck 1 at 1/3, each 2/3 wide.
TEST(OpenGLRendererSetup, RenderRectPlacesDecksAndMix)
{
    const Rect output{-1, -1, 2, 2};
    const struct {
        uint32_t arrangement, index;
        double x, width;
    } cases[] = {
        {0, 0, -1, 2},
        {0, 2, -1, 2},
        {3, 1, -1, 2},
        {1, 0, -1, 1},
        {1, 1, 0, 1},
        {2, 0, -1, 2.0 / 3},
        {2, 2, -1.0 / 3, 2.0 / 3},
        {2, 1, 1.0 / 3, 2.0 / 3},
    };
    for (const auto& c : cases) {
        OpenGLRenderer renderer;
        renderer.setOutputArrangement(c.arrangement);
        const Rect rect = renderer.renderRect(c.index, output);
        // Thirds have no exact binary value, so x and width need a tolerance. The vertical values
        // pass through unchanged and are compared exactly.
        EXPECT_NEAR(rect.x, c.x, 1e-9) << c.arrangement << "/" << c.index;
        EXPECT_NEAR(rect.width, c.width, 1e-9) << c.arrangement << "/" << c.index;
        EXPECT_EQ(rect.y, -1.0);
        EXPECT_EQ(rect.height, 2.0);
    }
}

// Records each size it is given and counts resets, so that both missing and superfluous
// notifications show.
class CountingOverlay : public RenderOverlayRenderer {
public:
    void setSize(Size size) override { sizes.push_back(size); }
    void reset() override { ++resets; }
    void setQuartzCompositionOverlayPath(const std::optional<std::string>& path, std::shared_ptr<RenderContext>,
                                         std::shared_ptr<RenderPixelFormat>, Size size) override
    {
        // True only if the latest call had no path and a size of 80 x 80; a later call with other
        // arguments would set it back to false.
        compositionCleared = !path && size.width == 80.0 && size.height == 80.0;
    }
    std::vector<Size> sizes;
    int resets = 0;
    bool compositionCleared = false;
};

TEST_F(RendererTest, SameSourceTwiceIsNotReleasedAndReplacedOnesAre)
{
    OpenGLRenderer& r = makeRenderer(16, 16);
    auto first = TextureSource::solid(4, 4, kRed);
    auto second = TextureSource::solid(4, 4, kBlue);
    r.setMediaSource(first, 0);
    // Setting the source that is already there must change nothing. Releasing it would shut down a
    // source still in use.
    r.setMediaSource(first, 0);
    EXPECT_EQ(first->releases, 0);
    r.setMediaSource(second, 0);
    EXPECT_EQ(first->releases, 1);
    // A null source empties the channel and releases the one that was there, just as a replacement
    // does.
    r.setMediaSource(nullptr, 0);
    EXPECT_EQ(second->releases, 1);
    EXPECT_EQ(r.mediaSource(0), nullptr);

    // Slot 7 is the last valid one. The same rule holds here, and the count ends at 2 because this
    // source was already released once as deck media.
    r.setSampleSource(first, 7);
    r.setSampleSource(first, 7);
    r.setSampleSource(nullptr, 7);
    EXPECT_EQ(first->releases, 2);
}

// Each channel case uses the first index past the end: 2 for the decks, 8 for the sample slots and
// 1 for the mix preview. The last case passes no render attributes instead.
TEST(OpenGLRendererSetup, OutOfRangeChannelsFailWithTheirMessages)
{
    OpenGLRenderer renderer;
    // A real record is passed, so the channel is the only thing wrong with that call.
    TextureInfo info{};
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { renderer.setMediaSource(nullptr, 2); }, "Channel out of range in setMediaSource"},
        {[&] { renderer.setSampleSource(nullptr, 8); }, "Channel out of range in setSampleSource"},
        {[&] { renderer.onLoad(2); }, "Channel out of range in onLoad"},
        {[&] { renderer.channelFBO(2); }, "Channel (FBO) out of range"},
        {[&] { renderer.fillTextureInfoRef(&info, 2); }, "Channel out of range"},
        {[&] { renderer.setPreviewContext(nullptr, 2); }, "Channel out of range in setPreviewContext:forChannel:"},
        {[&] { renderer.setPreviewContextForMix(nullptr, 1); }, "Channel out of range in setPreviewContext:forMix:"},
        {[&] {
             renderer.captureImage(2, {1, 1});
         },
         "Channel out of range in captureImage"},
        {[&] { renderer.renderAtTime(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
         "renderAttributes is not set in OpenGLRenderer render"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only if the call returned without throwing. It records the failure and lets
            // the remaining cases run.
            ADD_FAILURE() << "no assertion for " << c.message;
        } catch (const std::logic_error& error) {
            // Looks for the text anywhere in the message, so the exception may carry more around
            // it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST_F(RendererTest, NewSizesReachSourcesAndOverlaysOnlyWhenTheyChange)
{
    OpenGLRenderer& r = makeRenderer(300, 100);
    auto source = TextureSource::solid(4, 4, kRed);
    auto overlay = std::make_shared<CountingOverlay>();
    r.setMediaSource(source, 0);
    r.addOverlayRenderer(overlay);
    // Adding the same overlay again must have no effect; otherwise it would be told its size
    // twice.
    r.addOverlayRenderer(overlay);
    ASSERT_EQ(overlay->sizes.size(), 1u);
    EXPECT_EQ(overlay->sizes[0].width, 300.0);

    // None of these calls alters the pipeline size: the output size is the same, and the mix and
    // the single decks all use the full width of 300.
    r.setOutputSize({300, 100});
    r.setOutputArrangement(kOutputArrangementDeckA);
    r.setOutputArrangement(kOutputArrangementDeckB);
    r.setOutputArrangement(kOutputArrangementMix);
    EXPECT_TRUE(source->sizesSet.empty());

    // Two decks and the mix share the width, so each gets 300 / 3 = 100. The source hears of a
    // size for the first time, the overlay for the second.
    r.setOutputArrangement(kOutputArrangementDecksAndMix);
    ASSERT_EQ(source->sizesSet.size(), 1u);
    EXPECT_EQ(source->sizesSet[0].width, 100.0);
    ASSERT_EQ(overlay->sizes.size(), 2u);
    EXPECT_EQ(overlay->sizes[1].width, 100.0);

    r.resetForNewContext();
    EXPECT_EQ(overlay->resets, 1);
    EXPECT_TRUE(overlay->compositionCleared);
}

// A deck's pipe that survives shows its last picture in a frame without a new media frame; a
// remade pipe starts cleared, so the deck is transparent black.
TEST_F(RendererTest, PipesAreRemadeOnlyWhenSizeArrangementOrScalingRequireIt)
{
    // Each case makes one change between two frames; kept tells whether the deck's pipe must
    // survive it.
    const struct {
        const char* change;
        std::function<void(OpenGLRenderer&)> apply;
        bool kept;
    } cases[] = {
        {"same scaling method", [](OpenGLRenderer& r) { r.setScalingMethod(kScalingStretch); }, true},
        {"same output size",
         [](OpenGLRenderer& r) {
             r.setOutputSize({60, 40});
         },
         true},
        {"arrangement 0 to 4", [](OpenGLRenderer& r) { r.setOutputArrangement(kOutputArrangementDeckB); }, true},
        {"same source again", [this](OpenGLRenderer& r) { r.setMediaSource(renderer->mediaSource(0), 0); }, true},
        {"new scaling method", [](OpenGLRenderer& r) { r.setScalingMethod(kScalingFit); }, false},
        {"new output size",
         [](OpenGLRenderer& r) {
             r.setOutputSize({62, 40});
         },
         false},
        {"arrangement 0 to 1", [](OpenGLRenderer& r) { r.setOutputArrangement(kOutputArrangementDecks); }, false},
        {"new context", [](OpenGLRenderer& r) { r.resetForNewContext(); }, false},
        {"new media on the deck", [](OpenGLRenderer& r) { r.onLoad(0); }, false},
    };
    for (const auto& c : cases) {
        OpenGLRenderer& r = makeRenderer(60, 40);
        r.setEnableAntiAliasing(false);
        r.setMediaSource(TextureSource::solid(8, 8, kRed), 0);
        // The first frame brings a red picture into the pipe. The one after the change brings no
        // new media, so the pixel shows what the pipe itself still held.
        renderFrame(0.0f, 1);
        c.apply(r);
        renderFrame(0.0f, 0);
        // This holds for a remade pipe too, since the second frame creates one where it is
        // missing. Only the pixel below tells a kept pipe from a new one.
        ASSERT_NE(r.pipeInput(0), nullptr) << c.change;
        EXPECT_TRUE(colourNear(kitPixel(*r.pipeInput(0)->fbo, 5, 5), c.kept ? kRed : kClear)) << c.change;
    }
}

}  // namespace
}  // namespace prasket::test
