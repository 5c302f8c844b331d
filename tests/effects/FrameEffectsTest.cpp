// The built-in effects that remember something per slot (Strobe, RGB Delay, Zoom Feedback) over
// sequences of frames, with slots kept apart; the image filters against the property that
// defines each; the value texts; and every built-in unit through the effect stage leaves the GL
// state as the stages promise.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "EffectsFixture.h"
#include "effects/BuiltInEffects.h"
#include "effects/FrameEffectUnits.h"
#include "effects/FrameQueue.h"
#include "effects/ImageFilterUnits.h"
#include "render/OpenGLPipes.h"
#include "render/UnitStagesFixture.h"

namespace prasket::test {
namespace {

// The sides differ, so a swap of x and y shows. Both divide by 4, which gives whole tiles of 8 x 6
// pixels in the tile check, and 24 rows keep the stripes' y * 10 at 230 or less, inside a byte.
constexpr int kW = 32, kH = 24;

class FrameEffectsTest : public EffectGLTest {
protected:
    // The picture ignores its coordinates, so any pixel read back tells which colour, and hence
    // which frame, a channel came from. Sampling positions and edges play no part.
    TextureInfo solidInput(RGBA colour)
    {
        return upload(Picture(kW, kH, [colour](int, int) { return colour; }));
    }

    // Fills the target with a colour no effect draws, so that a frame that draws nothing shows.
    static void prefill(RectFramebuffer& target, RGBA colour)
    {
        target.bind();
        // GL takes components from 0 to 1, so each byte is divided by 255; an 8-bit target stores
        // the same byte again.
        glClearColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        RectFramebuffer::unbind();
    }
};

TEST_F(FrameEffectsTest, StrobeTogglesPerSlotByItsPeriodAndFlashesItsColour)
{
    StrobeFilter strobe({kW, kH});
    const TextureInfo input = solidInput({200, 100, 50, 255});
    // Both slots begin before any step runs, so slot 5 has been in use for as long as slot 3 when
    // its first frame comes at 1.06.
    strobe.beginUsingEffect(3);
    strobe.beginUsingEffect(5);
    // The steps are one story in order: each relies on the phase and timer that the earlier ones
    // left in the same unit. With value 1 at 0 the unit holds after 0.03 and toggles after 0.06,
    // so the times lie on either side of its period. After the jump back to 0.50, 0.56 toggles
    // because the timer counts from 0.50 and not from 1.06.
    struct Step {
        const char* what;
        uint32_t slot;
        float v2;
        float time;
        bool visible;
        RGBA expected;
    } steps[] = {
        {"the first frame after choosing shows the picture", 3, 0.0f, 1.00f, true, {200, 100, 50, 255}},
        {"within the period nothing changes", 3, 0.0f, 1.03f, true, {200, 100, 50, 255}},
        {"after the period it flashes black", 3, 0.0f, 1.06f, false, {0, 0, 0, 255}},
        {"the other slot keeps its own phase", 5, 1.0f, 1.06f, true, {200, 100, 50, 255}},
        {"time going back resets the timer without toggling", 3, 1.0f, 0.50f, false, {255, 255, 255, 255}},
        {"one period after the reset it toggles", 3, 0.5f, 0.56f, true, {200, 100, 50, 255}},
        {"and back, in the cyan of hue 0.5", 3, 0.5f, 0.62f, false, {0, 255, 255, 255}},
    };
    for (const Step& step : steps) {
        RectFramebuffer target(kW, kH);
        // The target is new and prefilled at each step, so an expected colour can come only from
        // this step's draw. The opaque flash has to be drawn as well: a unit that merely left out
        // the picture would leave {1, 2, 3}.
        prefill(target, {1, 2, 3, 255});
        // The three numbers are value 1, value 2 and the render time. Value 2 picks the flash
        // colour: 0 is black, 1 is white and 0.5 is a hue, here cyan.
        draw(strobe, target, input, {0.0f, step.v2, step.time}, step.slot);
        EXPECT_EQ(strobe.textureVisible(step.slot), step.visible) << step.what;
        EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), step.expected, 1)) << step.what;
    }
}

