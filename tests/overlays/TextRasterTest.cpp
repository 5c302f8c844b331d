// The text rasteriser: the font size rule, fitting text into the maximum texture size, the
// widening of slanted fonts and premultiplied colours.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>
#include <string>

#include "overlays/BracketedFontFamilies.h"
#include "overlays/OverlayFonts.h"
#include "overlays/TextRaster.h"
#include "overlays/OverlayTestSupport.h"

namespace prasket {
namespace {

class TextRasterTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureTextApplication(); }

    static TextRasterRequest request(const std::string& text, double outputWidth = 320.0, int limit = 0)
    {
        TextRasterRequest r;
        r.text = text;
        r.font = "DejaVu Sans";
        r.outputWidth = outputWidth;
        r.height = 0.4;
        r.maxTextureSize = limit;
        return r;
    }
};

TEST_F(TextRasterTest, FontSizeFollowsOutputWidthAndHeightSetting)
{
    EXPECT_DOUBLE_EQ(overlayFontPointSize(320.0, 0.4, 1.0), 32.0);
    const RasterisedText small = rasteriseOverlayText(request("Hg", 320.0));
    const RasterisedText large = rasteriseOverlayText(request("Hg", 640.0));
    // A 32-point line at 72 dots per inch is a little more than 32 pixels high.
    EXPECT_GE(small.height, 32);
    EXPECT_LE(small.height, 44);
    EXPECT_NEAR(double(large.height) / small.height, 2.0, 0.1);
    EXPECT_NEAR(double(large.width) / small.width, 2.0, 0.1);
    EXPECT_EQ(small.width, int(std::floor(small.usedWidth)) + 1);
    EXPECT_EQ(small.pixels.size(), size_t(small.width) * size_t(small.height) * 4);
}

TEST_F(TextRasterTest, TooWideTextIsDrawnSmallerToFitTheTextureLimit)
{
    constexpr int kLimit = 300;
    for (int length : {2, 10, 40, 200}) {
        SCOPED_TRACE(length);
        const std::string text(size_t(length), 'W');
        const RasterisedText natural = rasteriseOverlayText(request(text));
        const RasterisedText fitted = rasteriseOverlayText(request(text, 320.0, kLimit));
        if (natural.width <= kLimit) {
            EXPECT_EQ(fitted.fontRenderScale, 1.0);
            EXPECT_EQ(fitted.width, natural.width);
            continue;
        }
        EXPECT_LE(fitted.width, kLimit);
        EXPECT_GT(fitted.width, kLimit / 2);
        if (length <= 40) {
            EXPECT_DOUBLE_EQ(fitted.fontRenderScale, kLimit / (natural.usedWidth + 32.0));
            // Drawn back at 1 / scale the text comes out as wide as its font size asks.
            EXPECT_NEAR(fitted.usedWidth / fitted.fontRenderScale, natural.usedWidth, natural.usedWidth * 0.03);
        }
    }
}

TEST_F(TextRasterTest, TallTextIsHeldToTheTextureLimitToo)
{
    std::string text;
    for (int line = 0; line < 30; ++line)
        text += "W\n";
    const RasterisedText fitted = rasteriseOverlayText(request(text, 320.0, 300));
    EXPECT_LT(fitted.fontRenderScale, 1.0);
    EXPECT_LE(fitted.height, 300);
}

TEST_F(TextRasterTest, SlantedFontWidensTheUsedRectByItsOwnAngle)
{
    TextRasterRequest upright = request("HIH");
    TextRasterRequest slanted = upright;
    slanted.font = "DejaVu Sans Oblique";
    const RasterisedText plain = rasteriseOverlayText(upright);
    const RasterisedText oblique = rasteriseOverlayText(slanted);
    // The oblique face leans 11 degrees and keeps the upright advances.
    EXPECT_NEAR(oblique.usedWidth - plain.usedWidth, oblique.usedHeight * std::tan(11.0 * M_PI / 180.0), 1.0);
}

TEST_F(TextRasterTest, ColoursArePremultipliedByCoverage)
{
    TextRasterRequest r = request("W");
    r.red = 0.5;
    r.green = 1.0;
    r.blue = 0.0;
    const RasterisedText raster = rasteriseOverlayText(r);
    bool solid = false, edge = false;
    for (size_t index = 0; index < raster.pixels.size(); index += 4) {
        const int red = raster.pixels[index], green = raster.pixels[index + 1], blue = raster.pixels[index + 2],
                  alpha = raster.pixels[index + 3];
        ASSERT_NEAR(green, alpha, 1);
        ASSERT_NEAR(red, alpha / 2.0, 1.5);
        ASSERT_EQ(blue, 0);
        solid |= alpha == 255;
        edge |= alpha > 0 && alpha < 255;
    }
    EXPECT_TRUE(solid);
    EXPECT_TRUE(edge);
}

