// The build's effect bundles, loaded through the plug-in loader and drawn by the effect unit
// controller as the effect stage drives them, read back at pixels whose value follows from the
// bundle's geometry: the bars of the border fills, the circle of the round mask and the outer
// blur.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "BundleHostFixture.h"
#include "render/EffectUnitsController.h"
#include "render/InternalRenderData.h"
#include "render/RenderAttributes.h"

namespace prasket::test {
namespace {

class PluginBundlesTest : public BundleHostTest {
protected:
    void TearDown() override
    {
        controller.reset();
        BundleHostTest::TearDown();
    }

    // Draws the bundle over the picture in a target of its size with the two parameters.
    RectFramebuffer& draw(const std::string& title, const Picture& picture, double p0, double p1)
    {
        const PluginSize size{float(picture.width), float(picture.height)};
        if (!controller) {
            controller = std::make_unique<EffectUnitsController>();
            controller->setPluginGroup(loader.pluginGroupFX());
            controller->getShaderUnitsWithSize(&size, nullptr, nullptr);
        }
        const TextureInfo input = upload(picture);
        InternalRenderData data(&attributes, nullptr);
        data._slot = 0;
        data._rect = {0, 0, size.width, size.height};
        data._numParameters = 2;
        data._parameters[0] = p0;
        data._parameters[1] = p1;
        data._numTextures = 1;
        data._texuteInfo[0] = input;
        target = std::make_unique<RectFramebuffer>(picture.width, picture.height);
        target->bind();
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        controller->renderEffect(int32_t(tags.at(title)), &data);
        RectFramebuffer::unbind();
        return *target;
    }

