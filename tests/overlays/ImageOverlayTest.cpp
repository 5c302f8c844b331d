// The image overlay drawn through the effect units and read back: still pictures and animated
// GIFs made with ImageMagick, their size and place, the frame timing, the loop count, and the
// animation clock restarting when the overlay is switched off and on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "overlays/GIFFrameDelays.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayRenderer.h"
#include "overlays/OverlayTestSupport.h"
#include "render/OpenGLInfo.h"
#include "support/MediaFixtures.h"

namespace prasket {
namespace {

// Drives the image overlay with small generated pictures and checks what reaches the framebuffer.
// The fixture hands a file over with give(), sets switch, size and place with show(), and renders
// with drawAt(), which takes the time from the test, so no real clock is involved. The renderer
// prepares a picture at the first draw made while the overlay is on, and that draw is also the
// zero of the animation; tests that look at frames therefore draw once first. The last test reads
// frame delays straight from files and renders nothing.
std::string stillPicture()
{
    return test::picture("overlay-still.png", {"-size", "32x16", "xc:red"});
}

// Red, green and blue for half a second each.
std::string animation(const std::string& name, const std::string& loop, const std::string& delay = "50")
{
    // ImageMagick counts -delay in hundredths of a second and applies it to the images named after
    // it, so it has to come before the colours. A delay of 50 makes a cycle of 3 x 0.5 = 1.5 s.
    return test::picture(name, {"-delay", delay, "-size", "16x16", "xc:red", "xc:lime", "xc:blue", "-loop", loop});
}

class ImageOverlayTest : public test::OverlayGLTest {
protected:
    void SetUp() override
    {
        OverlayGLTest::SetUp();
        image = std::make_unique<ImageOverlayRenderer>();
        image->reset();
        image->setOutputSize({kWidth, kHeight});
    }
    void TearDown() override
    {
        // The renderer was made after the base fixture was set up, so it goes before the base is
        // torn down.
        image.reset();
        OverlayGLTest::TearDown();
    }

    // The default place is the centre of the output, where drawAt() samples its pixel.
    void show(bool enabled, double width = 2.0, double x = 0.5, double y = 0.5)
    {
        GraphicOverlayAttributes attributes;
        attributes._imageOverlayEnabled = enabled ? 1 : 0;
        attributes._imageOverlayOpacity = 1.0;
        attributes._imageOverlayWidth = width;
        attributes._imageOverlayPositionX = x;
        attributes._imageOverlayPositionY = y;
        attributes._imageEffectAttributes = {OverlayEffectUnitsController::kNone, 0.0};
        image->updatedGraphicsAttributes(&attributes);
    }

    void give(const std::string& path)
    {
        // The count has to differ from the last one for the renderer to ask for a picture. A
        // failed assertion here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(image->needsNewGraphic(++count));
        image->setGraphicPath(path);
    }

    test::RGBA drawAt(double time)
    {
        clearAndBind();
        image->renderAtTime(time, units.get());
        return target->pixel(kWidth / 2, kHeight / 2);
    }

    std::unique_ptr<ImageOverlayRenderer> image;
    uint32_t count = 0;
};

TEST_F(ImageOverlayTest, StillPictureIsScaledAndPlaced)
{
    // Worked for the last two rows on a 320 x 240 output: x 0.75 is 0.25 right of the middle, 0.25
    // x 320 = 80 pixels, so the centre is at 240. y 0.25 also moves by 0.25 x 320 = 80, because
    // the vertical place is measured in output widths too.
    struct Case {
        double width, x, y;
        int drawnWidth, drawnHeight;
        double centreX, centreY;
    };
    // An image-scale setting of 1 (width 2) makes the 32-pixel picture as wide as the output.
    const Case cases[] = {
        {2.0, 0.5, 0.5, 320, 160, 160, 120},
        {1.0, 0.5, 0.5, 160, 80, 160, 120},
        {1.0, 0.75, 0.5, 160, 80, 240, 120},
        {0.5, 0.5, 0.25, 80, 40, 160, 120 - 80},
    };
    show(true);
    give(stillPicture());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.x << " " << c.y);
        show(true, c.width, c.x, c.y);
        drawAt(1.0);
        const test::LitBox box = test::litBox(*target);
        EXPECT_EQ(box.width(), c.drawnWidth);
        EXPECT_EQ(box.height(), c.drawnHeight);
        EXPECT_DOUBLE_EQ(box.centreX(), c.centreX);
        EXPECT_DOUBLE_EQ(box.centreY(), c.centreY);
    }
    EXPECT_EQ(image->numFrames(), 1);
    // The last case left the picture above the middle, so it is centred again before the centre
    // pixel is read.
    show(true);
    EXPECT_TRUE(test::colourNear(drawAt(2.0), {255, 0, 0, 255}));
}