TEST_F(TextRasterTest, EmptyTextDrawsNothingAndUnknownFontFallsBack)
{
    EXPECT_EQ(rasteriseOverlayText(request("")).width, 0);
    TextRasterRequest r = request("W");
    r.font = "No Such Font Family";
    EXPECT_GT(rasteriseOverlayText(r).width, 1);
}

// A face is stored as its family and style in one name; for a family that Qt lists with its
// foundry ("C059 [urw] Bold") the name must bring back that family and that face.
TEST_F(TextRasterTest, EveryFaceOfAFamilyListedWithItsFoundryComesBackFromItsStoredName)
{
    const QStringList bracketed = test::bracketedFontFamilies();
    if (bracketed.isEmpty()) GTEST_SKIP() << "no font family here is listed with its foundry";
    for (const QString& family : bracketed) {
        for (const QString& style : QFontDatabase::styles(family)) {
            const std::string name = overlayFontName(QFontDatabase::font(family, style, 12));
            SCOPED_TRACE(name);
            EXPECT_EQ(name, (family + " " + style).toStdString());
            const std::optional<QFont> font = installedOverlayFont(name);
            ASSERT_TRUE(font.has_value());
            EXPECT_EQ(font->family().toStdString(), family.toStdString());
            EXPECT_EQ(font->styleName().toStdString(), style.toStdString());
        }
    }
    const std::string family = bracketed.front().toStdString();
    struct Case {
        std::string name;
        bool installed;
    };
    for (const Case& c : {Case{family, true}, Case{family + " No Such Style", false},
                          Case{family.substr(0, family.size() - 1), false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(installedOverlayFont(c.name).has_value(), c.installed);
        EXPECT_EQ(overlayFontNameIsUsable(c.name), c.installed);
    }
}

// A name without its foundry ("Nimbus Sans Italic", from a preset or a state file written where
// the family has one foundry) must be drawn in the face it names where several foundries make the
// family (here the roman of one foundry was drawn for another's italic).
TEST_F(TextRasterTest, AFaceNamedWithoutItsFoundryIsDrawnInThatFace)
{
    QStringList families;
    for (const QString& bracketed : test::bracketedFontFamilies())
        if (!families.contains(test::withoutFoundry(bracketed))) families << test::withoutFoundry(bracketed);
    if (families.isEmpty()) GTEST_SKIP() << "no font family here is made by more than one foundry";
    for (const QString& family : families)
        for (const QString& style : QFontDatabase::styles(family)) {
            const std::string name = (family + " " + style).toStdString();
            SCOPED_TRACE(name);
            const std::optional<QFont> font = installedOverlayFont(name);
            ASSERT_TRUE(font.has_value());
            const QFontInfo drawn(*font);
            EXPECT_TRUE(drawn.family() == family || drawn.family().startsWith(family + " ["))
                << drawn.family().toStdString();
            EXPECT_EQ(drawn.styleName().toStdString(), style.toStdString());
        }
}

// The slant is the font's own, whatever its format: the URW set comes as OpenType ("[URW ]",
// "[UKWN]") and as Type 1 ("[urw]") faces of the same designs.
TEST_F(TextRasterTest, TheItalicAngleIsTheFontsOwnInEveryFormat)
{
    struct Case {
        std::string name;
        double angle;
    };
    int checked = 0;
    for (const Case& c :
         {Case{"DejaVu Sans Oblique", -11.0}, Case{"DejaVu Sans", 0.0}, Case{"Nimbus Sans [urw] Italic", -12.0},
          Case{"Nimbus Sans [URW ] Italic", -12.0}, Case{"Nimbus Sans [urw] Regular", 0.0},
          Case{"C059 [urw] Italic", -15.0}, Case{"C059 [UKWN] Italic", -15.0}, Case{"Nimbus Roman [urw] Italic", -15.5},
          Case{"Nimbus Sans Narrow [urw] Oblique", -9.9}}) {
        const std::optional<QFont> font = installedOverlayFont(c.name);
        if (!font) continue;
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(overlayFontItalicAngle(*font), c.angle, 0.01);
        ++checked;
    }
    EXPECT_GE(checked, 2);

    // The Type 1 italic's text box is widened as the OpenType italic's of the same design is.
    TextRasterRequest type1 = request("HIH");
    type1.font = "Nimbus Sans [urw] Italic";
    TextRasterRequest openType = type1;
    openType.font = "Nimbus Sans [URW ] Italic";
    if (!installedOverlayFont(type1.font) || !installedOverlayFont(openType.font))
        GTEST_SKIP() << "the URW set is not installed in both formats";
    const RasterisedText fromType1 = rasteriseOverlayText(type1);
    const RasterisedText fromOpenType = rasteriseOverlayText(openType);
    EXPECT_NEAR(fromType1.usedWidth, fromOpenType.usedWidth, 0.5);
}

}  // namespace
}  // namespace prasket
