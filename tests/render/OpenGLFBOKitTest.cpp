// The framebuffer kit: creation, nested updates, clears and projections, and what the render
// family leaves in the framebuffer (read back through the kit's own texture).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "AlertCapture.h"
#include "RenderGLTest.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLInfo.h"
#include "render/TextureInfo.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

// Fixture for the kit's tests: it reads GL bindings, draws over a known background, and records
// alerts so that a test can go on after one marked exitOnError.
class FBOKit : public RenderGLTest {
protected:
    static GLint binding(GLenum which)
    {
        // A failed query leaves the variable untouched, and -1 can't be mistaken for a GL name.
        GLint name = -1;
        glGetIntegerv(which, &name);
        return name;
    }

    // Fills the kit with a colour, then draws with the texture bound and blending on, as a stage does.
    static void drawOver(OpenGLFBOKit& kit, RGBA destination, GLuint texture, const std::function<void()>& draw)
    {
        // The mask 0 asks for no clear here, because the next lines fill the kit with the caller's
        // colour. That fill must come after beginUpdate, or it would land in whichever framebuffer
        // was bound before.
        kit.beginUpdate(kProjectionOrthographic, 0);
        glClearColor(destination[0] / 255.0f, destination[1] / 255.0f, destination[2] / 255.0f,
                     destination[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glEnable(GL_BLEND);
        draw();
        // Blending and the texture binding belong to the context, not to the kit, so they are
        // undone here before the update ends and the pixels are read.
        glDisable(GL_BLEND);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        kit.endUpdate();
    }

    AlertCapture alerts;
};

TEST_F(FBOKit, SizeIsTruncatedToWholePixelsEverywhere)
{
    // Both fractions lie above one half, so rounding would give 641 x 361; only truncation gives
    // 640 x 360.
    auto kit = OpenGLFBOKit::initFBOWithSize({640.7, 360.9});
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->quadSize().width, 640.0);
    EXPECT_EQ(kit->quadSize().height, 360.0);
    EXPECT_EQ(kit->textureTarget(), static_cast<GLenum>(GL_TEXTURE_RECTANGLE));
    EXPECT_FALSE(kit->hasDepthBuffer());

    // The level queries below answer for the texture currently bound to the rectangle target, so
    // the kit's texture has to be bound first.
    kit->bind();
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_RECTANGLE, 0, GL_TEXTURE_HEIGHT, &height);
    kit->unbind();
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);

    // Viewport and projection are read between begin and end, while the kit's own values are in
    // force.
    kit->beginUpdate(kProjectionOrthographic, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble projection[16] = {};
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    kit->endUpdate();
    EXPECT_THAT(viewport, ::testing::ElementsAre(0, 0, 640, 360));
    // An orthographic projection scales x by 2 / width and y by 2 / height. 2 / 640 is 0.003125,
    // so a width left at 640.7 would show up here, as would a flipped y axis, through its sign.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 640.0f);
    EXPECT_FLOAT_EQ(projection[5], 2.0f / 360.0f);

    // A fresh kit is opaque black.
    EXPECT_TRUE(colourNear(kitPixel(*kit, 639, 359), {0, 0, 0, 255}, 0));
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The renderbuffer binding is context state separate from the framebuffer binding, so restoring
// one doesn't bring back the other. This test follows both through two levels of nesting.
TEST_F(FBOKit, NestedUpdatesRestoreTheOuterBindings)
{
    auto a = OpenGLFBOKit::initFBOWithSize({8, 8}, true, false);
    auto b = OpenGLFBOKit::initFBOWithSize({8, 8}, true, false);
    RectFramebuffer outer(4, 4);
    GLuint outerRenderbuffer = 0;
    glGenRenderbuffers(1, &outerRenderbuffer);
    outer.bind();
    // A renderbuffer of the test's own is bound outside all updates, so that the last end has a
    // recognisable name to bring back.
    glBindRenderbuffer(GL_RENDERBUFFER, outerRenderbuffer);

    a->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT);
    // The names are read while a is being updated; they are what b's end must put back.
    const GLint aFramebuffer = binding(GL_FRAMEBUFFER_BINDING);
    const GLint aRenderbuffer = binding(GL_RENDERBUFFER_BINDING);
    b->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT);
    EXPECT_NE(binding(GL_FRAMEBUFFER_BINDING), aFramebuffer);
    b->endUpdate();
    EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), aFramebuffer);
    EXPECT_EQ(binding(GL_RENDERBUFFER_BINDING), aRenderbuffer);
    // Ends run in the reverse order of the begins, since each end restores what its own begin
    // found.
    a->endUpdate();
    EXPECT_EQ(binding(GL_RENDERBUFFER_BINDING), GLint(outerRenderbuffer));

    // A capture update saved nothing: its end goes back to the default framebuffer.
    a->beginCaptureUpdate();
    a->endUpdate();
    EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), 0);
    glDeleteRenderbuffers(1, &outerRenderbuffer);
}