TEST_F(ImageOverlayTest, AnimatedGIFFollowsItsFrameTimesAndStopsAfterItsLoops)
{
    const test::RGBA red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    show(true);
    give(animation("overlay-loop3.gif", "3"));
    EXPECT_TRUE(test::colourNear(drawAt(10.0), red, 2));  // prepared now: the clock starts
    EXPECT_EQ(image->numFrames(), 3);
    struct Step {
        double time;
        test::RGBA colour;
    };
    // Times count from 10.0 in cycles of 1.5 s: 11.6 is 0.1 into the second cycle, red, and 14.4
    // is 1.4 into the third, blue. Three cycles end at 14.5, after which the last frame stays.
    for (const Step step :
         {Step{10.6, green}, Step{11.1, blue}, Step{11.6, red}, Step{14.4, blue}, Step{14.6, blue}, Step{20.0, blue}}) {
        SCOPED_TRACE(step.time);
        EXPECT_TRUE(test::colourNear(drawAt(step.time), step.colour, 2));
    }

    // Switching off and on restarts at the first frame.
    show(false);
    drawAt(20.1);
    show(true);
    EXPECT_TRUE(test::colourNear(drawAt(20.2), red, 2));
    EXPECT_TRUE(test::colourNear(drawAt(20.8), green, 2));
}

TEST_F(ImageOverlayTest, LoopCountZeroRepeatsForEver)
{
    show(true);
    give(animation("overlay-forever.gif", "0"));
    // This draw sets the zero, so 30.7 below is 0.7 s into a cycle and shows the second frame.
    drawAt(0.0);
    EXPECT_TRUE(test::colourNear(drawAt(30.1), {255, 0, 0, 255}, 2));  // 20 cycles on
    EXPECT_TRUE(test::colourNear(drawAt(30.7), {0, 255, 0, 255}, 2));
}

TEST_F(ImageOverlayTest, FramesWithoutADelayLastOneRefresh)
{
    show(true);
    give(animation("overlay-nodelay.gif", "0", "0"));
    drawAt(0.0);
    ASSERT_EQ(image->numFrames(), 3);
    // The three answers together fit a frame length above 0.0133 s and up to 0.02 s, such as 1/60
    // s.
    EXPECT_EQ(image->frameForTime(0.01), 0);
    EXPECT_EQ(image->frameForTime(0.02), 1);
    EXPECT_EQ(image->frameForTime(0.04), 2);
}

TEST_F(ImageOverlayTest, PictureGivenWhileOffWaitsUntilSwitchedOn)
{
    show(false);
    give(animation("overlay-loop3.gif", "3"));
    drawAt(1.0);
    EXPECT_EQ(image->numFrames(), 1);  // not prepared yet
    show(true);
    // Counted from the draw at 1.0, this would be 4.0 s in and blue; red shows that the clock
    // waited for the overlay to be switched on.
    EXPECT_TRUE(test::colourNear(drawAt(5.0), {255, 0, 0, 255}, 2));
    EXPECT_EQ(image->numFrames(), 3);
}

TEST_F(ImageOverlayTest, UnreadablePictureDrawsNothing)
{
    const std::string path = std::string(PRASKET_TEST_BINARY_DIR) + "/overlay-broken.png";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    std::ofstream(path) << "not a picture";
    show(true);
    give(path);
    drawAt(1.0);
    EXPECT_EQ(test::litBox(*target).width(), 0);
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

TEST(GIFFrameDelaysTest, EachFrameKeepsTheDelayItsFileGives)
{
    const std::string varied = test::picture(
        "overlay-varied.gif",
        {"-size", "16x16", "-delay", "10", "xc:red", "-delay", "30", "xc:lime", "-delay", "0", "xc:blue"});
    const auto delays = gifFrameDelays(varied);
    ASSERT_TRUE(delays);
    // A delay of zero is reported as it stands in the file; giving such a frame a length is left
    // to the playback tested above.
    EXPECT_EQ(*delays, (std::vector<double>{0.1, 0.3, 0.0}));
    // A PNG and a missing file both give an empty result rather than an empty list.
    EXPECT_FALSE(gifFrameDelays(stillPicture()));
    EXPECT_FALSE(gifFrameDelays(std::string(PRASKET_TEST_BINARY_DIR) + "/no-such.gif"));
}

}  // namespace
}  // namespace prasket
