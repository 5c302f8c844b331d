// The transition bundles' shared pieces: the cut detection over scripted crossfader sequences,
// the centred crop, and the cube face and reflection geometry read back from real GL.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/CubeFaces.h"
#include "kit/TransitionFrame.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

using namespace prasket::bundle;

struct CutFrame {
    uint32_t hold, cut;
    int captured;  // what the repeat-suppressing detection answers
    int held;      // what the hold-change detection answers
};

TEST(CutDetectorTest, CapturesTheLeavingDeckOnceAcrossScriptedCrossfades)
{
    // The frame loop's channels as the crossfader moves: hold follows the end last reached, the
    // cut channel the side the crossfader has moved to.
    const std::vector<CutFrame> script = {
        {1, 1, -1, -1},  // first frame: only the reference, whatever the channels
        {1, 1, -1, -1},  // at rest on deck B
        {1, 0, 1, -1},   // the mix leaves deck B: B's picture leaves
        {1, 0, -1, -1},  // under way
        {0, 0, -1, 1},   // deck A reached: the same capture again is suppressed
        {0, 1, 0, -1},   // the mix leaves deck A
        {1, 1, -1, 0},   // and reaches deck B
        {1, 0, 1, -1},   // half way back toward A
        {1, 1, 0, -1},   // back at B before reaching A: A's picture leaves this time
        {1, 1, -1, -1},  // at rest
        {0, 0, 1, 1},    // a cut straight to A
        {0, 0, -1, -1},  // at rest
    };
    CutDetector suppressing, holds;
    suppressing.reset();
    holds.reset();
    for (size_t i = 0; i < script.size(); ++i) {
        EXPECT_EQ(suppressing.detect(script[i].hold, script[i].cut), script[i].captured) << "frame " << i;
        EXPECT_EQ(holds.detectHoldChange(script[i].hold, script[i].cut), script[i].held) << "frame " << i;
    }

    // After a reset the next frame is a first frame again, and the suppression starts afresh.
    suppressing.reset();
    EXPECT_EQ(suppressing.detect(1, 1), -1);
    EXPECT_EQ(suppressing.detect(0, 0), 1);
    // Any hold value other than 0 counts as deck B.
    suppressing.reset();
    EXPECT_EQ(suppressing.detect(0, 0), -1);
    EXPECT_EQ(suppressing.detect(0, 2), 0);
    EXPECT_EQ(suppressing.detect(3, 2), -1);
    EXPECT_EQ(suppressing.detect(3, 0), 1);
}