TEST_F(FBOKit, NestedUpdatesReturnToTheOuterFramebuffer)
{
    // These kits use the default creation arguments, unlike the pair above, and the check is on
    // the framebuffer left after the outermost end.
    auto a = OpenGLFBOKit::initFBOWithSize({8, 8});
    auto b = OpenGLFBOKit::initFBOWithSize({8, 8});
    RectFramebuffer outer(4, 4);
    outer.bind();
    // The name is read back from GL, so the check rests on what was really bound before the first
    // begin.
    const GLint outerName = binding(GL_FRAMEBUFFER_BINDING);
    a->beginUpdate(kProjectionOrthographic, 0);
    b->beginUpdate(kProjectionOrthographic, 0);
    b->endUpdate();
    a->endUpdate();
    EXPECT_EQ(binding(GL_FRAMEBUFFER_BINDING), outerName);
}

TEST_F(FBOKit, ClearMasksAndClearColour)
{
    auto kit = OpenGLFBOKit::initFBOWithSize({4, 4}, true, false);
    // Depth only: the picture and the clear colour stay as they were.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    // An update without the colour bit must not set the clear colour either. The values chosen are
    // exact in binary floating point, so they can be compared without a tolerance.
    kit->beginUpdate(kProjectionOrthographic, GL_DEPTH_BUFFER_BIT);
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    kit->endUpdate();
    EXPECT_THAT(clearColour, ::testing::ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));
    // Opaque black is what a fresh kit holds, so an unwanted colour clear would show as alpha 0.
    EXPECT_TRUE(colourNear(kitPixel(*kit, 1, 1), {0, 0, 0, 255}, 0));

    // Colour and depth: transparent black.
    kit->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    kit->endUpdate();
    EXPECT_THAT(clearColour, ::testing::ElementsAre(0.0f, 0.0f, 0.0f, 0.0f));
    // Alpha has gone from 255 to 0, which is the visible proof that the colour clear ran.
    EXPECT_TRUE(colourNear(kitPixel(*kit, 1, 1), {0, 0, 0, 0}, 0));
}

