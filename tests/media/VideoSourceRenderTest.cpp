// A real video source drawn by the renderer, as the frame loop drives them: the clock set, the
// frames prepared, the frame drawn from the decoded planes in one pass, the next picture uploaded
// while the GPU draws. The two texture slots are the source's own, so what a frame without a new
// picture (or a capture after it) shows is what those slots still hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media/VideoFixtures.h"
#include "media/VideoSource.h"
#include "render/RendererFixture.h"

namespace prasket::test {
namespace {

// The largest difference of any pixel's red, green or blue (RGBA pixels) from the colour.
int largestDifferenceFrom(const std::vector<uint8_t>& rgba, const std::array<double, 3>& colour)
{
    double largest = 0.0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(double(rgba[i + size_t(c)]) - colour[size_t(c)]));
    return int(std::ceil(largest));
}

class VideoSourceRenderTest : public RendererTest {
protected:
    void TearDown() override
    {
        if (source) {
            if (renderer) renderer->setMediaSource(nullptr, 0);
            source->openGLDealloc();
            source->prepareForEject();
            source->mainThreadDealloc();
            source.reset();
        }
        RendererTest::TearDown();
    }

    // Deck A at that media time with that many frames wanted, once the decoder has them; answers
    // the frames prepared.
    uint8_t prepareAt(double mediaTime, unsigned wanted)
    {
        unsigned prepared = 0;
        waitUntil(
            [&] {
                source->setMediaTime(mediaTime, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
                prepared = source->prepareFrames(wanted);
                return prepared == wanted;
            },
            20.0);
        return uint8_t(prepared);
    }
    // One frame as the frame loop draws it (deck A alone at the crossfader), then the next
    // picture uploaded.
    std::vector<uint8_t> frame(uint8_t prepared)
    {
        renderFrame(0.0f, prepared);
        renderer->uploadNextPictures();
        return view->view->read();
    }

    std::shared_ptr<VideoSource> source;
};

// Frames 19 and 20 of the coded clip (0.04 s each) differ in every pixel: red 210 then 30.
TEST_F(VideoSourceRenderTest, ABlendedDimmedFrameShowsTheSameBlendUntilANewPictureComes)
{
    source = loadedSource(shortGopH264());
    ASSERT_TRUE(source && source->isMediaReady());
    makeRenderer(64, 48);
    renderer->setScalingMethod(kScalingStretch);
    renderer->setMixPictureNeeded(false);
    renderer->setMediaSource(source, 0);
    RenderChannelAttributes& deck = *attributes.channelAttributes(0);

    // The pictures of frames 19, 20 and 21 decoded; frames 19 and 20 as drawn alone.
    ASSERT_EQ(prepareAt(0.82, 2), 2);
    std::array<double, 3> alone[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(prepareAt(0.762 + 0.04 * k, 1), 1);
        frame(1);
        const RGBA pixel = viewPixel(32, 24);
        alone[k] = {double(pixel[0]), double(pixel[1]), double(pixel[2])};
    }
    ASSERT_GT(alone[0][0] - alone[1][0], 150.0) << "frames 19 and 20 are alike";

    // Halfway between them, dimmed and blended: each frame dimmed and weighted by the blend mix.
    deck.frameBlending = 1;
    deck.brightness = 0.6f;
    ASSERT_EQ(prepareAt(0.78, 2), 2);
    const double mix = source->getFrameBlendingMix();
    ASSERT_GT(mix, 0.4);
    ASSERT_LT(mix, 0.6);
    const std::vector<uint8_t> shown = frame(2);
    EXPECT_TRUE(renderer->pipeInput(0)->stale) << "the deck was not drawn in one pass from its planes";
    std::array<double, 3> blend;
    for (size_t c = 0; c < 3; ++c)
        blend[c] = 0.6 * (alone[0][c] * (1.0 - mix) + alone[1][c] * mix);
    EXPECT_LE(largestDifferenceFrom(shown, blend), 3) << "the blend";

    // The clock moves on to frame 20 but no new picture is prepared: the frame shows the blend it
    // showed, from the slots, and so does the next one, after the picture that follows frame 20
    // could have gone up into a slot.
    source->setMediaTime(0.82, kTimeLogicAbsolute, 0.0, kTimeLogicAbsolute, 1.0);
    EXPECT_EQ(frame(0), shown) << "a frame without a new picture";
    EXPECT_EQ(frame(0), shown) << "the frame after the next picture was uploaded";
    // A still capture of the deck draws its pipe from the same slots.
    const auto captured = renderer->captureImage(0, renderer->pipelineSize());
    ASSERT_FALSE(captured.bgra.empty());
    std::vector<uint8_t> capturedRGBA = captured.bgra;
    for (size_t i = 0; i + 3 < capturedRGBA.size(); i += 4)
        std::swap(capturedRGBA[i], capturedRGBA[i + 2]);
    EXPECT_LE(largestDifferenceFrom(capturedRGBA, blend), 3) << "the captured deck";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The first blended frame of a clip just loaded, with the deck's preview shown so that its input
// pass draws the pipe: neither picture was uploaded ahead, so binding each one uploads it first,
// and the pipe must still hold both pictures at the blend's share.
TEST_F(VideoSourceRenderTest, TheFirstBlendedFrameOfAClipBlendsBothPicturesIntoThePipe)
{
    source = loadedSource(shortGopH264());
    ASSERT_TRUE(source && source->isMediaReady());
    makeRenderer(64, 48);
    renderer->setScalingMethod(kScalingStretch);
    renderer->setPreviewContext(std::make_shared<ViewContext>(context(), 8, 8), 0);
    renderer->setMediaSource(source, 0);
    RenderChannelAttributes& deck = *attributes.channelAttributes(0);

    deck.frameBlending = 1;
    ASSERT_EQ(prepareAt(0.78, 2), 2);
    const double mix = source->getFrameBlendingMix();
    ASSERT_GT(mix, 0.4);
    ASSERT_LT(mix, 0.6);
    const std::vector<uint8_t> shown = frame(2);
    ASSERT_FALSE(renderer->pipeInput(0)->stale) << "the deck's pipe was not drawn";

    // Frames 19 and 20 as drawn alone.
    deck.frameBlending = 0;
    std::array<double, 3> blend{};
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(prepareAt(0.762 + 0.04 * k, 1), 1);
        frame(1);
        const RGBA pixel = viewPixel(32, 24);
        for (size_t c = 0; c < 3; ++c)
            blend[c] += double(pixel[c]) * (k == 0 ? 1.0 - mix : mix);
    }
    EXPECT_LE(largestDifferenceFrom(shown, blend), 3) << "the blend";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace prasket::test