TEST(CutDetectorTest, ZoomCenterCropRect)
{
    const PluginRect all{0, 0, 200, 100};
    struct Case {
        PluginRect source;
        float zoom;
        PluginRect destination, expected;
    };
    const std::vector<Case> cases = {
        {all, 1.0f, all, all},
        {all, 0.5f, all, {50, 25, 100, 50}},
        {all, 0.75f, {0, 0, 100, 100}, {0, 12.5f, 100, 75}},  // wider than the half: clipped
        {all, 0.5f, {100, 0, 100, 100}, {100, 25, 100, 50}},  // centred on the right half
        {{0, 0, 50, 100}, 1.0f, all, {75, 0, 50, 100}},       // a narrow part, centred
        {all, 1.0f, {500, 500, 10, 10}, {500, 500, 10, 10}},
    };
    for (const Case& c : cases) {
        const PluginRect r = zoomCenterCropRect(c.source, c.zoom, c.destination);
        EXPECT_EQ(r, c.expected) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
}

// The cube's faces and reflections in a 64 x 64 target, seen through the face-plane view.
class CubeFacesTest : public GLTest {
protected:
    struct Textures : PluginRenderData {
        GLuint names[2] = {0, 0};
        uint32_t bindTexture(uint32_t index) override
        {
            glBindTexture(GL_TEXTURE_RECTANGLE, names[index & 1]);
            return 0;
        }
        void unbindTexture(uint32_t) override { glBindTexture(GL_TEXTURE_RECTANGLE, 0); }
    };

    void SetUp() override
    {
        GLTest::SetUp();
        glEnable(GL_TEXTURE_RECTANGLE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        textures.names[0] = makeRectTexture(8, 8, solid(8, 8, {255, 0, 0, 255}));
        textures.names[1] = makeRectTexture(8, 8, solid(8, 8, {0, 0, 255, 255}));
    }
    void TearDown() override
    {
        glDeleteTextures(2, textures.names);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_RECTANGLE);
        GLTest::TearDown();
    }

    // Draws the four faces at the angle (deck 0 at a and a + 180, deck 1 at a +- 90), moved back
    // by the distance, reflections first.
    std::vector<uint8_t> drawCube(float angle, float distance, bool reflections)
    {
        RectFramebuffer target(64, 64);
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 64, 64);
        target.bind();
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        perspectiveOnPlane(60.0, 0.01, 60.0);
        glTranslatef(0, 0, -distance);
        const PluginRect t{0, 0, 8, 8}, v{-1, -1, 2, 2};
        const std::pair<uint32_t, float> faces[4] = {{0, angle}, {0, angle + 180}, {1, angle + 90}, {1, angle - 90}};
        if (reflections) {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            for (const auto& [index, turn] : faces)
                renderCubeReflection(&textures, index, turn, t, v);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        }
        for (const auto& [index, turn] : faces)
            renderCubeFace(&textures, index, turn, t, v);
        std::vector<uint8_t> pixels = target.read();
        RectFramebuffer::unbind();
        glDeleteRenderbuffers(1, &depth);
        return pixels;
    }
    static RGBA at(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const uint8_t* p = &pixels[(size_t(y) * 64 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    Textures textures;
};

TEST_F(CubeFacesTest, FrontFaceFillsTheViewAndTheSidesCloseTheCube)
{
    const RGBA red{255, 0, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    // At rest the front face covers exactly the target: the corner pixels too.
    const std::vector<uint8_t> rest = drawCube(0, 0, false);
    for (auto [x, y] : {std::pair{0, 0}, {63, 63}, {0, 63}, {32, 32}})
        EXPECT_TRUE(colourNear(at(rest, x, y), red)) << x << "," << y;

    // Turned by 90 degrees deck 1's face is in front; by 45 degrees the cube's vertical edge
    // (where deck 0's and deck 1's faces meet, closed) runs down the middle.
    const std::vector<uint8_t> quarter = drawCube(90, 0, false);
    EXPECT_TRUE(colourNear(at(quarter, 32, 32), blue));
    const std::vector<uint8_t> eighth = drawCube(45, 1.0f, false);
    EXPECT_TRUE(colourNear(at(eighth, 28, 32), blue));
    EXPECT_TRUE(colourNear(at(eighth, 36, 32), red));
    // The edge reaches the nearest point (x = 0, z = -1 + sqrt 2) at the middle: no gap there.
    for (int y = 20; y < 44; ++y)
        EXPECT_FALSE(colourNear(at(eighth, 32, y), black)) << y;

    // Moved back by 1, the front face covers sqrt(3) / (sqrt(3) + 1) of the view.
    const std::vector<uint8_t> back = drawCube(0, 1.0f, false);
    const double half = 32 * std::sqrt(3.0) / (std::sqrt(3.0) + 1);
    EXPECT_TRUE(colourNear(at(back, int(32 + half - 2), 32), red));
    EXPECT_TRUE(colourNear(at(back, int(32 + half + 2), 50), black));
}

TEST_F(CubeFacesTest, ReflectionHangsBelowTheFaceAndFades)
{
    const std::vector<uint8_t> pixels = drawCube(0, 1.0f, true);
    const double half = 32 * std::sqrt(3.0) / (std::sqrt(3.0) + 1);
    const int bottom = int(std::ceil(32 - half));  // the face's lowest row
    // Next to the face the reflection is at half strength and it fades linearly to nothing over
    // its own height (2 units, 1.58 units per view half-height at this distance).
    EXPECT_TRUE(colourNear(at(pixels, 32, bottom), {255, 0, 0, 255}));
    auto strength = [](int row) {
        const double y = ((row + 0.5) / 32 - 1) * (std::sqrt(3.0) + 1) / std::sqrt(3.0);
        return 0.5 * (1 - (-1 - y) / 2);
    };
    for (int row : {bottom - 1, 1})
        EXPECT_NEAR(at(pixels, 32, row)[0], 255 * strength(row), 3) << row;
    EXPECT_EQ(at(pixels, 32, bottom - 1)[2], 0);
}

}  // namespace
}  // namespace prasket::test
