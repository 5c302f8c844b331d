// Overlays drawn through the effect units into a framebuffer and read back: the text overlay's
// place, size, opacity and colour, each effect at chosen times, and the GL state each leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "overlays/BracketedFontFamilies.h"
#include "overlays/OverlayEffectUnits.h"
#include "overlays/OverlayRenderer.h"
#include "overlays/OverlayTestSupport.h"
#include "render/OpenGLInfo.h"

namespace prasket {
namespace {

using test::LitBox;
using test::RectFramebuffer;

// Renders overlays into an off-screen framebuffer and judges them by the box of lit pixels, the
// brightest channel value or the GL state left behind. OverlayDrawTest goes through the text
// renderer: attributes first, then a string or font under a raised count, then one draw at a fixed
// time. EffectUnitTest borrows its framebuffer but skips the text, handing hand-filled records to
// the effect units with a plain white texture. Some effects remember when they began in a slot, so
// the order of draws within a test is part of what it checks.
class OverlayDrawTest : public test::OverlayGLTest {
protected:
    void SetUp() override
    {
        OverlayGLTest::SetUp();
        renderer = std::make_unique<OverlayRenderer>();
        renderer->setSize({kWidth, kHeight});
    }
    void TearDown() override
    {
        // Released before the base fixture, in the reverse order of SetUp.
        renderer.reset();
        OverlayGLTest::TearDown();
    }

    // Enabled text with effect tag 0, which draws it in place. The colour keeps its defaults, and
    // callers change single fields on the returned object before drawing.
    static std::unique_ptr<TextOverlayAttributes> text(double x = 0, double y = 0, double opacity = 1)
    {
        auto a = std::make_unique<TextOverlayAttributes>();
        a->_textOverlayEnabled = 1;
        a->_textOverlayHeight = 0.4;
        a->_textOverlayX = x;
        a->_textOverlayY = y;
        a->_textOverlayOpacity = opacity;
        a->_textEffectAttributes = {0, 0.0};
        return a;
    }

    // Raises the text count on each call, so the string is offered anew even when it is the same
    // as before. Clearing first means the returned box covers this draw alone.
    LitBox drawText(const TextOverlayAttributes& attributes, const std::string& string = "HH")
    {
        renderer->updatedTextAttributes(&attributes);
        if (renderer->needsNewText(++textCount)) renderer->setText(string);
        clearAndBind();
        renderer->renderTextOverlayAtTime(1.0, units.get());
        return test::litBox(*target);
    }

    // The text's coverage summed over the framebuffer: a bold face covers more than its roman.
    double inkWithFont(const std::string& font)
    {
        // The font goes in before drawText() so that the string is built with it.
        if (renderer->needsNewFont(++fontCount)) renderer->setFont(font);
        drawText(*text(), "HHhh");
        double ink = 0;
        // Four bytes a pixel; the red one serves as coverage, since the text has its default
        // colour and full opacity.
        const std::vector<uint8_t> pixels = target->read();
        for (size_t index = 0; index < pixels.size(); index += 4)
            ink += pixels[index];
        return ink;
    }

