// The blend-mode pass against the blend formulas computed here on the CPU, for every mode in both
// programs, and the names by which files store the modes.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "effects/BlendModeNames.h"
#include "effects/GLSLBlendModeUnit.h"
#include "render/RenderGLTest.h"
#include "support/GLTestUtils.h"

namespace prasket::test {
namespace {

using Vec3 = std::array<double, 3>;

// Recomputes on the CPU what the blend pass should draw and compares it with the pixels read back.
// The colour pairs become two textures one pixel high, which draw() blends into a target cleared
// to green. The expected colour comes from blendFormula(), which works channel by channel or, for
// modes 18 to 21, through HSL and back; the test then mixes in opacity and, for the second
// program, the upper picture's alpha. The textures, target and unit are made once in SetUp() and
// shared by the draws of a test. A separate test checks the mode names in both directions.
Vec3 rgbToHsl(const Vec3& c)
{
    const double mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    const double l = (mx + mn) / 2.0, d = mx - mn;
    // Grey has no hue, and d divides below, so it leaves early; hslToRgb() ignores the hue when
    // the saturation is 0.
    if (d == 0.0) return {0.0, 0.0, l};
    // The divisor is the widest spread possible at this lightness, which keeps s within 0 to 1.
    // For {0.2, 0.6, 0.9}, l is 0.55 and d is 0.7, so s = 0.7 / 0.9 = 0.778; blue is largest, so h
    // = (-0.4 / 0.7 + 4) / 6 = 0.571.
    const double s = l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    double h;
    // With red largest and green below blue the quotient is negative; adding 6 brings the hue back
    // into 0 to 1.
    if (mx == c[0])
        h = (c[1] - c[2]) / d + (c[1] < c[2] ? 6.0 : 0.0);
    else if (mx == c[1])
        h = (c[2] - c[0]) / d + 2.0;
    else
        h = (c[0] - c[1]) / d + 4.0;
    return {h / 6.0, s, l};
}

// Gives one channel at hue position t: it climbs from p to q in the first sixth of the turn, stays
// at q until a half, falls back to p by two thirds and stays there. One wrap is enough, because
// callers move a hue in 0 to 1 by no more than a third.
double hueChannel(double p, double q, double t)
{
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

Vec3 hslToRgb(const Vec3& hsl)
{
    const double h = hsl[0], s = hsl[1], l = hsl[2];
    if (s == 0.0) return {l, l, l};
    // q and p are the largest and smallest channel, with l halfway between them. Hue 0.571,
    // saturation 0.778 and lightness 0.55 give q = 0.9 and p = 0.2, the extremes of the colour
    // traced in rgbToHsl().
    const double q = l < 0.5 ? l * (1.0 + s) : l + s - l * s, p = 2.0 * l - q;
    return {hueChannel(p, q, h + 1.0 / 3.0), hueChannel(p, q, h), hueChannel(p, q, h - 1.0 / 3.0)};
}

// Takes one channel of each picture in 0 to 1; mode is the index of the name in the table of the
// names test. Modes 18 to 21 don't come here from blendFormula(), since they need the three
// channels together.
double channelFormula(uint32_t mode, double base, double blend)
{
    switch (mode) {
        case 1:
            return std::min(blend, base);
        case 2:
            return base * blend;
        case 3:
            // An upper channel of 0 would divide by zero, so it gives black whatever lies below.
            // Otherwise base 0.8 under blend 0.5 gives 1 - 0.2 / 0.5 = 0.6.
            return blend == 0.0 ? 0.0 : std::max(1.0 - (1.0 - base) / blend, 0.0);
        case 4:
            return std::max(base + blend - 1.0, 0.0);
        case 5:
            return std::max(blend, base);
        case 6:
            return 1.0 - (1.0 - base) * (1.0 - blend);
        case 7:
            // An upper channel of 1 gives white even over black, where the quotient would be 0 /
            // 0.
            return blend == 1.0 ? 1.0 : std::min(base / (1.0 - blend), 1.0);
        case 8:
            return std::min(base + blend, 1.0);
        case 9:
            // Overlay chooses its side by the lower channel, Hard Light (mode 11) by the upper
            // one. Base 0.2 with blend 0.8 gives 0.32 here but 0.68 there, so swapping the two
            // pictures by mistake shows up.
            return base < 0.5 ? 2.0 * base * blend : 1.0 - 2.0 * (1.0 - base) * (1.0 - blend);
        case 10:
            // Both arms give exactly base when blend is 0.5, so the formula has no jump where it
            // changes sides.
            return blend < 0.5 ? 2.0 * base * blend + base * base * (1.0 - 2.0 * blend)
                               : std::sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend);
        case 11:
            return blend < 0.5 ? 2.0 * blend * base : 1.0 - 2.0 * (1.0 - blend) * (1.0 - base);
        case 16:
            return std::abs(base - blend);
        case 17:
            return base + blend - 2.0 * base * blend;
        default:
            return blend;  // Normal, and 12 to 15 drawn as Normal
    }
}

Vec3 blendFormula(uint32_t mode, const Vec3& base, const Vec3& blend)
{
    if (mode >= 18 && mode <= 21) {
        // A grey upper colour comes back with hue 0, so mode 18 then turns the lower colour red
        // while keeping its saturation and lightness.
        const Vec3 b = rgbToHsl(base), u = rgbToHsl(blend);
        switch (mode) {
            case 18:
                return hslToRgb({u[0], b[1], b[2]});
            case 19:
                return hslToRgb({b[0], u[1], b[2]});
            case 20:
                return hslToRgb({u[0], u[1], b[2]});
            default:
                return hslToRgb({b[0], b[1], u[2]});
        }
    }
    Vec3 out{};
    for (int k = 0; k < 3; ++k)
        out[k] = channelFormula(mode, base[k], blend[k]);
    return out;
}

// Colour pairs, one per pixel: the lower picture, the upper picture (whose alpha only the
// alpha-respecting program reads). Chosen to take both sides of every branch: channels below and
// above the middle, an upper channel of exactly 0 and 1, grey on either side.
const std::vector<std::pair<RGBA, RGBA>> kPairs = {
    {{51, 153, 230, 255}, {178, 77, 128, 255}},  //
    {{204, 26, 128, 255}, {0, 255, 64, 128}},    // burn at 0, dodge at 1
    {{128, 128, 128, 255}, {230, 51, 26, 0}},    // grey below, transparent above
    {{77, 178, 26, 255}, {102, 102, 102, 200}},  // grey above
    {{255, 0, 115, 255}, {140, 125, 255, 64}},   //
    {{10, 240, 127, 255}, {250, 5, 127, 255}},   //
};

class BlendModeTest : public RenderGLTest {
protected:
    void SetUp() override
    {
        RenderGLTest::SetUp();
        // A fatal assertion in the base class only leaves that function, so it has to be checked
        // here before any GL call is made.
        if (HasFatalFailure()) return;
        std::vector<uint8_t> below, above;
        for (const auto& [base, blend] : kPairs) {
            below.insert(below.end(), base.begin(), base.end());
            above.insert(above.end(), blend.begin(), blend.end());
        }
        textureBelow = makeRectTexture(width(), 1, below);
        textureAbove = makeRectTexture(width(), 1, above);
        target = std::make_unique<RectFramebuffer>(width(), 1);
        unit = std::make_unique<GLSLBlendModeUnit>();
    }
    void TearDown() override
    {
        // Left to the fixture's destructor, these two would be released only after the base
        // class's tear-down. The texture names are still 0 if SetUp() stopped early, hence the
        // checks on them.
        unit.reset();
        target.reset();
        if (textureBelow) glDeleteTextures(1, &textureBelow);
        if (textureAbove) glDeleteTextures(1, &textureAbove);
        RenderGLTest::TearDown();
    }