TEST_F(FrameEffectsTest, RGBDelayTakesEachChannelFromItsMomentAndKeepsSlotsApart)
{
    // There is one queue per effect slot, found by the slot number. The unit gets the address of
    // the vector, so the vector is declared first and therefore outlives the unit.
    std::vector<std::shared_ptr<FrameQueue>> queues;
    for (uint32_t slot = 0; slot < kNumEffectSlots; ++slot)
        queues.push_back(std::make_shared<FrameQueue>(PluginSize{kW, kH}));
    RGBDelayFilterUnit delay({kW, kH}, &queues);
    // Beginning a slot on the unit also puts that slot's queue to use; a queue not in use would
    // drop the frames, as the queue's own test shows.
    delay.beginUsingEffect(2);
    delay.beginUsingEffect(4);

    // Slot 2 gets three frames a tenth of a second apart; slot 4 gets other pictures at the same times.
    const RGBA frames[3] = {{40, 50, 60, 255}, {80, 90, 100, 255}, {120, 130, 140, 255}};
    // Slot 4 has equal channels within each frame and values that slot 2 never has, so a frame
    // from the wrong queue is seen at once.
    const RGBA others[3] = {{10, 10, 10, 255}, {20, 20, 20, 255}, {30, 30, 30, 255}};
    RectFramebuffer target(kW, kH);
    // Value 1 at 0.4 spreads the channels over 0.2 seconds, a tenth of a second per step. Here the
    // two delayed moments, 0.9 and 0.8, lie before the only frame.
    draw(delay, target, solidInput(frames[0]), {0.4f, 0.0f, 1.0f}, 2);
    EXPECT_TRUE(colourNear(target.pixel(5, 5), frames[0], 1)) << "with one frame queued every tap is that frame";
    draw(delay, target, solidInput(others[0]), {0.4f, 0.0f, 1.0f}, 4);
    draw(delay, target, solidInput(frames[1]), {0.4f, 0.0f, 1.1f}, 2);
    draw(delay, target, solidInput(others[1]), {0.4f, 0.0f, 1.1f}, 4);
    // Each draw queues its own input: two draws for slot 2 give two frames, and the draws for slot
    // 4 in between add nothing here.
    EXPECT_EQ(queues[2]->numTexturesBuffered(), 2u);

    // Red from now (1.2), green from 1.1 and blue from 1.0, each answered by the oldest queued
    // frame still newer than the moment: 1.2 for green, 1.1 for blue.
    draw(delay, target, solidInput(frames[2]), {0.4f, 0.0f, 1.2f}, 2);
    EXPECT_TRUE(colourNear(target.pixel(5, 5), {120, 130, 100, 255}, 1));
    draw(delay, target, solidInput(others[2]), {0.4f, 0.0f, 1.2f}, 4);
    // Red and green come from slot 4's frame at 1.2 (30) and blue from its frame at 1.1 (20), the
    // same choice of moments as in slot 2.
    EXPECT_TRUE(colourNear(target.pixel(5, 5), {30, 30, 20, 255}, 1)) << "slot 4 sees only its own frames";

    // Order BRG (value 2 at 0.5): blue from now, red from 1.1, green from 1.0; no delay shows
    // the live picture.
    draw(delay, target, solidInput(frames[2]), {0.4f, 0.5f, 1.2f}, 2);
    // Red at 1.1 is answered by the frame of 1.2 (120), green at 1.0 by the frame of 1.1 (90), and
    // blue is the live 140.
    EXPECT_TRUE(colourNear(target.pixel(5, 5), {120, 90, 140, 255}, 1));
    draw(delay, target, solidInput(frames[2]), {0.0f, 0.0f, 1.2f}, 2);
    EXPECT_TRUE(colourNear(target.pixel(5, 5), frames[2], 1));

    delay.endUsingEffect(2);
    EXPECT_EQ(queues[2]->numTexturesBuffered(), 0u) << "a slot that stops using the unit frees its frames";
    // Only slot 2 has ended, so the frames of slot 4 must survive; the unit frees by slot and not
    // all queues together.
    EXPECT_GT(queues[4]->numTexturesBuffered(), 0u);
    delay.endUsingEffect(4);
}

