/*
 * Draws small ISF shaders with real GL calls and reads single pixels back to compare them with
 * colours worked out on the CPU. Each test takes a shader text through the fixture's build, which
 * parses it and creates a renderer; it then sets inputs by name, renders into a texture at a given
 * time and samples the result. The renderer carries state from frame to frame, such as input
 * values, persistent buffers and the frame index, so the order of calls within a test matters.
 * Other tests cover refusals at creation, a frame that fails and recovers, and the GL state left
 * to the caller.
 */
#include "composition/IsfRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/GLTestUtils.h"

namespace prasket {
namespace {

using test::colourNear;
using test::RectFramebuffer;
using test::RGBA;

// Width and height differ so that swapping them gives wrong pixels. The expected numbers below
// rest on these values: "$WIDTH/4" must come out as 8, for example.
constexpr int kWidth = 32, kHeight = 16;

// Holds the framebuffer whose texture the tests render into, and the step from shader text to
// renderer that they share.
class IsfRendererTest : public test::GLTest {
protected:
    // The base goes first, as the framebuffer can only be made once GL is ready.
    void SetUp() override
    {
        GLTest::SetUp();
        target = std::make_unique<RectFramebuffer>(kWidth, kHeight);
    }
    void TearDown() override
    {
        // Released by hand because the fixture's own members are destroyed only after TearDown,
        // when the base has already finished its cleanup.
        target.reset();
        GLTest::TearDown();
    }
    // Returns null when either step fails. A text that does not parse also fails the test, so a
    // case that expects a refusal here must get past parseIsf and be refused by
    // IsfRenderer::create. In that parse case the caller's error is left untouched.
    std::unique_ptr<IsfRenderer> build(const std::string& text, IsfError* error = nullptr)
    {
        IsfReadResult read = parseIsf(text);
        // An ASSERT cannot be used in a function that returns a value, hence the EXPECT followed
        // by an explicit return.
        EXPECT_TRUE(read.document) << read.error.text();
        if (!read.document) return nullptr;
        IsfError failure;
        // The document is moved into the renderer, so read.document must not be used after this
        // call.
        auto renderer = IsfRenderer::create(std::move(*read.document), Size{kWidth, kHeight}, &failure);
        // Copied on success as well, so a caller that reuses one error variable gets the outcome
        // of the latest creation.
        if (error) *error = failure;
        return renderer;
    }
    std::unique_ptr<RectFramebuffer> target;
};

// Red and green run with the pixel's place, blue with the fractional time.
const char* const kGradient = R"(/*{"ISFVSN": "2"}*/
void main() {
    gl_FragColor = vec4(gl_FragCoord.xy / RENDERSIZE, fract(TIME), 1.0);
}
)";

TEST_F(IsfRendererTest, AGeneratorDrawsFromRenderSizeAndTime)
{
    auto renderer = build(kGradient);
    ASSERT_TRUE(renderer);
    for (const double time : {0.0, 0.25, 1.5, 2.75}) {
        ASSERT_TRUE(renderer->renderToTexture(target->texture(), time)) << renderer->lastError();
        // Only the fraction of the time shows in blue: 2.75 gives 0.75 * 255 = 191.25, so 191.
        const auto blue = uint8_t(std::lround((time - std::floor(time)) * 255.0));
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{15, 7}, std::pair{31, 15}}) {
            // gl_FragCoord lies at pixel centres, hence the added half. Pixel 0 across is 0.5 / 32
            // * 255, about 4 and not 0.
            const RGBA expected{uint8_t(std::lround((x + 0.5) / kWidth * 255)),
                                uint8_t(std::lround((y + 0.5) / kHeight * 255)), blue, 255};
            EXPECT_TRUE(colourNear(target->pixel(x, y), expected, 2)) << "t " << time << " at " << x << "," << y;
        }
    }
    // Four times were rendered, and the index counts finished frames, not seconds.
    EXPECT_EQ(renderer->frameIndex(), 4u);
}