    std::unique_ptr<OverlayRenderer> renderer;
    uint32_t textCount = 0, fontCount = 0;
};

TEST_F(OverlayDrawTest, TextIsPlacedByOffsetsInHalfOutputWidths)
{
    const LitBox centred = drawText(*text());
    // Guards the comparisons below: with no text drawn, the moved boxes would have nothing to be
    // measured against.
    ASSERT_GT(centred.width(), 10);
    EXPECT_NEAR(centred.centreX(), kWidth / 2.0, 3.0);
    struct Case {
        double x, y;
    };
    for (const Case c : {Case{0.5, 0.0}, Case{-0.25, 0.0}, Case{0.0, 0.25}, Case{0.0, -0.3}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Comparing with the centred box cancels whatever offset the ink has inside its own
        // picture. For y = 0.25 the expected shift is 0.25 x 320 / 2 = 40 pixels; half the height
        // would give 30.
        const LitBox moved = drawText(*text(c.x, c.y));
        // Both offsets are measured in half the output width, the vertical one too.
        EXPECT_NEAR(moved.centreX() - centred.centreX(), c.x * kWidth / 2, 1.0);
        EXPECT_NEAR(moved.centreY() - centred.centreY(), c.y * kWidth / 2, 1.0);
        EXPECT_EQ(moved.width(), centred.width());
    }
}

TEST_F(OverlayDrawTest, TextSizeFollowsTheOutputAndTheHeightSetting)
{
    const LitBox base = drawText(*text());
    const auto taller = text();
    taller->_textOverlayHeight = 0.8;
    const LitBox doubled = drawText(*taller);
    // The box counts whole pixels, so the ratio need not be exactly 2 when 0.4 becomes 0.8.
    EXPECT_NEAR(double(doubled.height()) / base.height(), 2.0, 0.15);
    EXPECT_NEAR(double(doubled.width()) / base.width(), 2.0, 0.15);
}

TEST_F(OverlayDrawTest, OpacityAndColourBlendPremultipliedText)
{
    drawText(*text(0, 0, 0.5));
    // Half of 255 is 127.5. The maximum is taken because only fully covered pixels reach it; edges
    // are darker.
    EXPECT_NEAR(test::maxChannel(*target, 0), 128, 3);

    // Red text over green: covered pixels turn red, edges mix without a dark fringe.
    const auto red = text();
    red->_colorGreen = red->_colorBlue = 0.0;
    renderer->updatedTextAttributes(red.get());
    clearAndBind(0, 1, 0);
    renderer->renderTextOverlayAtTime(1.0, units.get());
    const std::vector<uint8_t> pixels = target->read();
    bool solidRed = false;
    for (size_t index = 0; index < pixels.size(); index += 4) {
        // With premultiplied blending a pixel of coverage c gets 255c of red and keeps 255(1 - c)
        // of green. A quarter covered gives about 64 + 191 = 255; applying the coverage twice
        // would give 16 + 191 = 207, the dark fringe.
        ASSERT_NEAR(int(pixels[index]) + int(pixels[index + 1]), 255, 2) << index / 4;
        // An untouched green picture also sums to 255, so at least one fully red pixel is required
        // as well.
        solidRed |= pixels[index] == 255;
    }
    EXPECT_TRUE(solidRed);
}

TEST_F(OverlayDrawTest, DisabledOrEmptyTextDrawsNothingAndMovesDoNotRebuild)
{
    const auto off = text();
    off->_textOverlayEnabled = 0;
    EXPECT_EQ(drawText(*off).width(), 0);
    EXPECT_EQ(drawText(*text(), "").width(), 0);

    // The empty string was the last one given, so real text has to be drawn again before its
    // texture is measured.
    drawText(*text(), "HH");
    const Size built = renderer->textRenderer().textureSize();
    const auto moved = text(0.2, 0.1, 0.7);
    // The result tells whether the attributes differ from the last ones: true for the new place
    // and opacity, false when the same values are handed over again.
    EXPECT_TRUE(renderer->updatedTextAttributes(moved.get()));
    EXPECT_FALSE(renderer->updatedTextAttributes(moved.get()));
    EXPECT_EQ(renderer->textRenderer().textureSize().width, built.width);
    // An output channel of 5 is taken as it is; the engine draws anything above 2 on the mix.
    moved->_textOverlayOutputChannel = 5;
    EXPECT_TRUE(renderer->updatedTextAttributes(moved.get()));
    EXPECT_EQ(renderer->textOverlayOutputChannel(), 5u);
}

// A family made by two foundries is listed as "C059 [urw]"; its Bold face must reach the output,
// drawn as the same family's Bold named without the foundry is, not as its roman.
TEST_F(OverlayDrawTest, AFaceOfAFamilyListedWithItsFoundryIsDrawn)
{
    // Counts the families really compared, so that a machine without a suitable font reports a
    // skip instead of a pass that checked nothing.
    int checked = 0;
    for (const QString& family : test::bracketedFontFamilies()) {
        const QStringList styles = QFontDatabase::styles(family);
        // Foundries name the upright face differently, so the first of the three usual names is
        // taken.
        const auto regular = std::find_if(styles.begin(), styles.end(), [](const QString& style) {
            return style == "Roman" || style == "Regular" || style == "Book";
        });
        if (!styles.contains("Bold") || regular == styles.end()) continue;
        SCOPED_TRACE(family.toStdString());
        const double bold = inkWithFont(family.toStdString() + " Bold");
        const double roman = inkWithFont((family + " " + *regular).toStdString());
        const double plainBold = inkWithFont(test::withoutFoundry(family).toStdString() + " Bold");
        // Bold has to lay down at least a tenth more ink than the roman. That catches a silent
        // fall back to the roman, which would draw something and so pass a test for mere presence.
        EXPECT_GT(bold, roman * 1.1);
        EXPECT_NEAR(bold, plainBold, plainBold * 0.05);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no font family here is listed with its foundry and has a Bold face";
}

// ---- Effect units over a plain picture ----

class EffectUnitTest : public OverlayDrawTest {
protected:
    void SetUp() override
    {
        OverlayDrawTest::SetUp();
        // All white and opaque, so the drawn picture is lit over its whole area and the box gives
        // its exact outline.
        texture = test::makeRectTexture(64, 32, test::solid(64, 32, {255, 255, 255, 255}));
    }
    void TearDown() override
    {
        glDeleteTextures(1, &texture);
        OverlayDrawTest::TearDown();
    }

    // A centred picture at its own size unless the caller changes the record. The value is the
    // effect's setting, written v in the comments below, and the slot decides which remembered
    // start time the effect uses.
    OverlayEffectRenderAttributes record(double time, float value, uint32_t slot = 1)
    {
        OverlayEffectRenderAttributes a;
        a.time = time;
        a.values[0] = value;
        a.outputRect = {0, 0, kWidth, kHeight};
        // In texels, not 0 to 1, because rectangle textures are addressed by unnormalised
        // coordinates.
        a.textureRect = {0, 0, 64, 32};
        a.textureInfo = {GL_TEXTURE_RECTANGLE, texture};
        a.overlayType = 1;
        a.opacity = 1.0f;
        a.scale = 1.0f;
        a.slot = slot;
        return a;
    }

    LitBox draw(int32_t tag, const OverlayEffectRenderAttributes& a)
    {
        clearAndBind();
        units->renderEffect(tag, &a);
        return test::litBox(*target);
    }

    GLuint texture = 0;
};

TEST_F(EffectUnitTest, NoneAndUnknownTagsDrawThePlacedPicture)
{
    // 7 and -1 lie just outside the known tags and must draw exactly as 0 does. The 64 x 32
    // picture doubles to 128 x 64, and the offsets are 0.5 x 160 = 80 and -0.25 x 160 = -40
    // pixels.
    for (int32_t tag : {0, 7, -1}) {
        SCOPED_TRACE(tag);
        OverlayEffectRenderAttributes a = record(1.0, 0.5f);
        a.scale = 2.0f;
        a.x = 0.5f;
        a.y = -0.25f;
        const LitBox box = draw(tag, a);
        EXPECT_EQ(box.width(), 128);
        EXPECT_EQ(box.height(), 64);
        EXPECT_DOUBLE_EQ(box.centreX(), 160 + 80);
        EXPECT_DOUBLE_EQ(box.centreY(), 120 - 40);
    }
}

TEST_F(EffectUnitTest, ScrollCrossesRightToLeftAndStandsStillWhenSlow)
{
    OverlayEffectRenderAttributes still = record(3.0, 0.06f);
    still.x = 0.5f;  // scroll ignores x
    EXPECT_DOUBLE_EQ(draw(OverlayEffectUnitsController::kScroll, still).centreX(), 160);

    // v = 1: speed 1.5 half widths a second, a 64-pixel picture on 320 takes 2 / 1.5 s.
    const double period = 2.0 / 1.5;
    // This draw has to come first, as the crossing is counted from it: measured from the render
    // clock's zero, 10.0 would be 7.5 crossings in and the picture would be in the middle.
    EXPECT_EQ(draw(OverlayEffectUnitsController::kScroll, record(10.0, 1.0f)).width(), 0);  // just off the right
    EXPECT_NEAR(draw(OverlayEffectUnitsController::kScroll, record(10.0 + period / 2, 1.0f)).centreX(), 160, 1);
    // Left of the middle after three quarters of the crossing, which fixes the direction.
    const LitBox late = draw(OverlayEffectUnitsController::kScroll, record(10.0 + period * 0.75, 1.0f));
    EXPECT_LT(late.centreX(), 160);
}

TEST_F(EffectUnitTest, BlinkShowsTheFirstHalfOfEachPeriod)
{
    // v = 1: a period of 0.1 s from the render clock's zero.
    EXPECT_GT(draw(OverlayEffectUnitsController::kBlink, record(5.02, 1.0f)).width(), 0);
    // 5.08 is 0.08 into its period, past the lit first 0.05; 5.02 and 5.12 are both 0.02 in and
    // lit.
    EXPECT_EQ(draw(OverlayEffectUnitsController::kBlink, record(5.08, 1.0f)).width(), 0);
    EXPECT_GT(draw(OverlayEffectUnitsController::kBlink, record(5.12, 1.0f)).width(), 0);
}

TEST_F(EffectUnitTest, PulseStartsTransparentAndPeaksHalfAPeriodLater)
{
    // v = 1: period 0.5 s.
    draw(OverlayEffectUnitsController::kPulse, record(2.0, 1.0f));
    // Brightness is read instead of the box, because the question is how strongly the picture is
    // drawn, not where.
    EXPECT_EQ(test::maxChannel(*target, 0), 0);
    draw(OverlayEffectUnitsController::kPulse, record(2.25, 1.0f));
    EXPECT_EQ(test::maxChannel(*target, 0), 255);
}

TEST_F(EffectUnitTest, TurningEffectsStartFlatAndTurn)
{
    // Each tag differs from the one before it in the same slot, so each starts afresh at its first
    // draw although the time does not advance.
    for (int32_t tag : {OverlayEffectUnitsController::kRotate, OverlayEffectUnitsController::kBox,
                        OverlayEffectUnitsController::kBoxReverse}) {
        SCOPED_TRACE(tag);
        const LitBox start = draw(tag, record(1.0, 1.0f));
        EXPECT_NEAR(start.width(), 64, 1);
        EXPECT_NEAR(start.centreX(), 160, 1);
        EXPECT_NEAR(start.height(), 32, 1);
    }
    // Rotate at v = 1 turns once a second: a quarter turn shows the picture edge on, half a
    // turn the second pass shows it again, not mirrored.
    draw(OverlayEffectUnitsController::kRotate, record(2.0, 1.0f));
    EXPECT_LE(draw(OverlayEffectUnitsController::kRotate, record(2.25, 1.0f)).width(), 2);
    EXPECT_NEAR(draw(OverlayEffectUnitsController::kRotate, record(2.5, 1.0f)).width(), 64, 1);
}

TEST_F(EffectUnitTest, SwitchingAnOverlaysEffectRestartsOnlyThatSlot)
{
    using C = OverlayEffectUnitsController;
    draw(C::kRotate, record(1.0, 1.0f, 0));
    draw(C::kRotate, record(1.0, 1.0f, 1));
    draw(C::kBox, record(1.1, 1.0f, 0));                                 // the text overlay leaves Rotate ...
    // Had the slot kept its start at 1.0, the text would be 0.2 of a turn, or 72 degrees, round by
    // now instead of flat.
    EXPECT_NEAR(draw(C::kRotate, record(1.2, 1.0f, 0)).width(), 64, 1);  // ... and comes back flat
    // 0.25 s after this slot's own start at 1.0, untouched by the switches in slot 0.
    EXPECT_LE(draw(C::kRotate, record(1.25, 1.0f, 1)).width(), 2);       // the image kept its quarter turn
    EXPECT_LE(draw(C::kRotate, record(1.45, 1.0f, 0)).width(), 2);       // the text turns from 1.2
}

TEST_F(EffectUnitTest, EveryEffectPutsTheGLStateBack)
{
    struct Start {
        GLenum depthFunc;
        bool culling;
        GLenum cullFace;
    };
    // The two starting states differ in all three settings, so an effect that puts back fixed
    // values instead of the ones it found fails in at least one of them.
    for (const Start start : {Start{GL_LEQUAL, false, GL_BACK}, Start{GL_GREATER, true, GL_FRONT_AND_BACK}}) {
        for (int32_t tag = 0; tag <= 6; ++tag) {
            SCOPED_TRACE(testing::Message() << "tag " << tag << " culling " << start.culling);
            clearAndBind();
            glDepthFunc(start.depthFunc);
            start.culling ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            glCullFace(start.cullFace);
            glMatrixMode(GL_MODELVIEW);
            // Without this, the translation below would add up from one pass to the next.
            glLoadIdentity();
            // A matrix other than the identity shows up an effect that resets the matrix instead
            // of restoring it.
            glTranslatef(1.0f, 2.0f, 0.0f);
            GLfloat modelView[16], projection[16], modelViewAfter[16], projectionAfter[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
            glGetFloatv(GL_PROJECTION_MATRIX, projection);
            // Several times, so that an effect is also drawn after its first, flat or transparent,
            // moment.
            for (double time : {1.0, 1.3, 2.2}) {
                const OverlayEffectRenderAttributes a = record(time, 0.7f);
                units->renderEffect(tag, &a);
            }
            GLint value = 0;
            glGetIntegerv(GL_DEPTH_FUNC, &value);
            EXPECT_EQ(GLenum(value), start.depthFunc);
            EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), start.culling);
            glGetIntegerv(GL_CULL_FACE_MODE, &value);
            EXPECT_EQ(GLenum(value), start.cullFace);
            // Blending, depth writes and the texture binding are held to one fixed value,
            // whichever starting state is used.
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            GLboolean depthMask = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
            EXPECT_TRUE(depthMask);
            glGetIntegerv(GL_MATRIX_MODE, &value);
            EXPECT_EQ(GLenum(value), GLenum(GL_MODELVIEW));
            glGetFloatv(GL_MODELVIEW_MATRIX, modelViewAfter);
            glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
            // Compared exactly: undoing a turn by turning back could leave rounding errors in the
            // matrix.
            EXPECT_TRUE(std::equal(modelView, modelView + 16, modelViewAfter));
            EXPECT_TRUE(std::equal(projection, projection + 16, projectionAfter));
            glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &value);
            EXPECT_EQ(value, 0);
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
            // Back to GL's own defaults, so that neither the next pass nor a later test inherits
            // this starting state.
            glDisable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glDepthFunc(GL_LESS);
        }
    }
}

TEST(OverlayEffectUtilsTest, TitlesAndTags)
{
    const OverlayEffectUtils& utils = OverlayEffectUtils::shared();
    EXPECT_EQ(utils.getTagForTitle("Box Reverse"), 6u);
    // Titles match by exact letters, and one that does not match gives 0, the same tag as no
    // effect.
    EXPECT_EQ(utils.getTagForTitle("box reverse"), 0u);
    EXPECT_EQ(utils.getTitleForTag(5), "Pulse");
    EXPECT_FALSE(utils.getTitleForTag(7));
    EXPECT_EQ(utils.getMaxTag(), 6u);
    OverlayEffectUnitsController controller;
    // Runs one past each end of the known tags 0 to 6.
    for (int32_t tag = -1; tag <= 7; ++tag)
        EXPECT_FALSE(controller.requiresDepthBuffer(tag));
}

}  // namespace
}  // namespace prasket