    // One pixel per pair, so pixel i of a drawn row belongs to kPairs[i].
    static int width() { return int(kPairs.size()); }

    std::vector<uint8_t> draw(uint32_t mode, float opacity, bool respectAlpha, GLuint below, GLuint above)
    {
        target->bind();
        // Green marks pixels the pass did not touch; the test of missing pictures relies on this
        // exact colour.
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const TextureInfo texture0{GL_TEXTURE_RECTANGLE, below}, texture1{GL_TEXTURE_RECTANGLE, above};
        const Rect rect{0.0, 0.0, double(width()), 1.0};
        if (respectAlpha)
            unit->renderBlendModeRespectAlpha(mode, opacity, &texture0, &texture1, rect);
        else
            unit->renderBlendMode(mode, opacity, &texture0, &texture1, rect);
        return target->read();
    }

    GLuint textureBelow = 0, textureAbove = 0;
    std::unique_ptr<RectFramebuffer> target;
    std::unique_ptr<GLSLBlendModeUnit> unit;
};

TEST_F(BlendModeTest, EveryModeInBothProgramsFollowsItsFormula)
{
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
        for (const bool respectAlpha : {false, true}) {
            for (const float opacity : {1.0f, 0.6f, 0.0f}) {
                SCOPED_TRACE(std::string(stringForBlendMode(mode)) + (respectAlpha ? " with alpha" : "") +
                             " at opacity " + std::to_string(opacity));
                const std::vector<uint8_t> pixels = draw(mode, opacity, respectAlpha, textureBelow, textureAbove);
                for (size_t i = 0; i < kPairs.size(); ++i) {
                    const auto& [baseBytes, blendBytes] = kPairs[i];
                    const Vec3 base{baseBytes[0] / 255.0, baseBytes[1] / 255.0, baseBytes[2] / 255.0};
                    const Vec3 blend{blendBytes[0] / 255.0, blendBytes[1] / 255.0, blendBytes[2] / 255.0};
                    const double alpha = respectAlpha ? blendBytes[3] / 255.0 : 1.0;
                    const Vec3 f = blendFormula(mode, base, blend);
                    // The target's alpha is expected to be 255 throughout, even where the upper
                    // pixel is transparent.
                    RGBA expected{0, 0, 0, 255};
                    for (int k = 0; k < 3; ++k) {
                        // Opacity mixes the formula with the lower colour first, and alpha then
                        // mixes that result with the lower colour again. For Multiply at 0.6 on
                        // the first pair's red: 0.2 * 0.698 = 0.140, then 0.140 * 0.6 + 0.2 * 0.4
                        // = 0.164, which is 42 of 255.
                        const double s = f[k] * opacity + base[k] * (1.0 - opacity);
                        expected[k] =
                            uint8_t(std::lround(std::clamp(s * alpha + base[k] * (1.0 - alpha), 0.0, 1.0) * 255));
                    }
                    const RGBA got{pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], pixels[i * 4 + 3]};
                    EXPECT_TRUE(colourNear(got, expected, 2)) << "pair " << i;
                }
            }
        }
    }
}

