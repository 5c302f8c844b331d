// Quads drawn into small framebuffers and read back: which texel lands on which pixel.
#include <gtest/gtest.h>

#include <functional>

#include "render/OpenGLQuad.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

// Quads are drawn with a texture whose colours encode their own coordinates, and the pixels read
// back are compared with the texel a lambda predicts for each position. A shifted, mirrored or
// wrongly scaled quad therefore shows up as a wrong colour. The fixture owns the texture, drawn()
// renders one quad into a fresh framebuffer, and expectPixels() checks the result. The remaining
// tests look at the quad's attributes and at the lifetime of its display lists.
constexpr int kWidth = 64, kHeight = 48;

// The ramp texel at (s, t): r = s, g = t, b = s ^ t.
RGBA rampTexel(int s, int t)
{
    // Both coordinates stay below 64, so they fit in a byte and each texel has its own colour: (5,
    // 3) gives 5, 3, 6. Alpha 255 tells the black texel (0, 0) from the transparent background.
    return {uint8_t(s), uint8_t(t), uint8_t(s ^ t), 255};
}

class OpenGLQuadTest : public GLTest {
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the texture is created and
        // deleted between its set-up and its clean-up.
        GLTest::SetUp();
        texture = makeRectTexture(kWidth, kHeight, coordinateRamp(kWidth, kHeight));
    }
    void TearDown() override
    {
        glDeleteTextures(1, &texture);
        GLTest::TearDown();
    }

    // Clears the target to transparent black and draws the quad with the ramp texture bound.
    std::vector<uint8_t> drawn(const OpenGLQuad& quad)
    {
        RectFramebuffer target(kWidth, kHeight);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(target.complete());
        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        quad.draw();
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_TEXTURE_RECTANGLE);
        RectFramebuffer::unbind();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return target.read();
    }

    // ASSERT_TRUE leaves at the first wrong pixel, so a misplaced quad gives one message and not
    // up to 3072.
    static void expectPixels(const std::vector<uint8_t>& pixels, const std::function<RGBA(int, int)>& expected)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Four bytes per pixel, rows stored one after another: pixel (2, 1) starts at (64
                // + 2) * 4 = 264.
                const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
                ASSERT_TRUE(colourNear({pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]}, expected(x, y)))
                    << "at " << x << "," << y;
            }
    }

    GLuint texture = 0;
};

TEST_F(OpenGLQuadTest, SizedQuadsPutTextureRowZeroAtTheBottomUnlessFlipped)
{
    struct Case {
        const char* what;
        Size textureSize;
        bool flipped;
        std::function<RGBA(int, int)> expected;
    };
    // Flipped, pixel row 0 shows texel row 47. In the magnified case only 24 rows are used, so
    // flipping sends pixel rows 0 and 1 to texel row 23 and rows 46 and 47 to texel row 0.
    const Case cases[] = {
        {"same size", {kWidth, kHeight}, false, [](int x, int y) { return rampTexel(x, y); }},
        {"same size, flipped", {kWidth, kHeight}, true, [](int x, int y) { return rampTexel(x, kHeight - 1 - y); }},
        // Half the texture stretched over the whole target: each texel covers 2 x 2 pixels.
        {"magnified", {kWidth / 2, kHeight / 2}, false, [](int x, int y) { return rampTexel(x / 2, y / 2); }},
        {"magnified, flipped",
         {kWidth / 2, kHeight / 2},
         true,
         [](int x, int y) { return rampTexel(x / 2, kHeight / 2 - 1 - y / 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenGLQuad quad(c.textureSize, {kWidth, kHeight}, c.flipped);
        EXPECT_EQ(quad.isFlipped(), c.flipped);
        expectPixels(drawn(quad), c.expected);
    }
}

TEST_F(OpenGLQuadTest, EmptyTextureSizeFallsBackToTheDefaultExtent)
{
    OpenGLQuad quad(Size{0, 0}, {kWidth, kHeight}, false);
    ASSERT_NE(quad.attributes(), nullptr);
    EXPECT_EQ(quad.attributes()->width, 1920.0f);
    EXPECT_EQ(quad.attributes()->height, 820.0f);
    EXPECT_NE(quad.attributes()->name, 0u);
}

TEST_F(OpenGLQuadTest, RectQuadMapsTextureRectOntoOutputRect)
{
    // Both rectangles are 32 x 24, so nothing is scaled and the offset is constant: pixel (8, 4)
    // shows texel (16, 8), and pixel (39, 27) shows texel (47, 31).
    const Rect textureRect = {16, 8, 32, 24};
    const Rect outputRect = {8, 4, 32, 24};
    OpenGLQuad quad(textureRect, outputRect);
    expectPixels(drawn(quad), [](int x, int y) {
        const bool inside = x >= 8 && x < 40 && y >= 4 && y < 28;
        return inside ? rampTexel(x + 8, y + 4) : RGBA{0, 0, 0, 0};
    });
}

TEST_F(OpenGLQuadTest, RectQuadOneTexelWideStillDraws)
{
    OpenGLQuad quad(Rect{5, 0, 1, kHeight}, Rect{0, 0, kWidth, kHeight});
    // A 1280-wide texture rectangle gives a range of 640 in the next test. Halving a width of 1
    // would give 0, so the range must not drop below 1 or there would be no list to draw.
    EXPECT_EQ(quad.attributes()->range, 1);
    expectPixels(drawn(quad), [](int, int y) { return rampTexel(5, y); });
}

TEST_F(OpenGLQuadTest, RectQuadReleasesEveryListNameItReserved)
{
    // Declared outside the inner block so that the name outlives the quad, whose destructor runs
    // at the closing brace.
    GLuint first = 0;
    {
        OpenGLQuad quad(Rect{0, 0, 1280, 720}, Rect{0, 0, kWidth, kHeight});
        ASSERT_EQ(quad.attributes()->range, 640);
        first = quad.attributes()->name;
        ASSERT_NE(first, 0u);
        EXPECT_TRUE(glIsList(first + 639));
    }
    // Names first to first + 639 form one block. Checking both ends after destruction catches a
    // release that frees only the first list.
    EXPECT_FALSE(glIsList(first));
    EXPECT_FALSE(glIsList(first + 639));
}

}  // namespace
}  // namespace prasket::test
