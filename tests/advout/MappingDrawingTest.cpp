// The warped output drawn on a headless GL context: where the picture's corners land, the black
// around it, the refused quads in red and the mirrored picture.
#include <gtest/gtest.h>

#include <cmath>

#include "advout/MappingDrawing.h"
#include "advout/MappingGeometry.h"
#include "support/GLTestUtils.h"

namespace prasket {
namespace {

using test::RGBA;

constexpr int kWidth = 128, kHeight = 96;  // the output view, 4:3 like the mapping
// Each corner has its own colour, so a turned or mirrored picture cannot pass. The refused fill is
// a dark red, apart from the picture's full red.
const RGBA kBottomLeft{255, 0, 0, 255}, kBottomRight{0, 255, 0, 255}, kTopRight{0, 0, 255, 255},
    kTopLeft{255, 255, 255, 255}, kBlack{0, 0, 0, 255}, kRefusedFill{64, 0, 0, 255};

// A 64 x 48 picture of four coloured quarters, one per corner.
std::vector<uint8_t> quarters()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rows run from the bottom up, as OpenGL stores textures: the texel at x = 10, y = 40
            // belongs to the top left and is white.
            const RGBA& c = y < 24 ? (x < 32 ? kBottomLeft : kBottomRight) : (x < 32 ? kTopLeft : kTopRight);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    return pixels;
}

class MappingDrawingTest : public test::GLTest {
protected:
    void SetUp() override
    {
        test::GLTest::SetUp();
        // A skip in the base class does not end this function by itself, and the lines below need
        // a GL context.
        if (IsSkipped()) return;
        target = std::make_unique<test::RectFramebuffer>(kWidth, kHeight);
        ASSERT_TRUE(target->complete());
        picture.name = test::makeRectTexture(64, 48, quarters());
        picture.quadSize = {64, 48};
    }
    void TearDown() override
    {
        // The framebuffer is released before the base class tears down, while its context still
        // exists.
        target.reset();
        test::GLTest::TearDown();
    }
    void draw(const ProjectionMapping& mapping, bool flipHorizontal = false)
    {
        target->bind();
        MappingDrawOptions options;
        options.flipHorizontal = flipHorizontal;
        drawProjectionMapping(&picture, &mapping, options);
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // A corner of the mapping in view pixels.
    static PlanePoint viewCorner(const ProjectionMapping& mapping, unsigned index)
    {
        // The corners come in the mapping's own 640 x 480 pixels. Both axes shrink by 0.2, so x =
        // 160 becomes 32 and y = 120 becomes 24.
        const PlanePoint p = mappingPixelCorners(mapping)[index];
        return {p.x * kWidth / 640.0, p.y * kHeight / 480.0};
    }
    // Rounds down instead of truncating, so a point just left of or below the view does not turn
    // into pixel 0.
    RGBA pixelAt(PlanePoint p) const { return target->pixel(int(std::floor(p.x)), int(std::floor(p.y))); }

    std::unique_ptr<test::RectFramebuffer> target;
    MappingPicture picture;
};

TEST_F(MappingDrawingTest, ThePictureCornersLandOnTheMappingCorners)
{
    struct Case {
        const char* name;
        std::array<CornerPoint, 4> corners;
    };
    const Case cases[] = {
        {"the whole output", {{{-1, -0.75f}, {-1, 0.75f}, {1, 0.75f}, {1, -0.75f}}}},
        {"the inner half", {{{-0.5f, -0.375f}, {-0.5f, 0.375f}, {0.5f, 0.375f}, {0.5f, -0.375f}}}},
        {"a keystone", {{{-0.8f, -0.6f}, {-0.4f, 0.5f}, {0.3f, 0.6f}, {0.9f, -0.4f}}}},
    };
    // Indexed like the mapping's corners, clockwise from the bottom left, which differs from the
    // order the colours are declared in.
    const RGBA cornerColour[4] = {kBottomLeft, kTopLeft, kTopRight, kBottomRight};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectionMapping mapping;
        for (unsigned i = 0; i < 4; ++i)
            mapping.setPoint(c.corners[i], i);
        draw(mapping);
        PlanePoint centre{};
        for (unsigned i = 0; i < 4; ++i) {
            centre.x += viewCorner(mapping, i).x / 4.0;
            centre.y += viewCorner(mapping, i).y / 4.0;
        }
        for (unsigned i = 0; i < 4; ++i) {
            // Four pixels from the corner towards the quad's centre, and four pixels beyond it.
            const PlanePoint corner = viewCorner(mapping, i);
            // For the inner half, corner 0 lies at (32, 24) and the centre at (64, 48), 40 pixels
            // away. The samples fall at (35.2, 26.4) inside and (28.8, 21.6) outside.
            const double dx = centre.x - corner.x, dy = centre.y - corner.y, length = std::hypot(dx, dy);
            const PlanePoint inside{corner.x + 4 * dx / length, corner.y + 4 * dy / length};
            EXPECT_TRUE(test::colourNear(pixelAt(inside), cornerColour[i], 2)) << "corner " << i;
            const PlanePoint outside{corner.x - 4 * dx / length, corner.y - 4 * dy / length};
            // A mapping that fills the view has nothing beyond its corners to sample.
            if (outside.x >= 0 && outside.x < kWidth && outside.y >= 0 && outside.y < kHeight) {
                EXPECT_TRUE(test::colourNear(pixelAt(outside), kBlack, 2)) << "beyond corner " << i;
            }
        }
    }
}

// The first case makes two edges cross. The others pull one corner over the diagonal between its
// neighbours, which leaves a concave quad.
TEST_F(MappingDrawingTest, TwistedOrConcaveQuadsShowRedAndNoPicture)
{
    struct Case {
        const char* name;
        unsigned corner;
        CornerPoint moved;
    };
    const Case cases[] = {
        {"top-left dragged past top-right", 1, {1.5f, 0.75f}},
        {"bottom-left dragged inside", 0, {0.5f, 0.25f}},
        {"top-left dragged inside", 1, {0.5f, -0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectionMapping mapping;
        mapping.setPoint(c.moved, c.corner);
        draw(mapping);
        int refused = 0, picturePixels = 0;
        const std::vector<uint8_t> pixels = target->read();
        for (size_t at = 0; at < pixels.size(); at += 4) {
            const RGBA p{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
            if (test::colourNear(p, kRefusedFill, 2)) ++refused;
            // Looks for green, blue and white only, as the picture's red quarter cannot be told
            // from the refusal's red by these channels.
            if (p[1] > 128 || p[2] > 128) ++picturePixels;
        }
        // At least an eighth of the view, 1536 of 12288 pixels, must be filled, so an outline
        // alone is not enough.
        EXPECT_GT(refused, kWidth * kHeight / 8);
        EXPECT_EQ(picturePixels, 0);
    }
}

TEST_F(MappingDrawingTest, ThreeCornersOnALineShowOnlyTheRedOutline)
{
    ProjectionMapping mapping;
    // This is the border case between convex and concave: the quad still has area but no longer
    // four true corners, and it must be refused too.
    mapping.setPoint({0.0f, 0.0f}, 2);  // on the diagonal from corner 1 to corner 3
    draw(mapping);
    int outline = 0, picturePixels = 0;
    const std::vector<uint8_t> pixels = target->read();
    for (size_t at = 0; at < pixels.size(); at += 4) {
        // The threshold of 150 leaves out the dark refusal fill, whose red is 64.
        if (pixels[at] > 150 && pixels[at + 1] < 30) ++outline;
        if (pixels[at + 1] > 128 || pixels[at + 2] > 128) ++picturePixels;
    }
    EXPECT_GT(outline, 50);
    EXPECT_EQ(picturePixels, 0);
}

TEST_F(MappingDrawingTest, AHorizontalFlipMirrorsThePictureInsideTheQuad)
{
    ProjectionMapping mapping;
    // Corner 0 moves to view pixel (32, 24), which makes the quad lopsided. Had the flip mirrored
    // the quad as well, the sample at (10, 10) would lie inside it instead of on black.
    mapping.setPoint({-0.5f, -0.375f}, 0);  // the quad stays where its corners are
    draw(mapping, true);
    // Four pixels inside corner 0, where the unflipped picture would show its bottom-left colour.
    EXPECT_TRUE(test::colourNear(target->pixel(36, 28), kBottomRight, 2));
    EXPECT_TRUE(test::colourNear(target->pixel(120, 10), kBottomLeft, 2));
    EXPECT_TRUE(test::colourNear(target->pixel(10, 10), kBlack, 2));
}

// Each value set here differs from GL's default, so a drawing that resets state instead of
// restoring it is caught. It calls the drawing directly because the viewport and matrix must be in
// place beforehand.
TEST_F(MappingDrawingTest, TheDrawingPutsBackTheCallersState)
{
    target->bind();
    glViewport(3, 4, 50, 40);
    glEnable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(5.0f, 0.0f, 0.0f);
    ProjectionMapping mapping;
    MappingDrawOptions options;
    drawProjectionMapping(&picture, &mapping, options);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 3);
    EXPECT_EQ(viewport[2], 50);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat matrix[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    // Matrices are stored by column, so element 12 holds the x translation of 5.
    EXPECT_FLOAT_EQ(matrix[12], 5.0f);
    // The caller's viewport was kept: the picture fills it, not the whole target.
    EXPECT_TRUE(test::colourNear(target->pixel(6, 7), kBottomLeft, 2));
    // The viewport ends at (53, 44), so this pixel would be blue only if the picture had been
    // stretched over the whole target.
    EXPECT_FALSE(test::colourNear(target->pixel(100, 80), kTopRight, 2));
}

}  // namespace
}  // namespace prasket