TEST_F(BlendModeTest, UnknownModesDrawAsNormalAndAMissingPictureDrawsNothing)
{
    const std::vector<uint8_t> normal = draw(0, 0.6f, false, textureBelow, textureAbove);
    // 22 is the first number past the last mode. The bytes must be identical, with no tolerance,
    // because the result should be the very same drawing.
    for (const uint32_t mode : {22u, 1000u})
        EXPECT_EQ(draw(mode, 0.6f, false, textureBelow, textureAbove), normal);

    // Texture name 0 stands for a missing picture. This result is first proved to be the plain
    // clear colour and then serves as the reference for the draws that lack only one picture.
    const std::vector<uint8_t> untouched = draw(0, 1.0f, false, 0, 0);
    for (size_t i = 0; i < untouched.size(); i += 4)
        EXPECT_EQ((RGBA{untouched[i], untouched[i + 1], untouched[i + 2], untouched[i + 3]}), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(draw(2, 1.0f, true, textureBelow, 0), untouched);
    EXPECT_EQ(draw(2, 1.0f, true, 0, textureAbove), untouched);
}

TEST(BlendModeNamesTest, EveryNameReadsToItsModeAndWritesBackTheSame)
{
    // The position in this list is the mode number that channelFormula() and blendFormula() switch
    // on, so the order matters as much as the spelling.
    const char* const names[kBlendModeCount] = {"Normal",
                                                "Darken",
                                                "Multiply",
                                                "Color Burn",
                                                "Linear Color Burn",
                                                "Lighten",
                                                "Screen",
                                                "Color Dodge",
                                                "Linear Dodge (Add)",
                                                "Overlay",
                                                "Soft Light",
                                                "Hard Light",
                                                "Vivid Light",
                                                "Linear Light",
                                                "Pin Light",
                                                "Hard Mix",
                                                "Difference",
                                                "Exclusion",
                                                "Hue",
                                                "Saturation",
                                                "Color",
                                                "Luminosity"};
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
        EXPECT_STREQ(stringForBlendMode(mode), names[mode]);
        EXPECT_EQ(blendModeForString(names[mode]), mode) << names[mode];
    }
    for (const uint32_t mode : {22u, 1000u, 0xFFFFFFFFu})
        EXPECT_STREQ(stringForBlendMode(mode), "Normal");
    // Matching is exact: a different case, a trailing space or newline, or a shortened name all
    // read as mode 0, Normal.
    for (const char* unknown : {"", "normal", "Multiply ", "multiply", "Linear Dodge", "Colour", "Luminosity\n"})
        EXPECT_EQ(blendModeForString(unknown), 0u) << '"' << unknown << '"';
}

}  // namespace
}  // namespace prasket::test