// The ramp gives each sampled place its own colour, so a flipped or shifted picture would fail
// even if the inversion were right.
TEST_F(IsfRendererTest, AFilterInvertsItsInputImage)
{
    auto renderer = build(R"(/*{"ISFVSN": "2", "INPUTS": [{"NAME": "inputImage", "TYPE": "image"}]}*/
void main() {
    vec4 c = IMG_THIS_PIXEL(inputImage);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
)");
    ASSERT_TRUE(renderer);
    const auto ramp = test::coordinateRamp(kWidth, kHeight);
    const GLuint picture = test::makeRectTexture(kWidth, kHeight, ramp);
    ASSERT_TRUE(renderer->setInputImage("inputImage", IsfImage{picture, Size{kWidth, kHeight}, false}));
    // The picture is set once and drawn twice, which shows that an input image stays set after a
    // frame.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(renderer->renderToTexture(target->texture(), frame));
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 9}, std::pair{31, 15}}) {
            // Four bytes per pixel in rows of 32: pixel (5, 9) starts at (9 * 32 + 5) * 4 = 1172.
            const uint8_t* source = &ramp[size_t(y * kWidth + x) * 4];
            const RGBA expected{uint8_t(255 - source[0]), uint8_t(255 - source[1]), uint8_t(255 - source[2]), 255};
            EXPECT_TRUE(colourNear(target->pixel(x, y), expected)) << x << "," << y;
        }
    }
    // The test created this texture, so the test deletes it, after the last frame that reads it.
    glDeleteTextures(1, &picture);
}

TEST_F(IsfRendererTest, ATransitionMixesByProgress)
{
    auto renderer = build(R"(/*{"ISFVSN": "2", "INPUTS": [
    {"NAME": "startImage", "TYPE": "image"}, {"NAME": "endImage", "TYPE": "image"},
    {"NAME": "progress", "TYPE": "float", "DEFAULT": 0.0}]}*/
void main() {
    gl_FragColor = mix(IMG_NORM_PIXEL(startImage, isf_FragNormCoord), IMG_THIS_PIXEL(endImage), progress);
}
)");
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->document().kind, IsfKind::Transition);
    // Both pictures are a single colour, so where they are sampled does not matter and only the
    // mix is measured.
    const GLuint start = test::makeRectTexture(kWidth, kHeight, test::solid(kWidth, kHeight, {200, 0, 0, 255}));
    const GLuint end = test::makeRectTexture(kWidth, kHeight, test::solid(kWidth, kHeight, {0, 100, 40, 255}));
    renderer->setInputImage("startImage", {start, Size{kWidth, kHeight}, false});
    renderer->setInputImage("endImage", {end, Size{kWidth, kHeight}, false});
    for (const double progress : {0.0, 0.25, 1.0}) {
        renderer->setInputValue("progress", {progress});
        ASSERT_TRUE(renderer->renderToTexture(target->texture(), 0));
        // At progress 0.25 the result is 200 * 0.75, 100 * 0.25 and 40 * 0.25, that is (150, 25,
        // 10).
        const RGBA expected{uint8_t(std::lround(200 * (1 - progress))), uint8_t(std::lround(100 * progress)),
                            uint8_t(std::lround(40 * progress)), 255};
        EXPECT_TRUE(colourNear(target->pixel(7, 3), expected)) << progress;
    }
    // The temporary array lives until the end of the full statement, so the pointer is valid
    // during the call.
    glDeleteTextures(2, std::array{start, end}.data());
}

TEST_F(IsfRendererTest, APersistentBufferAccumulatesOverFrames)
{
    // The first pass adds 16 to its own last contents; the second shows it.
    auto renderer = build(R"(/*{"ISFVSN": "2", "PASSES": [{"TARGET": "sum", "PERSISTENT": true}, {}]}*/
void main() {
    if (PASSINDEX == 0)
        gl_FragColor = IMG_THIS_PIXEL(sum) + vec4(16.0 / 255.0, 0.0, 0.0, 1.0);
    else
        gl_FragColor = IMG_NORM_PIXEL(sum, isf_FragNormCoord);
}
)");
    ASSERT_TRUE(renderer);
    // The buffer must start at zero, or frame 1 would not show 16. Five frames reach 80, well
    // below 255, so clamping cannot hide a step that was added twice.
    for (int frame = 1; frame <= 5; ++frame) {
        ASSERT_TRUE(renderer->renderToTexture(target->texture(), frame / 60.0));
        EXPECT_TRUE(colourNear(target->pixel(3, 3), RGBA{uint8_t(16 * frame), 0, 0, 255})) << "frame " << frame;
    }
}

