// The embedded shader programs and the GLSL unit kits: every program builds on this GL, a few
// programs give the numbers their formulas promise, and the transition drawing picks the right
// path for the mix and the pictures present.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "AlertCapture.h"
#include "render/GLSLDefaultUnit.h"
#include "render/GLSLResources.h"
#include "render/GLSLUnit.h"
#include "render/OpenGLInfo.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

constexpr int kSize = 8;
const PluginSize kPipelineSize{kSize, kSize};
const PluginRect kRect{0, 0, kSize, kSize};

const char* const kEffectPrograms[] = {
    "blur",         "brightnessdown", "brightnesssaturationcontrast",
    "brightnessup", "bump",           "colorinvert",
    "colourtone",   "edges",          "filmProjector",
    "hue",          "kaleidoscope",   "led",
    "pixellate",    "posterize",      "rgbOffset",
    "saturation",   "sepiatone",      "sharpen",
};
const char* const kTransitionPrograms[] = {
    "default",  "difference", "iris",           "lumaKeyBlack", "lumaKeyWhite",      "maximum",         "minimum",
    "multiply", "rgb",        "wipeHorizontal", "wipeVertical", "wipeOutHorizontal", "wipeOutVertical",
};

// An effect over one program whose float uniforms are set from a table on every draw.
class FloatUniformUnit : public GLSLUnit {
public:
    FloatUniformUnit(const std::string& name, std::map<std::string, float> floats)
        : GLSLUnit(name, &kPipelineSize, {{"tex", 0}}), floats(std::move(floats))
    {
    }
    void updateUniformsWithEffectValues(const float*, const PluginRect*) override
    {
        for (const auto& [uniform, value] : floats)
            uniform1f(uniformLocation(uniform.c_str()), value);
    }
    std::map<std::string, float> floats;
};

class ReversedDefaultUnit : public GLSLDefaultUnit {
public:
    using GLSLDefaultUnit::GLSLDefaultUnit;
    bool reverseTextures() override { return true; }
};

class GLSLUnitTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        InitOpenGLInfo();
    }

    // Draws the unit over a solid input and answers the pixel in the middle.
    RGBA drawEffect(GLSLUnit& unit, RGBA input)
    {
        const GLuint texture = makeRectTexture(kSize, kSize, solid(kSize, kSize, input));
        RectFramebuffer target(kSize, kSize);
        target.bind();
        TextureInfo info{GL_TEXTURE_RECTANGLE, texture};
        const float values[3] = {0, 0, 0};
        unit.renderEffectInto(&kRect, values, &info, 0);
        RectFramebuffer::unbind();
        glDeleteTextures(1, &texture);
        return target.pixel(kSize / 2, kSize / 2);
    }

    // Draws the transition between solid pictures (a colour of 0 alpha means no picture) into a
    // cleared target and answers the middle pixel.
    RGBA drawTransition(GLSLTransitionUnit& unit, RGBA first, RGBA second, RenderTransitionAttributes* record,
                        bool withFirst = true, bool withSecond = true)
    {
        const GLuint a = makeRectTexture(kSize, kSize, solid(kSize, kSize, first));
        const GLuint b = makeRectTexture(kSize, kSize, solid(kSize, kSize, second));
        RectFramebuffer target(kSize, kSize);
        target.bind();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        const TextureInfo infoA{GL_TEXTURE_RECTANGLE, withFirst ? a : 0};
        const TextureInfo infoB{GL_TEXTURE_RECTANGLE, withSecond ? b : 0};
        const float value = 0;
        unit.renderTransitionIntoRect(&kRect, &infoA, &infoB, record, &value);
        RectFramebuffer::unbind();
        const GLuint textures[2] = {a, b};
        glDeleteTextures(2, textures);
        return target.pixel(kSize / 2, kSize / 2);
    }
};