TEST_F(FBOKit, BothProjectionsPlaceDrawingInPixels)
{
    // Perspective has to map units to pixels just as the orthographic projection does, so both
    // share one set of expectations.
    for (int projection : {kProjectionOrthographic, kProjectionPerspective}) {
        auto kit = OpenGLFBOKit::initFBOWithSize({16, 8});
        kit->beginUpdate(projection, GL_COLOR_BUFFER_BIT);
        glColor4f(1, 0, 0, 1);
        // A pixel is filled when its centre lies inside the rectangle: x from 4 to 12 covers
        // columns 4 to 11, and y from 2 to 6 covers rows 2 to 5. Column 11 has its centre at 11.5,
        // column 12 at 12.5.
        glRectf(4, 2, 12, 6);
        // The current colour outlives the update, and red would tint textured drawing done later.
        glColor4f(1, 1, 1, 1);
        kit->endUpdate();
        // The first two checks take opposite corners inside the rectangle; the last two take
        // pixels just outside it, so a shift by one pixel fails.
        EXPECT_TRUE(colourNear(kitPixel(*kit, 4, 2), {255, 0, 0, 255}, 0)) << projection;
        EXPECT_TRUE(colourNear(kitPixel(*kit, 11, 5), {255, 0, 0, 255}, 0)) << projection;
        EXPECT_TRUE(colourNear(kitPixel(*kit, 3, 2), {0, 0, 0, 0}, 0)) << projection;
        EXPECT_TRUE(colourNear(kitPixel(*kit, 12, 6), {0, 0, 0, 0}, 0)) << projection;
    }
}