// The scratch target is 8 by 2 pixels and reads itself just as the persistent one does. If its
// contents survived, red would go 64, 128, 191 over the three frames instead of staying at 64.
TEST_F(IsfRendererTest, APassWithoutPersistenceStartsEmptyEachFrame)
{
    auto renderer =
        build(R"(/*{"ISFVSN": "2", "PASSES": [{"TARGET": "scratch", "WIDTH": "$WIDTH/4", "HEIGHT": 2}, {}]}*/
void main() {
    if (PASSINDEX == 0)
        gl_FragColor = IMG_THIS_PIXEL(scratch) + vec4(0.25, RENDERSIZE.x / 255.0, 0.0, 1.0);
    else
        gl_FragColor = IMG_NORM_PIXEL(scratch, vec2(0.5));
}
)");
    ASSERT_TRUE(renderer);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(renderer->renderToTexture(target->texture(), 0));
        // The first pass ran at a quarter of the width: RENDERSIZE.x was 8.
        EXPECT_TRUE(colourNear(target->pixel(1, 1), RGBA{64, 8, 0, 255}));
    }
}

TEST_F(IsfRendererTest, AFloatTargetKeepsSmallSteps)
{
    // 0.001 per frame is lost in 8 bits but adds up in a float target.
    auto renderer = build(R"(/*{"ISFVSN": "2", "PASSES": [{"TARGET": "acc", "PERSISTENT": true, "FLOAT": true}, {}]}*/
void main() {
    if (PASSINDEX == 0)
        gl_FragColor = IMG_THIS_PIXEL(acc) + vec4(0.001);
    else
        gl_FragColor = vec4(IMG_THIS_PIXEL(acc).r * 100.0, 0.0, 0.0, 1.0);
}
)");
    ASSERT_TRUE(renderer);
    for (int frame = 0; frame < 8; ++frame)
        ASSERT_TRUE(renderer->renderToTexture(target->texture(), 0));
    // Eight frames give 0.008, which the second pass multiplies by 100 to make it visible: 0.8 *
    // 255 = 204. In 8 bits each step would be 0.255 of a level and round away to nothing.
    EXPECT_TRUE(colourNear(target->pixel(0, 0), RGBA{204, 0, 0, 255}, 3));
}

TEST_F(IsfRendererTest, NumberInputsReachTheShader)
{
    auto renderer = build(R"(/*{"ISFVSN": "2", "INPUTS": [
    {"NAME": "on", "TYPE": "bool", "DEFAULT": true}, {"NAME": "count", "TYPE": "long", "DEFAULT": 3},
    {"NAME": "where", "TYPE": "point2D", "DEFAULT": [0.25, 0.5]},
    {"NAME": "tint", "TYPE": "color", "DEFAULT": [0.0, 0.0, 1.0, 1.0]}]}*/
void main() {
    gl_FragColor = vec4(on ? where.x : 0.0, float(count) / 10.0, tint.b * where.y, 1.0);
}
)");
    ASSERT_TRUE(renderer);
    ASSERT_TRUE(renderer->renderToTexture(target->texture(), 0));
    // The defaults must arrive without any setter call: 0.25 gives 64, 3 / 10 gives 76.5 and so
    // 77, and 1.0 * 0.5 gives 127.5 and so 128.
    EXPECT_TRUE(colourNear(target->pixel(0, 0), RGBA{64, 77, 128, 255}));
    // "where" is not set again and must keep its default, so blue becomes 0.5 * 0.5 = 0.25, or 64.
    // Red falls to 0 through the bool although where.x is still 0.25.
    renderer->setInputValue("on", {0});
    renderer->setInputValue("count", {10});
    renderer->setInputValue("tint", {0, 0, 0.5, 1});
    ASSERT_TRUE(renderer->renderToTexture(target->texture(), 0));
    EXPECT_TRUE(colourNear(target->pixel(0, 0), RGBA{0, 255, 64, 255}));
    // An unknown name is reported by the return value.
    EXPECT_FALSE(renderer->setInputValue("missing", {1}));
}