TEST_F(FrameEffectsTest, FrameQueueAnswersTheFramesAroundAMoment)
{
    FrameQueue queue({kW, kH});
    const TextureInfo input = solidInput({1, 2, 3, 255});
    const PluginSize size{kW, kH};
    // This frame comes before beginUsingQueue on purpose. It has to be dropped, or it would be
    // counted with the frames queued below.
    queue.queueFrame(input, &size, 1.0);
    EXPECT_EQ(queue.numTexturesBuffered(), 0u) << "a queue not in use keeps nothing";
    queue.beginUsingQueue();
    // The frames run from 1.0 to 4.4 in tenths of a second. They are enough to fill the queue, so
    // the count stops at its length.
    for (int i = 0; i < 35; ++i)
        queue.queueFrame(input, &size, 1.0 + i * 0.1);
    EXPECT_EQ(queue.numTexturesBuffered(), FrameQueue::kLength);
    EXPECT_EQ(queue.indexForTime(5.0), 0u) << "a moment after the newest frame";
    // Index 0 is the newest frame, and a moment gets the oldest frame that is still newer. The
    // latest frames are 4.4, 4.3 and 4.2, so 4.35 gives 0, 4.25 gives 1 and 4.15 gives 2. The
    // moments lie halfway between frames, so rounding in 1.0 + i * 0.1 can't move them to a
    // neighbour.
    EXPECT_EQ(queue.indexForTime(4.35), 0u);
    EXPECT_EQ(queue.indexForTime(4.25), 1u);
    EXPECT_EQ(queue.indexForTime(4.15), 2u);
    // No frame is that old, so the answer stops at the last index and stays valid for a lookup.
    EXPECT_EQ(queue.indexForTime(0.0), FrameQueue::kLength - 1) << "before the oldest frame";
    GLuint first = 0, second = 0;
    // The start value lies outside the range of a mix, so a call that leaves it unset fails below.
    float mix = -1.0f;
    queue.textureIDsForTime(4.15, &first, &second, &mix);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    // 4.15 lies halfway between the frames of 4.2 and 4.1, so both count alike. The tolerance
    // covers the rounding of the times.
    EXPECT_NEAR(mix, 0.5f, 1e-3f);
    queue.endUsingQueue();
    EXPECT_EQ(queue.numTexturesBuffered(), 0u);
}

TEST_F(FrameEffectsTest, ZoomFeedbackAccumulatesPerSlotFromThePictureOfItsFirstFrame)
{
    ZoomFeedbackFilterUnit feedback({kW, kH});
    const RGBA a{200, 0, 0, 255}, b{0, 0, 200, 255}, magenta{255, 0, 255, 255};
    feedback.beginUsingEffect(6);
    RectFramebuffer target(kW, kH);
    // Magenta shares a full red or blue channel with neither picture, so blending the first frame
    // with what the target held would miss the exact match below.
    prefill(target, magenta);
    draw(feedback, target, solidInput(a), {0.0f, 0.5f, 1.0f}, 6);
    EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), a, 0)) << "the first frame shows the picture itself";

    // Feedback 0.5 at zoom 1: each frame is half the new picture and half the accumulation.
    draw(feedback, target, solidInput(b), {0.0f, 0.5f, 1.1f}, 6);
    // Half of b's blue 200 plus half of a's red 200 gives {100, 0, 100}. The next frame halves
    // that and adds 100 blue again: {50, 0, 150}.
    EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), {100, 0, 100, 255}, 2));
    draw(feedback, target, solidInput(b), {0.0f, 0.5f, 1.2f}, 6);
    EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), {50, 0, 150, 255}, 2));

    feedback.beginUsingEffect(7);
    prefill(target, magenta);
    draw(feedback, target, solidInput(b), {0.0f, 0.5f, 1.3f}, 7);
    EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), b, 0)) << "another slot starts afresh";
    // Slot 6 is drawn after slot 7 has begun and drawn. From {50, 0, 150} it goes to {25, 0, 175},
    // which it could not reach if the two slots shared an accumulator.
    draw(feedback, target, solidInput(b), {0.0f, 0.5f, 1.3f}, 6);
    EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), {25, 0, 175, 255}, 2)) << "slot 6 went on";

    // A zoom below 1 shrinks the old accumulation towards the centre: the corner loses it.
    feedback.beginUsingEffect(8);
    // Value 2 at 0 is a scale of 90%. The old picture then covers 28.8 x 21.6 of the 32 x 24
    // pixels and leaves 1.6 columns and 1.2 rows free at each side, so pixel (0, 0) lies outside
    // it while the centre still gets its half.
    draw(feedback, target, solidInput(a), {0.0f, 0.0f, 2.0f}, 8);
    draw(feedback, target, solidInput(b), {0.0f, 0.0f, 2.1f}, 8);
    EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), {100, 0, 100, 255}, 2));
    EXPECT_TRUE(colourNear(target.pixel(0, 0), {0, 0, 100, 128}, 2)) << "half over the cleared accumulator";
}