TEST(GLSLResourcesTest, EntriesByNameAndExtension)
{
    const GLSLResources& resources = GLSLResources::sharedGLSLResources();
    EXPECT_EQ(resources.getShader("blur copy", ".vs"), nullptr);
    EXPECT_NE(resources.getShader("blur copy", ".fs"), nullptr);
    EXPECT_EQ(resources.getFragmentShader("ColorInvert"), nullptr);
    EXPECT_EQ(resources.getShader("colorinvert", "fs"), nullptr);
    for (const char* name : kEffectPrograms) {
        EXPECT_NE(resources.getVertexShader(name), nullptr) << name;
        EXPECT_NE(resources.getFragmentShader(name), nullptr) << name;
    }
    for (const char* name : kTransitionPrograms) {
        EXPECT_NE(resources.getVertexShader(name), nullptr) << name;
        EXPECT_NE(resources.getFragmentShader(name), nullptr) << name;
    }
}

TEST_F(GLSLUnitTest, EveryEmbeddedProgramCompilesAndLinksWithoutAnAlert)
{
    AlertCapture alerts;
    for (const char* name : kEffectPrograms) {
        GLSLUnit unit(name, &kPipelineSize, {{"tex", 0}});
        EXPECT_NE(unit.programObject(), 0u) << name;
    }
    for (const char* name : kTransitionPrograms) {
        GLSLTransitionUnit unit(name, &kPipelineSize, {{"tex_left", 0}, {"tex_right", 1}});
        EXPECT_NE(unit.programObject(), 0u) << name;
    }
    // The fragment-only program links on its own.
    GLSLUnit blurCopy("blur copy", &kPipelineSize, {{"tex", 0}});
    EXPECT_NE(blurCopy.programObject(), 0u);
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLSLUnitTest, EffectProgramsComputeTheirFormulas)
{
    struct Case {
        const char* program;
        std::map<std::string, float> uniforms;
        RGBA input;
        RGBA expected;
    } cases[] = {
        {"colorinvert", {}, {255, 64, 0, 200}, {0, 191, 255, 200}},
        // 4 levels: 0.5 lands on level 0.5, then (0.5 - 0.25) / 0.75 = 1/3.
        {"posterize", {{"levels", 4}}, {128, 255, 0, 255}, {85, 255, 0, 255}},
        // Saturation 0 gives the weighted grey 0.3 r + 0.59 g + 0.11 b.
        {"saturation", {{"saturation", 0}}, {255, 0, 0, 255}, {77, 77, 77, 255}},
        {"saturation", {{"saturation", 1}}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        // No hue offset: the way through hue, saturation and lightness comes back unchanged.
        {"hue", {{"hueOffset", 0}}, {200, 100, 50, 255}, {200, 100, 50, 255}},
        // A third of the circle turns red into green.
        {"hue", {{"hueOffset", 1.0f / 3.0f}}, {255, 0, 0, 255}, {0, 255, 0, 255}},
        // On a flat area the eight neighbours cancel eight of the nine centres.
        {"sharpen", {{"offset", 1}}, {90, 140, 200, 255}, {90, 140, 200, 255}},
        {"brightnessup", {{"bound", 0.25f}}, {128, 230, 0, 255}, {192, 255, 64, 255}},
    };
    for (const Case& c : cases) {
        FloatUniformUnit unit(c.program, c.uniforms);
        EXPECT_TRUE(colourNear(drawEffect(unit, c.input), c.expected, 2)) << c.program;
    }
}

TEST_F(GLSLUnitTest, DefaultTransitionCrossfadesThroughItsProgram)
{
    GLSLDefaultUnit unit(&kPipelineSize);
    RenderTransitionAttributes record;
    record.mix = 0.25f;
    EXPECT_TRUE(colourNear(drawTransition(unit, {255, 0, 0, 255}, {0, 0, 255, 255}, &record), {191, 0, 64, 255}));

    ReversedDefaultUnit reversed(&kPipelineSize);
    EXPECT_TRUE(colourNear(drawTransition(reversed, {255, 0, 0, 255}, {0, 0, 255, 255}, &record), {64, 0, 191, 255}));
}

TEST_F(GLSLUnitTest, TransitionPathsByMixAndPicturesPresent)
{
    GLSLDefaultUnit unit(&kPipelineSize);
    const RGBA red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    struct Case {
        const char* what;
        bool hasRecord;
        float mix;
        bool withFirst, withSecond;
        RGBA expected;
    } cases[] = {
        {"mix exactly 0 shows the first picture", true, 0.0f, true, true, red},
        {"mix exactly 1 shows the second picture", true, 1.0f, true, true, blue},
        {"a tiny mix runs the program", true, 0.5f, true, true, {128, 0, 128, 255}},
        {"only the second picture at its share", true, 0.3f, false, true, {0, 0, 77, 77}},
        {"only the first picture at the rest", true, 0.3f, true, false, {179, 0, 0, 179}},
        {"no record: half of each", false, 0.0f, true, true, {128, 0, 128, 255}},
    };
    for (const Case& c : cases) {
        RenderTransitionAttributes record;
        record.mix = c.mix;
        const RGBA result = drawTransition(unit, red, blue, c.hasRecord ? &record : nullptr, c.withFirst, c.withSecond);
        EXPECT_TRUE(colourNear(result, c.expected, 2)) << c.what;
    }
    GLboolean blending = GL_TRUE;
    glGetBooleanv(GL_BLEND, &blending);
    EXPECT_FALSE(blending);
}

TEST_F(GLSLUnitTest, OnlyAnExactEndOfTheMixSkipsTheProgram)
{
    // A unit that swaps its pictures shows where the program ran: through it, a mix near 0
    // gives the second picture; the exact-0 path draws the first picture without it.
    ReversedDefaultUnit unit(&kPipelineSize);
    RenderTransitionAttributes record;
    record.mix = 0.0001f;
    EXPECT_TRUE(colourNear(drawTransition(unit, {255, 0, 0, 255}, {0, 0, 255, 255}, &record), {0, 0, 255, 255}));
    record.mix = 0.0f;
    EXPECT_TRUE(colourNear(drawTransition(unit, {255, 0, 0, 255}, {0, 0, 255, 255}, &record), {255, 0, 0, 255}));
}

TEST_F(GLSLUnitTest, MissingUniformIsLoggedOnceAndNeverAlerted)
{
    AlertCapture alerts;
    GLSLDefaultUnit unit(&kPipelineSize);
    CaptureStderr();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(unit.uniformLocation("no_such_uniform_in_default"), -1);
    const std::string console = GetCapturedStderr();
    EXPECT_THAT(console, HasSubstr("No such uniform named \"no_such_uniform_in_default\""));
    EXPECT_EQ(console.find("no_such_uniform_in_default"), console.rfind("no_such_uniform_in_default"));
    EXPECT_TRUE(alerts.alerts.empty());
}

TEST_F(GLSLUnitTest, UniformDictionariesSetByTypeAndSkipUnknownTypes)
{
    EXPECT_FALSE(getDictUniformIntScalars(0, 5, std::array<GLint, 5>{}.data()).has_value());
    EXPECT_FALSE(getDictUniformFloatVectors(0, 2, 0, std::array<GLfloat, 2>{}.data()).has_value());
    EXPECT_FALSE(getDictUniformFloatMatrices(0, 5, 1, false, std::array<GLfloat, 25>{}.data()).has_value());

    FloatUniformUnit unit("brightnessup", {});
    const GLint bound = unit.uniformLocation("bound");
    UniformDictionary unknown = getDictUniformFloatScalar(bound, 1.0f);
    unknown.type = 24;
    UniformDictionary none = getDictUniformFloatScalar(bound, 1.0f);
    none.type = 0;
    unit.setUniforms({getDictUniformFloatScalar(bound, 0.5f), unknown, none});
    // Only the float dictionary took effect: 0 + 0.5 everywhere.
    EXPECT_TRUE(colourNear(drawEffect(unit, {0, 0, 0, 255}), {128, 128, 128, 255}));

    GLSLUnit led("colourtone", &kPipelineSize, {{"tex", 0}});
    const GLint order[3] = {2, 1, 0};
    const auto dictionary = getDictUniformIntScalars(led.uniformLocation("indexC1"), 3, order);
    ASSERT_TRUE(dictionary.has_value());
    EXPECT_EQ(dictionary->type, kUniformInt3);
    led.setUniforms({*dictionary});
    // cmix 0: c1 puts lo into blue, mid into green, hi into red.
    EXPECT_TRUE(colourNear(drawEffect(led, {50, 200, 100, 255}), {200, 100, 50, 255}));
}

}  // namespace
}  // namespace prasket::test
