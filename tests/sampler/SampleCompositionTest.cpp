// The sample-composition titles and units: which unit and blend mode a composition number
// selects, and what the normal composition draws, read back from a framebuffer on EGL.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <vector>

#include "render/BlendModeUnit.h"
#include "render/OpenGLInfo.h"
#include "sampler/SampleCompositionFXUnits.h"
#include "sampler/SampleCompositionTitles.h"
#include "support/GLTestUtils.h"

namespace prasket {
namespace {

using test::RGBA;

TEST(SampleCompositionTitles, TitlesMapToTagsAndUnknownTitlesToNormal)
{
    // Only the exact title matches: "Linear Dodge" without its "(Add)" and "normal" in lower case
    // both give 0, the same tag as "Normal".
    const std::pair<const char*, uint32_t> cases[] = {
        {"Normal", 0},      {"Darken", 1},       {"Linear Burn", 4}, {"Linear Dodge (Add)", 8},
        {"Luminosity", 21}, {"Linear Dodge", 0}, {"normal", 0},      {"", 0},
    };
    for (const auto& [title, tag] : cases)
        EXPECT_EQ(sampleCompositionTag(title), tag) << title;
    // The round trip needs a distinct title for each tag below the count, since two tags sharing
    // one could not both come back.
    for (uint32_t tag = 0; tag < kSampleCompositionCount; ++tag)
        EXPECT_EQ(sampleCompositionTag(*sampleCompositionTitle(tag)), tag);
    EXPECT_FALSE(sampleCompositionTitle(22));
    EXPECT_FALSE(sampleCompositionTitleExists("Linear Color Burn"));
}

// Records what the blend-mode pass is asked to draw.
class RecordingBlendModeUnit : public BlendModeUnit {
public:
    // Keeps the texture names rather than the TextureInfo pointers, so a call can be checked after
    // the draw has returned.
    struct Call {
        uint32_t mode;
        bool respectAlpha;
        GLuint below, above;
    };
    void renderBlendMode(uint32_t mode, float, const TextureInfo* below, const TextureInfo* above, Rect) override
    {
        calls.push_back({mode, false, below->name, above->name});
    }
    // Differs from the plain call only in the flag it records, which tells the test which of the
    // two entry points was taken.
    void renderBlendModeRespectAlpha(uint32_t mode, float, const TextureInfo* below, const TextureInfo* above,
                                     Rect) override
    {
        calls.push_back({mode, true, below->name, above->name});
    }
    std::vector<Call> calls;
};

TEST(SampleCompositionUnits, CompositionNumbersSelectUnitAndBlendMode)
{
    SampleCompositionFXUnits units;
    RecordingBlendModeUnit blend;
    SampleCompositionFXRenderAttributes record;
    // 11 and 12 are plain numbers, not textures made in GL; the recorder only notes them, so they
    // show which picture arrives below and which above.
    record.backgroundTexture = {GL_TEXTURE_RECTANGLE, 11};
    record.sampleTexture = {GL_TEXTURE_RECTANGLE, 12};
    record.blendModeUnit = &blend;
    record.channel = 3;
    units.renderSampleCompositionFX(5, &record);  // before the units exist: nothing
    EXPECT_TRUE(blend.calls.empty());

    const PluginSize size{64, 48};
    units.getSampleCompositionFXUnitsWithSize(&size, nullptr, nullptr);
    struct Case {
        int32_t composition;
        bool useAlpha;
        bool byBlendMode;
    };
    // The three numbers share one unit and differ only in the mode handed on, while useAlpha picks
    // the entry point. Composition 3 with alpha must arrive as mode 3 through
    // renderBlendModeRespectAlpha.
    for (const Case& c : {Case{3, true, true}, Case{7, false, true}, Case{21, false, true}}) {
        blend.calls.clear();
        record.useAlpha = c.useAlpha;
        units.renderSampleCompositionFX(c.composition, &record);
        ASSERT_EQ(blend.calls.size(), 1u) << c.composition;
        EXPECT_EQ(blend.calls[0].mode, uint32_t(c.composition));
        EXPECT_EQ(blend.calls[0].respectAlpha, c.useAlpha);
        EXPECT_EQ(blend.calls[0].below, 11u);
        EXPECT_EQ(blend.calls[0].above, 12u);
        // The argument is the record's channel, not the composition number: the unit last used is
        // looked up by channel.
        EXPECT_EQ(units.currentEffectUnit(3), units.effectUnit(1));
    }
    // Numbers outside the range, on either side, fall back to the unit of composition 0.
    for (int32_t normal : {0, 22, -1})
        EXPECT_EQ(units.effectUnit(normal), units.effectUnit(0)) << normal;
    // Keeps the checks above meaningful: if both were one unit, they would hold whatever number
    // was asked for.
    EXPECT_NE(units.effectUnit(0), units.effectUnit(1));

    // Without a blend-mode pass a blend mode draws nothing.
    blend.calls.clear();
    record.blendModeUnit = nullptr;
    units.renderSampleCompositionFX(9, &record);
    EXPECT_TRUE(blend.calls.empty());
    // A null record must be tolerated; returning at all is the check.
    units.renderSampleCompositionFX(9, nullptr);
}

class NormalCompositionTest : public test::GLTest {
protected:
    static constexpr int kWidth = 16, kHeight = 8;