TEST_F(FBOKit, NewTextureTakesEffectOnlyWithBeginUpdateWithNewTexture)
{
    auto kit = OpenGLFBOKit::initFBOWithSize({4, 4});
    const GLuint first = kit->textureName();
    // newTexture changes the name the kit answers at once, but not the framebuffer's attachment.
    // The old texture is not deleted either, so from here on it is the test's to release.
    kit->newTexture();
    const GLuint second = kit->textureName();
    ASSERT_NE(first, second);
    EXPECT_TRUE(glIsTexture(first));

    // Still attached to the first texture.
    kit->beginUpdate(kProjectionOrthographic, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    kit->endUpdate();
    // This begin attaches the second texture, so the blue clear goes there and the green in the
    // first stays.
    kit->beginUpdateWithNewTexture(kProjectionOrthographic, 0);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    kit->endUpdate();

    // 4 x 4 texels of 4 bytes each. The textures are read directly, because the kit now names only
    // the second one.
    std::vector<uint8_t> texels(4 * 4 * 4);
    glBindTexture(GL_TEXTURE_RECTANGLE, first);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(colourNear({texels[0], texels[1], texels[2], texels[3]}, {0, 255, 0, 255}, 0));
    glBindTexture(GL_TEXTURE_RECTANGLE, second);
    glGetTexImage(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(colourNear({texels[0], texels[1], texels[2], texels[3]}, {0, 0, 255, 255}, 0));
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    // Only the first texture is deleted here; the second still belongs to the kit.
    glDeleteTextures(1, &first);
}

// Source (200, 100, 40) over destination (40, 80, 120), both opaque, on an 8 x 8 kit.
TEST_F(FBOKit, RenderFamilyBlendsByAlphaBrightnessAndLayer)
{
    // Half of each picture gives (120, 90, 80): red is 200 x 0.5 + 40 x 0.5 = 120. The alpha tells
    // the blends apart: 255 where the result stays opaque, 191 where the source alpha is weighted
    // by itself, 0.5 x 0.5 + 1 x 0.5 = 0.75.
    const RGBA source = {200, 100, 40, 255};
    const RGBA destination = {40, 80, 120, 255};
    const Size size{8, 8};
    struct Case {
        const char* what;
        std::function<void(OpenGLFBOKit&)> draw;
        RGBA expected;
    };
    // The arguments after alpha pick the overload: a bool there selects the deck frame form and
    // says whether it is the first layer, a float selects the brightness form. The first layer
    // without the alpha channel ignores the destination, so alpha 0.5 leaves (100, 50, 20, 128).
    // Brightness 1.5 gives the same as 1, while 0.5 halves the colour and leaves alpha alone.
    const Case cases[] = {
        {"plain, alpha 0", [&](OpenGLFBOKit& k) { k.renderTexture(size, 0.0f); }, destination},
        {"plain, alpha 1", [&](OpenGLFBOKit& k) { k.renderTexture(size, 1.0f); }, source},
        {"plain, alpha 0.5", [&](OpenGLFBOKit& k) { k.renderTexture(size, 0.5f); }, {120, 90, 80, 255}},
        {"deck frame, alpha channel, second layer",
         [&](OpenGLFBOKit& k) { k.renderTexture(size, 1.0f, false, kScalingStretch, 1, 1, true); }, destination},
        {"deck frame, first layer, alpha 0.5",
         [&](OpenGLFBOKit& k) { k.renderTexture(size, 0.5f, true, kScalingStretch, 1, 1, false); },
         {100, 50, 20, 128}},
        {"deck frame, second layer, alpha 0.5",
         [&](OpenGLFBOKit& k) { k.renderTexture(size, 0.5f, false, kScalingStretch, 1, 1, false); },
         {120, 90, 80, 255}},
        {"deck frame, alpha channel, first layer, alpha 0.5",
         [&](OpenGLFBOKit& k) { k.renderTexture(size, 0.5f, true, kScalingStretch, 1, 1, true); },
         {120, 90, 80, 191}},
        {"brightness 1.5 at alpha 1",
         [&](OpenGLFBOKit& k) { k.renderTexture(size, 1.0f, 1.5f, kScalingStretch, 1, 1); }, source},
        {"brightness 0.5 at alpha 1",
         [&](OpenGLFBOKit& k) { k.renderTexture(size, 1.0f, 0.5f, kScalingStretch, 1, 1); },
         {100, 50, 20, 255}},
        {"brightness 1 at alpha 0.5",
         [&](OpenGLFBOKit& k) { k.renderTexture(size, 0.5f, 1.0f, kScalingStretch, 1, 1); },
         {120, 90, 80, 255}},
        {"brightness at alpha 0", [&](OpenGLFBOKit& k) { k.renderTexture(size, 0.0f, 1.0f, kScalingStretch, 1, 1); },
         destination},
        {"sampler without alpha", [&](OpenGLFBOKit& k) { k.renderSamplerTexture(size, false, 3, 1, 0, 0, 1, 1); },
         source},
        {"overlay at alpha 0.5",
         [&](OpenGLFBOKit& k) { k.renderTextureOverlay(size, 0.5f, kScalingStretch); },
         {120, 90, 80, 191}},
    };
    const GLuint texture = makeRectTexture(8, 8, solid(8, 8, source));
    auto kit = OpenGLFBOKit::initFBOWithSize(size);
    for (const Case& c : cases) {
        // The cases share one kit, so each starts by filling it with the destination again;
        // otherwise it would blend over the previous result.
        drawOver(*kit, destination, texture, [&] { c.draw(*kit); });
        EXPECT_TRUE(colourNear(kitPixel(*kit, 3, 3), c.expected)) << c.what;
        // The current colour is reset so that a tint left by one case can't reach the next.
        glColor4f(1, 1, 1, 1);
    }
    glDeleteTextures(1, &texture);
}

TEST_F(FBOKit, DeckFrameAndSamplerRestoreTheStateTheyChange)
{
    const GLuint texture = makeRectTexture(4, 4, solid(4, 4, {255, 255, 255, 255}));
    auto kit = OpenGLFBOKit::initFBOWithSize({4, 4});
    drawOver(*kit, {0, 0, 0, 255}, texture, [&] {
        // The four factors all differ and the environment mode is not GL's initial one, so a
        // method that put back common defaults instead of the saved values would fail.
        glBlendFuncSeparate(GL_ONE, GL_SRC_COLOR, GL_DST_ALPHA, GL_ZERO);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        kit->renderTexture({4, 4}, 0.5f, true, kScalingStretch, 1, 1, true);
        kit->renderSamplerTexture({4, 4}, true, kScalingFit, 0.5f, 0, 0, 1, 1);
        // State is read inside the draw callback, before drawOver does its own clean-up.
        GLint blend[4] = {};
        glGetIntegerv(GL_BLEND_SRC_RGB, &blend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &blend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blend[3]);
        EXPECT_THAT(blend, ::testing::ElementsAre(GL_ONE, GL_SRC_COLOR, GL_DST_ALPHA, GL_ZERO));
        GLint environment = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
        EXPECT_EQ(environment, GL_REPLACE);
        GLfloat colour[4] = {}, blendColour[4] = {};
        glGetFloatv(GL_CURRENT_COLOR, colour);
        glGetFloatv(GL_BLEND_COLOR, blendColour);
        // Both colours are compared with plain white, a fixed value, and not with something set
        // earlier in this callback.
        EXPECT_THAT(colour, ::testing::ElementsAre(1, 1, 1, 1));
        EXPECT_THAT(blendColour, ::testing::ElementsAre(1, 1, 1, 1));
        // GL's initial environment mode and blend factors are put back, so the unusual ones don't
        // outlast the test.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_ONE, GL_ZERO);
    });
    glDeleteTextures(1, &texture);
}

// Which rows and columns of the kit a placed picture covers. The texture is red with a green
// first row, so the bottom edge of the picture shows where texture row 0 went.
TEST_F(FBOKit, RenderFamilyPlacesThePicture)
{
    struct Case {
        const char* what;
        Size kitSize;
        std::function<void(OpenGLFBOKit&)> draw;
        int x0, y0, x1, y1;  // covered pixels, inclusive
        int greenRows;       // pixel rows that show texture row 0
    };
    // Fit keeps the 8 x 4 shape: in an 8 x 8 kit the margin is (8 - 4) / 2 = 2, giving rows 2 to
    // 5. The half-scale sampler covers 8 x 4 of a 16 x 8 kit, also rows 2 to 5, and the offset
    // 0.125 x 16 = 2 lifts it to rows 4 to 7. The rect case shrinks to 4 x 4 at 2 to 5, then moves
    // by (1, -1) to columns 3 to 6 and rows 1 to 4; its origin of 100, 100 has no effect.
    const Size picture{8, 4};
    // clang-format off
    const Case cases[] = {
        {"fit: letterboxed", {8, 8},
         [&](OpenGLFBOKit& k) { k.renderTexture(picture, 1.0f, 1.0f, kScalingFit, 1, 1); },
         0, 2, 7, 5, 1},
        {"stretch", {8, 8},
         [&](OpenGLFBOKit& k) { k.renderTexture(picture, 1.0f, 1.0f, kScalingStretch, 1, 1); },
         0, 0, 7, 7, 2},
        {"overlay, fit", {8, 8},
         [&](OpenGLFBOKit& k) { k.renderTextureOverlay(picture, 1.0f, kScalingFit); },
         0, 2, 7, 5, 1},
        {"sampler, half scale, offsetY in kit widths", {16, 8},
         [&](OpenGLFBOKit& k) { k.renderSamplerTexture(picture, false, kScalingStretch, 0.5f, 0, 0.125f, 1, 1); },
         4, 4, 11, 7, 1},
        {"sampler, fit, texel extent halved", {8, 8},
         [&](OpenGLFBOKit& k) { k.renderSamplerTexture({16, 8}, false, kScalingFit, 1.0f, 0, 0, 2, 2); },
         0, 2, 7, 5, 1},
        {"rect, half scale around the centre, pixel offsets", {8, 8},
         [&](OpenGLFBOKit& k) { k.renderTextureRect({100, 100, 8, 4}, 1.0f, 1.0f, kScalingStretch, 1, 1, 0.5f, 1, -1); },
         3, 1, 6, 4, 1},
    };
    // clang-format on
    std::vector<uint8_t> texels = solid(8, 4, {255, 0, 0, 255});
    // The first eight texels are texture row 0, which GL puts at the bottom. Turning just that row
    // green makes a vertically flipped picture fail, even where the covered area is right.
    for (int x = 0; x < 8; ++x)
        texels[x * 4 + 1] = 255, texels[x * 4] = 0;
    const GLuint texture = makeRectTexture(8, 4, texels);
    for (const Case& c : cases) {
        // Kit sizes differ between cases, so each case gets its own.
        auto kit = OpenGLFBOKit::initFBOWithSize(c.kitSize);
        drawOver(*kit, {0, 0, 255, 255}, texture, [&] { c.draw(*kit); });
        glColor4f(1, 1, 1, 1);
        for (int y = 0; y < int(c.kitSize.height); ++y)
            for (int x = 0; x < int(c.kitSize.width); ++x) {
                // Both ends of the range count as covered, matching the inclusive numbers in the
                // table.
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                // Outside the picture the blue fill must survive. Inside, the lowest greenRows
                // rows are green and the rest red: stretching 4 texture rows over 8 pixel rows
                // makes each two pixels high, so there rows 0 and 1 are green.
                const RGBA expected = !inside                  ? RGBA{0, 0, 255, 255}
                                      : y < c.y0 + c.greenRows ? RGBA{0, 255, 0, 255}
                                                               : RGBA{255, 0, 0, 255};
                ASSERT_TRUE(colourNear(kitPixel(*kit, x, y), expected, 0)) << c.what << " at " << x << "," << y;
            }
    }
    glDeleteTextures(1, &texture);
}

TEST_F(FBOKit, IncompleteFramebufferRaisesAFatalAlertWithItsStatus)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    // The new framebuffer has nothing attached, which is what makes it incomplete. It has to be
    // bound before the status object is built, because GL judges the framebuffer bound to the
    // target.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    const OpenGLFBOStatusKit status(GL_FRAMEBUFFER, true);
    EXPECT_FALSE(status.framebufferComplete());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    // The count is asserted, not just expected, because the lines below read the first element.
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].title, "OpenGL FBO Toolkit");
    EXPECT_EQ(alerts.alerts[0].message, "OpenGL framebuffer incomplete missing attachment!");
    EXPECT_TRUE(alerts.alerts[0].exitOnError);

    // A kit less than a pixel wide cannot be complete; it stays callable until the program ends.
    alerts.alerts.clear();
    // Half a pixel truncates to a size of 0 x 0, and an attached image without any area is
    // incomplete. The message is therefore a different one from the missing attachment above.
    auto kit = OpenGLFBOKit::initFBOWithSize({0.5, 0.5});
    ASSERT_NE(kit, nullptr);
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].message, "OpenGL framebuffer incomplete attachment!");
    EXPECT_TRUE(alerts.alerts[0].exitOnError);
    // Nothing is checked after these calls; they only have to return on a kit whose framebuffer is
    // incomplete.
    kit->beginUpdate(kProjectionOrthographic, GL_COLOR_BUFFER_BIT);
    kit->endUpdate();
}

TEST(OpenGLFBOStatusKit, StatusTexts)
{
    // The lookup is static and works on the number alone, so this test needs no GL fixture. The
    // complete status and the unknown value 0 share the fallback text, so that text doesn't tell
    // which status was passed.
    const std::pair<GLenum, const char*> table[] = {
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, "OpenGL framebuffer incomplete attachment!"},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, "OpenGL framebuffer incomplete missing attachment!"},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, "OpenGL framebuffer incomplete dimensions!"},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, "OpenGL framebuffer incomplete formats!"},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, "OpenGL framebuffer incomplete draw buffer!"},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, "OpenGL framebuffer incomplete read buffer!"},
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, "OpenGL framebuffer unsupported! Choose different format."},
        {GL_FRAMEBUFFER_COMPLETE_EXT, "Will fail on all hardware due to programming error!"},
        {0, "Will fail on all hardware due to programming error!"},
    };
    for (const auto& [status, message] : table)
        EXPECT_STREQ(OpenGLFBOStatusKit::messageForStatus(status), message);
}

}  // namespace
}  // namespace prasket::test