TEST_F(IsfRendererTest, ShaderErrorsNameTheLineOfTheFile)
{
    IsfError error;
    auto renderer = build(
        "/*{\n\"ISFVSN\": \"2\"\n}*/\nvoid main() {\n    vec4 c = vec4(1.0);\n"
        "    gl_FragColor = c + undeclared;\n}\n",
        &error);
    EXPECT_FALSE(renderer);
    EXPECT_EQ(error.line, 6) << error.text();
    EXPECT_NE(error.message.find("undeclared"), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("line 6"), std::string::npos) << error.message;

    // A picture call spread over lines keeps the lines after it where they were.
    renderer = build(
        "/*{\"ISFVSN\": \"2\", \"INPUTS\": [{\"NAME\": \"inputImage\", \"TYPE\": \"image\"}]}*/\n"
        "void main() {\n    vec4 c = IMG_NORM_PIXEL(inputImage,\n        isf_FragNormCoord);\n"
        "    gl_FragColor = c * missing;\n}\n",
        &error);
    EXPECT_FALSE(renderer);
    EXPECT_EQ(error.line, 5) << error.text();
}

// The widths cover a size far too large (32 * 100000 = 3200000), a division by zero, zero, a
// negative number and an unfinished expression. All of them pass parseIsf, which keeps sizes as
// text, and are refused when the renderer is created.
TEST_F(IsfRendererTest, AbsurdPassSizesAreRefused)
{
    for (const char* width : {"$WIDTH * 100000", "1 / 0", "0", "-5", "$WIDTH +"}) {
        IsfError error;
        auto renderer = build(std::string(R"(/*{"ISFVSN": "2", "PASSES": [{"TARGET": "big", "WIDTH": ")") + width +
                                  R"("}, {}]}*/ void main() { gl_FragColor = vec4(1.0); })",
                              &error);
        EXPECT_FALSE(renderer) << width;
        // Passes are counted from 1 in messages, so this is the first one.
        EXPECT_NE(error.message.find("pass 1"), std::string::npos) << error.message;
    }
    // An input that later asks for an absurd size fails that frame, and the next good one draws.
    auto renderer = build(R"(/*{"ISFVSN": "2", "INPUTS": [{"NAME": "scale", "TYPE": "float", "DEFAULT": 1}],
        "PASSES": [{"TARGET": "big", "WIDTH": "$WIDTH * $scale"}, {}]}*/ void main() { gl_FragColor = vec4(1.0); })");
    ASSERT_TRUE(renderer);
    // The width becomes 32 * 1e9. Sizes that depend on inputs are worked out again for a frame, so
    // creation succeeds with the default of 1 and the failure appears in renderToTexture.
    renderer->setInputValue("scale", {1e9});
    EXPECT_FALSE(renderer->renderToTexture(target->texture(), 0));
    EXPECT_NE(renderer->lastError().find("out of range"), std::string::npos);
    renderer->setInputValue("scale", {1});
    EXPECT_TRUE(renderer->renderToTexture(target->texture(), 0));
}

// Declares as many pictures as the fragment stage has texture units, and that is already too many.
// The shader samples just p0, so the refusal goes by what is declared, not by what is used.
TEST_F(IsfRendererTest, MorePicturesThanTheGLSamplesAreRefused)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    std::string inputs;
    for (GLint i = 0; i < units; ++i)
        inputs += std::string(i ? "," : "") + R"({"NAME": "p)" + std::to_string(i) + R"(", "TYPE": "image"})";
    IsfError error;
    EXPECT_FALSE(build(R"(/*{"ISFVSN": "2", "INPUTS": [)" + inputs + R"(]}*/
void main() { gl_FragColor = IMG_THIS_PIXEL(p0); })",
                       &error));
    EXPECT_NE(error.message.find("pictures"), std::string::npos) << error.message;
}

TEST_F(IsfRendererTest, TheCallersStateIsRestored)
{
    auto renderer = build(kGradient);
    ASSERT_TRUE(renderer);
    // The drawing goes to a second texture, so the renderer has to leave the framebuffer bound
    // below and come back.
    RectFramebuffer other(kWidth, kHeight);
    target->bind();
    glEnable(GL_BLEND);
    // Unusual values, so that a viewport left at the render size of 32 by 16 cannot pass for the
    // old one.
    glViewport(1, 2, 3, 4);
    ASSERT_TRUE(renderer->renderToTexture(other.texture(), 0));
    // The program starts at -1 because 0 is the expected answer, and a query that wrote nothing
    // would otherwise pass.
    GLint framebuffer = 0, viewport[4] = {}, program = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(viewport[2], 3);
    EXPECT_EQ(program, 0);
    EXPECT_NE(framebuffer, 0);
    // Puts back what this test switched on, so that blending and the binding do not reach the
    // teardown or a later test.
    glDisable(GL_BLEND);
    RectFramebuffer::unbind();
}

}  // namespace
}  // namespace prasket