// Stripes of 4 rows, rings and the gradient show each filter's property.
TEST_F(FrameEffectsTest, ImageFiltersKeepTheirDefiningProperties)
{
    // Each row has one colour over its whole width, so a blur along x has nothing to mix. Blue
    // rises by 10 per row, so mixing even two neighbouring rows would exceed the tolerance of 1.
    const Picture stripes(kW, kH, [](int, int y) {
        return RGBA{uint8_t(y / 4 % 2 ? 220 : 30), 80, uint8_t(y * 10), 255};
    });
    const Picture gradient = Picture::gradient(kW, kH);
    // Stops at the first differing pixel and names it, so one wrong picture gives one message and
    // not hundreds.
    const auto whole = [](RectFramebuffer& target, const Picture& expected, int tolerance) {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (!colourNear(target.pixel(x, y), toRGBA(expected.at(x, y)), tolerance))
                    return ::testing::AssertionFailure() << "differs at (" << x << ", " << y << ")";
        return ::testing::AssertionSuccess();
    };

    RectFramebuffer target(kW, kH);
    CIGammaFilterUnit gamma;
    // The value solves 0.1 + 1.9 * value = 1, the power that leaves a colour as it is.
    draw(gamma, target, upload(gradient), {0.9f / 1.9f, 0.0f, 0.0f});
    EXPECT_TRUE(whole(target, gradient, 1)) << "gamma 1 is identity";
    CIContrastFilterUnit contrast;
    draw(contrast, target, upload(gradient), {0.5f, 0.0f, 0.0f});
    EXPECT_TRUE(whole(target, gradient, 1)) << "contrast 1 is identity";
    CIMotionBlurFilterUnit motionBlur;
    // Value 1 at its maximum gives the strongest test, and value 2 at 0.5 is the angle 0, along
    // the rows.
    draw(motionBlur, target, upload(stripes), {1.0f, 0.5f, 0.0f});
    EXPECT_TRUE(whole(target, stripes, 1)) << "a horizontal blur of horizontal stripes changes nothing";

    // Rings around the centre, which is a flat disc: the zoom blur smears the rings only.
    const Picture rings(kW, kH, [](int x, int y) {
        const double r = std::hypot(x + 0.5 - kW / 2.0, y + 0.5 - kH / 2.0);
        // The division comes before the remainder: radii 3 to 5 give 1 and are light, 6 to 8 give
        // 2 and are dark. With r < 3 added, the light disc reaches to radius 6, which leaves the
        // centre pixel flat surroundings.
        return r < 3 || int(r) / 3 % 2 ? RGBA{250, 250, 250, 255} : RGBA{10, 10, 10, 255};
    });
    CIZoomBlurFilterUnit zoomBlur;
    draw(zoomBlur, target, upload(rings), {1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(colourNear(target.pixel(kW / 2, kH / 2), toRGBA(rings.at(kW / 2, kH / 2)), 2)) << "the centre stays";
    // Pixel (2, 2) is about 16.5 from the centre, in a light ring (16 / 3 is 5, odd), so smearing
    // along the radius mixes in dark rings and moves it well away from 250.
    EXPECT_FALSE(colourNear(target.pixel(2, 2), toRGBA(rings.at(2, 2)), 20)) << "the corner is blurred";

    // Turned a whole turn (value 2 at 0.5) and scaled to a quarter: the tiles repeat every
    // quarter of the picture.
    CITileRotateFilterUnit tile;
    // The value solves 0.05 + 0.95 * value = 0.25, a quarter of the size.
    draw(tile, target, upload(gradient), {0.2f / 0.95f, 0.5f, 0.0f});
    // The bounds keep the compared pixel, 8 to the right or 6 up, inside the target. Steps of 5
    // and 3 don't divide the tile's sides, so the samples fall on different places within the
    // tiles.
    for (int y = 0; y + kH / 4 < kH; y += 5)
        for (int x = 0; x + kW / 4 < kW; x += 3) {
            EXPECT_TRUE(colourNear(target.pixel(x, y), target.pixel(x + kW / 4, y), 2)) << x << ", " << y;
            EXPECT_TRUE(colourNear(target.pixel(x, y), target.pixel(x, y + kH / 4), 2)) << x << ", " << y;
        }

    // Rotate tilted by nothing draws the picture flat and says that it moved the view.
    CIRotateFilterUnit rotate;
    draw(rotate, target, upload(gradient), {0.5f, 0.5f, 0.0f});
    EXPECT_TRUE(rotate.manipulatedView());
    EXPECT_TRUE(whole(target, gradient, 2));
    // Only value 2 changes on the same unit, and the answer changes with it: manipulatedView
    // speaks of the latest draw and has to be asked after it.
    draw(rotate, target, upload(gradient), {0.5f, 0.0f, 0.0f});
    EXPECT_FALSE(rotate.manipulatedView());
    EXPECT_EQ(CICircleSplashFilterUnit::splashRadius(0.0f, 640, 480), 32.0f);
    EXPECT_EQ(CICircleSplashFilterUnit::splashRadius(1.0f, 1920, 1080), 1000.0f);
}

TEST(BuiltInEffectTexts, TitlesAndValueTextsOfEachUnit)
{
    // The rows pin the ends of a range or a point within it. Angle runs from -180 to 180, so 0.25
    // gives 0.25 * 360 - 180 = -90. BPM falls as its value rises, from 600 to 60. Order is a
    // choice by steps: 0.5 is still BRG, 0.6 already BGR.
    struct Row {
        uint32_t tag;
        int32_t code;
        double value;
        // An empty optional means that the unit has no title or text for that parameter, which
        // differs from an empty string.
        std::optional<std::string> title, text;
    } rows[] = {
        {1, kParameterCode1, 0.5, std::nullopt, std::nullopt},
        {2, kParameterCode1, 0.0, "Hue", "-180"},
        {3, kParameterCode1, 0.0, "Div.", "1"},
        {3, kParameterCode1, 1.0, "Div.", "16"},
        {3, kParameterCode2, 0.25, "Angle", "-90"},
        {4, kParameterCode2, 0.5, std::nullopt, std::nullopt},
        {7, kParameterCode1, 0.0, "Brght.", "0%"},
        {7, kParameterCode1, 0.5, "Brght.", "100%"},
        {7, kParameterCode1, 1.0, "Brght.", "200%"},
        {10, kParameterCode1, 0.0, "Lvls.", "2"},
        {10, kParameterCode1, 1.0, "Lvls.", "8"},
        {15, kParameterCode2, 0.75, "Scale", "50%"},
        {19, kParameterCode2, 1.0, "Y", "25%"},
        {8, kParameterCode1, 1.0, "Cntr.", "175"},
        {9, kParameterCode1, 0.5, "Powr.", "1.05"},
        {9, kParameterCode2, 0.5, std::nullopt, std::nullopt},
        {11, kParameterCode1, 1.0, "Scale", "100%"},
        {11, kParameterCode2, 0.0, "Angle", "-180"},
        {14, kParameterCode2, 0.75, "Angle", "90"},
        {21, kParameterCode2, 0.5, "Axis", "Y"},
        {21, kParameterCode2, 1.0, "Axis", "X"},
        {17, kParameterCode1, 1.0, "Amnt.", "200%"},
        {24, kParameterCode1, 0.0, "BPM", "600"},
        {24, kParameterCode1, 1.0, "BPM", "60"},
        {24, kParameterCode2, 0.0, "Color", "Black"},
        {24, kParameterCode2, 1.0, "Color", "White"},
        {24, kParameterCode2, 0.25, "Color", "0.25"},
        {25, kParameterCode1, 0.5, "Time", "0.25"},
        {25, kParameterCode2, 0.5, "Order", "BRG"},
        {25, kParameterCode2, 0.6, "Order", "BGR"},
        {27, kParameterCode2, 1.0, "Strips", "9"},
        {28, kParameterCode1, 0.0, "X", "25%"},
        {23, kParameterCode1, 1.0, "Fdbck.", "98%"},
        {23, kParameterCode2, 0.0, "Scale", "90%"},
    };
    for (const Row& row : rows) {
        const PluginClass* pluginClass = builtInEffectClass(row.tag);
        ASSERT_NE(pluginClass, nullptr);
        // The dictionary is keyed by the parameter code as an unsigned number. The cast comes
        // before the conversion to double, so the key can't turn negative, and a double holds
        // every 32-bit value exactly.
        const PluginObject data = PluginObject::numberDictionary({{double(uint32_t(row.code)), row.value}});
        EXPECT_EQ(pluginClass->humanReadableTitleFor(row.code, data), row.title) << row.tag;
        EXPECT_EQ(pluginClass->humanReadableValueFor(row.code, data), row.text) << row.tag << " at " << row.value;
        EXPECT_EQ(pluginClass->humanReadableValueFor(row.code, PluginObject()), std::nullopt) << "no value, no text";
    }
}

class EffectStageStateTest : public UnitStagesRendererTest {};

// Each unit runs through the effect stage of the running renderer twice (so that the units
// with state see a later frame) and leaves blending off, depth writes on, no program, texture
// unit 0 current with nothing bound and the blend colour white.
TEST_F(EffectStageStateTest, EveryBuiltInUnitLeavesTheGLStateAsTheStagesPromise)
{
    constexpr int kSize = 16;
    auto units = std::make_shared<BuiltInUnits>();
    registerBuiltInEffects(*units);
    UnitSources sources;
    sources.builtInUnits = units;
    makeStagesRenderer(kSize, sources);
    // A whole frame runs first, so the effects below meet a renderer that is already running.
    renderFrame(0.0f);
    auto input = OpenGLFBOKit::initFBOWithSize({kSize, kSize});
    input->beginUpdate(kProjectionOrthographic, 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    input->endUpdate();
    for (uint16_t tag = 1; tag <= 29; ++tag) {
        OpenGLEffectPipe* pipe = NewEffectPipe(kSize, kSize, false, true);
        RenderEffectAttributes effect;
        effect.effectTag = tag;
        effect.mix = 1.0f;
        effect.value1 = 0.7f;
        effect.value2 = 0.6f;
        for (int frame = 0; frame < 2; ++frame) {
            // The frames are at 1.0 and 1.3, so units that go by time see it move forward between
            // the two draws.
            attributes.transitionAttributes()->renderTime = 1.0 + frame * 0.3;
            // The stage's frame encloses the effect, and the state is read only after endFrame of
            // the second frame.
            stages->beginFrame(attributes, &inputs);
            OpenGLFBOKit* result = stages->renderEffect(*renderer, &effect, pipe, input.get(), 2, 0.0);
            stages->endFrame();
            // If the input came back unchanged, the checks below would say nothing about the
            // unit's own drawing.
            EXPECT_NE(result, input.get()) << tag;
        }
        // Each variable starts with a value that its check rejects, so a query that writes nothing
        // fails instead of passing by chance.
        GLboolean blend = GL_TRUE, depthWrites = GL_FALSE;
        GLint program = -1, activeTexture = 0, bound = -1;
        GLfloat blendColour[4] = {};
        glGetBooleanv(GL_BLEND, &blend);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // This query answers for the current texture unit, so it speaks of unit 0 only together
        // with the check of the active texture.
        glGetIntegerv(GL_TEXTURE_BINDING_RECTANGLE, &bound);
        glGetFloatv(GL_BLEND_COLOR, blendColour);
        EXPECT_FALSE(blend) << tag;
        EXPECT_TRUE(depthWrites) << tag;
        EXPECT_EQ(program, 0) << tag;
        EXPECT_EQ(activeTexture, GL_TEXTURE0) << tag;
        EXPECT_EQ(bound, 0) << tag;
        EXPECT_EQ(blendColour[3], 1.0f) << tag;
        // Each tag gets a pipe of its own, released here, so no unit inherits the pipe state of
        // the one before.
        DisposeEffectPipe(pipe);
    }
}

}  // namespace
}  // namespace prasket::test