    std::unique_ptr<EffectUnitsController> controller;
    std::unique_ptr<RectFramebuffer> target;
    RenderAttributes attributes{2};
};

// The 39-tap blur of the picture at an interior pixel, separable, with the weights of the
// bundles' Gaussian for the deviation 19.5 x scale.
Colour blurredAt(const Picture& picture, int x, int y, double scale)
{
    const double sigma = 19.5 * scale;
    std::array<double, 20> w{};
    double total = 0;
    for (int k = 0; k < 20; ++k) {
        w[size_t(k)] = std::exp(-(k * k) / (2 * sigma * sigma));
        total += (k == 0 ? 1 : 2) * w[size_t(k)];
    }
    Colour sum{};
    for (int j = -19; j <= 19; ++j)
        for (int i = -19; i <= 19; ++i) {
            const double weight = w[size_t(std::abs(i))] * w[size_t(std::abs(j))] / (total * total);
            const Colour c = picture.at(x + i, y + j);
            for (int n = 0; n < 4; ++n)
                sum[n] += weight * c[n];
        }
    return sum;
}

TEST_F(PluginBundlesTest, ClassesAnswerTheirParametersQueriesAndValueTexts)
{
    struct Case {
        std::string title;
        double default0, default1;
        std::string title1, value1, title2;
        std::optional<std::string> value2;
    };
    // Values shown for 0.25 (parameter 1) and 0.5 (parameter 2).
    const std::vector<Case> cases = {
        {"Amberlune", 0.25, 1.0, "Aspt.", "1.33", "Blur", "50.0%"},
        {"Trontessa", 0.625, 1.0, "Aspt.", "2.67", "Blur", "50.0%"},
        {"Calvorin", 0.5, 0.5, "Size", "75%", "Fade", std::nullopt},
        {"Tolvenna", 0.0, 0.0, "Size", "75%", "Fade", std::nullopt},
    };
    ASSERT_GE(tags.size(), cases.size());
    auto value = [](int32_t code, double v) { return PluginObject::numberDictionary({{double(uint32_t(code)), v}}); };
    for (const Case& c : cases) {
        const PluginClass* pluginClass = EffectUtils::sharedEffectUtils().classForTag(tags.at(c.title));
        ASSERT_NE(pluginClass, nullptr) << c.title;
        EXPECT_EQ(pluginClass->SDKVersion(), 0x120u) << c.title;
        EXPECT_EQ(pluginClass->numParameters(), 2u) << c.title;
        EXPECT_EQ(pluginClass->defaultParameter(0), c.default0) << c.title;
        EXPECT_EQ(pluginClass->defaultParameter(1), c.default1) << c.title;
        EXPECT_EQ(pluginClass->defaultParameter(2), 0.0) << c.title;
        ASSERT_TRUE(pluginClass->conformsToHumanReadableValuePlugin) << c.title;
        EXPECT_EQ(pluginClass->humanReadableTitleFor(kParameterCode1, {}), c.title1) << c.title;
        EXPECT_EQ(pluginClass->humanReadableTitleFor(kParameterCode2, {}), c.title2) << c.title;
        EXPECT_EQ(pluginClass->humanReadableTitleFor(int32_t(FourCharCode("prm3")), {}), std::nullopt) << c.title;
        EXPECT_EQ(pluginClass->humanReadableValueFor(kParameterCode1, value(kParameterCode1, 0.25)), c.value1)
            << c.title;
        EXPECT_EQ(pluginClass->humanReadableValueFor(kParameterCode2, value(kParameterCode2, 0.5)), c.value2)
            << c.title;
        // The dictionary lacks the code's key.
        EXPECT_EQ(pluginClass->humanReadableValueFor(kParameterCode1, value(kParameterCode2, 0.5)), std::nullopt)
            << c.title;
    }

    const PluginSize size{64, 64};
    controller = std::make_unique<EffectUnitsController>();
    controller->setPluginGroup(loader.pluginGroupFX());
    controller->getShaderUnitsWithSize(&size, nullptr, nullptr);
    for (const Case& c : cases) {
        PrasketPlugin* unit = controller->effectUnit(int32_t(tags.at(c.title)));
        ASSERT_NE(unit, nullptr) << c.title;
        EXPECT_TRUE(controller->manipulatedView(int32_t(tags.at(c.title)))) << c.title;
        EXPECT_FALSE(controller->requiresDepthBuffer(int32_t(tags.at(c.title)))) << c.title;
        EXPECT_TRUE(unit->respondsToQuery(kQueryContinuous)) << c.title;
        EXPECT_FALSE(unit->queryObject(kQueryContinuous).boolValue()) << c.title;
        EXPECT_FALSE(unit->respondsToQuery(kQueryUnblendedFrames)) << c.title;
        EXPECT_TRUE(unit->queryObject(kQueryUnblendedFrames).isNil()) << c.title;
    }
}

TEST_F(PluginBundlesTest, BorderFillsEnlargeTheMiddleStripsIntoTheBars)
{
    // 16:9 with 4:3 content: bars 40 wide from strips 20 x 90 beside the centre line.
    const Picture wide = Picture::gradient(320, 180);
    RectFramebuffer& pillarbox = draw("Amberlune", wide, 0.25, 0.0);
    struct Point {
        int x, y;
        double sx, sy;  // where in the picture the pixel comes from
    };
    for (const Point& p : std::vector<Point>{{5, 10, 140 + 5.5 * 0.5, 45 + 10.5 * 0.5},
                                             {39, 170, 140 + 39.5 * 0.5, 45 + 170.5 * 0.5},
                                             {285, 90, 160 + 5.5 * 0.5, 45 + 90.5 * 0.5},
                                             {160, 90, 160.5, 90.5},
                                             {41, 3, 41.5, 3.5}})
        EXPECT_TRUE(colourNear(pillarbox.pixel(p.x, p.y), toRGBA(wide.sample(p.sx, p.sy)), 2)) << p.x << "," << p.y;

    // 16:9 content on a 16:9 picture: no bars.
    RectFramebuffer& full = draw("Amberlune", wide, 1.0, 1.0);
    for (int x : {0, 20, 300, 319})
        EXPECT_TRUE(colourNear(full.pixel(x, 50), toRGBA(wide.at(x, 50)), 1)) << x;

    // 4:3 with the default 16:9 content: bars 30 high above and below.
    const Picture tall = Picture::gradient(320, 240);
    RectFramebuffer& letterbox = draw("Trontessa", tall, 0.625, 0.0);
    for (const Point& p : std::vector<Point>{{10, 215, 80 + 10.5 * 0.5, 120 + 5.5 * 0.5},
                                             {300, 2, 80 + 300.5 * 0.5, 105 + 2.5 * 0.5},
                                             {100, 120, 100.5, 120.5}})
        EXPECT_TRUE(colourNear(letterbox.pixel(p.x, p.y), toRGBA(tall.sample(p.sx, p.sy)), 2)) << p.x << "," << p.y;
}

TEST_F(PluginBundlesTest, BlurredBarsSpreadTheStrip)
{
    // A sharp vertical edge in the strip is smoothed inside the bar when the blur is on.
    const Picture edge(320, 180, [](int x, int) { return x < 150 ? RGBA{0, 0, 0, 255} : RGBA{255, 255, 255, 255}; });
    const RGBA sharp = draw("Amberlune", edge, 0.25, 0.0).pixel(15, 90);
    const RGBA blurred = draw("Amberlune", edge, 0.25, 1.0).pixel(15, 90);
    EXPECT_TRUE(colourNear(sharp, {0, 0, 0, 255}, 1));
    EXPECT_GT(blurred[0], 20);
    EXPECT_LT(blurred[0], 215);
}

TEST_F(PluginBundlesTest, RoundMaskDarkensOutsideTheCircle)
{
    const Picture picture = Picture::gradient(160, 120);  // half diagonal 100
    RectFramebuffer& untouched = draw("Tolvenna", picture, 0.0, 0.0);
    for (auto [x, y] : {std::pair{0, 0}, {159, 119}, {80, 60}})
        EXPECT_TRUE(colourNear(untouched.pixel(x, y), toRGBA(picture.at(x, y)), 1)) << x << "," << y;

    // Radius 50, a hard edge: inside unchanged, outside opaque black.
    RectFramebuffer& masked = draw("Tolvenna", picture, 0.5, 0.0);
    EXPECT_TRUE(colourNear(masked.pixel(80 + 45, 60), toRGBA(picture.at(80 + 45, 60)), 1));
    EXPECT_TRUE(colourNear(masked.pixel(80 + 52, 60), {0, 0, 0, 255}, 1));
    EXPECT_TRUE(colourNear(masked.pixel(5, 5), {0, 0, 0, 255}, 1));

    // A soft edge of about half the half diagonal: about halfway through it the picture is at
    // about half strength, as the Hermite step across the edge says.
    RectFramebuffer& soft = draw("Tolvenna", picture, 0.5, 1.0);
    const int x = 80 + 50 + 25;
    const double t = (std::hypot(x + 0.5 - 80, 0.5) - 50) / 50.05;
    const double strength = 1 - t * t * (3 - 2 * t);
    EXPECT_NEAR(soft.pixel(x, 60)[0], picture.at(x, 60)[0] * 255 * strength, 1.5);
}

TEST_F(PluginBundlesTest, OuterBlurKeepsTheCircleSharp)
{
    const Picture picture = Picture::gradient(320, 240);  // half diagonal 200; deviation 4.875
    RectFramebuffer& sharp = draw("Calvorin", picture, 1.0, 0.0);
    for (auto [x, y] : {std::pair{160, 120}, {30, 40}, {300, 200}})
        EXPECT_TRUE(colourNear(sharp.pixel(x, y), toRGBA(picture.at(x, y)), 1)) << x << "," << y;

    // Radius 100 with a hard edge: the centre sharp, a pixel beyond the circle blurred.
    RectFramebuffer& ring = draw("Calvorin", picture, 0.5, 0.0);
    EXPECT_TRUE(colourNear(ring.pixel(170, 125), toRGBA(picture.at(170, 125)), 1));
    EXPECT_TRUE(colourNear(ring.pixel(40, 40), toRGBA(blurredAt(picture, 40, 40, 0.25)), 2));
    EXPECT_FALSE(colourNear(toRGBA(picture.at(40, 40)), toRGBA(blurredAt(picture, 40, 40, 0.25)), 2));
}

}  // namespace
}  // namespace prasket::test