    void SetUp() override
    {
        GLTest::SetUp();
        ::testing::internal::CaptureStderr();
        InitOpenGLInfo();
        ::testing::internal::GetCapturedStderr();
    }

    // Composites a half-transparent blue sample over an opaque red picture into a green target.
    RGBA composite(bool useAlpha)
    {
        test::RectFramebuffer target(kWidth, kHeight);
        const GLuint below = test::makeRectTexture(kWidth, kHeight, test::solid(kWidth, kHeight, {255, 0, 0, 255}));
        // Alpha 128 is 128/255, about 0.502, which sets the mix expected in the tests below.
        const GLuint above = test::makeRectTexture(kWidth, kHeight, test::solid(kWidth, kHeight, {0, 0, 255, 128}));
        SampleCompositionFXUnits units;
        const PluginSize size{kWidth, kHeight};
        units.getSampleCompositionFXUnitsWithSize(&size, nullptr, nullptr);
        SampleCompositionFXRenderAttributes record;
        record.rect = {0, 0, kWidth, kHeight};
        record.backgroundTexture = {GL_TEXTURE_RECTANGLE, below};
        record.sampleTexture = {GL_TEXTURE_RECTANGLE, above};
        record.useAlpha = useAlpha ? 1 : 0;

        target.bind();
        // Opaque green is in neither picture, so any green in the result means the target shows
        // through.
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // As the renderer's stage sets it around the composite.
        glEnable(GL_BLEND);
        // This function overwrites the target, so it does no mixing by alpha itself, and it
        // differs from an alpha blend, so a unit that left its own function set would be noticed
        // below.
        glBlendFunc(GL_ONE, GL_ZERO);
        units.renderSampleCompositionFX(0, &record);
        GLint source = 0, destination = 0;
        glGetIntegerv(GL_BLEND_SRC, &source);
        glGetIntegerv(GL_BLEND_DST, &destination);
        EXPECT_EQ(source, GL_ONE);  // the caller's blending is left as it was
        EXPECT_EQ(destination, GL_ZERO);
        glDisable(GL_BLEND);
        // Read while the target is still bound, and before the textures are deleted.
        const RGBA colour = target.pixel(kWidth / 2, kHeight / 2);
        test::RectFramebuffer::unbind();
        glDeleteTextures(1, &below);
        glDeleteTextures(1, &above);
        return colour;
    }
};

TEST_F(NormalCompositionTest, WithAlphaTheSampleLiesOverThePictureByItsAlpha)
{
    const RGBA colour = composite(true);
    // Red keeps 255 x (1 - 128/255) = 127 and blue gets 255 x 128/255 = 128; the tolerance of 3
    // allows for rounding.
    EXPECT_NEAR(colour[0], 127, 3);
    EXPECT_EQ(colour[1], 0);
    EXPECT_NEAR(colour[2], 128, 3);
}

TEST_F(NormalCompositionTest, WithoutAlphaOnlyTheSampleIsDrawn)
{
    const RGBA colour = composite(false);
    // The sample arrives unmixed, its own alpha of 128 included, so the comparison can be exact.
    EXPECT_EQ(colour, (RGBA{0, 0, 255, 128}));
}

}  // namespace
}  // namespace prasket
