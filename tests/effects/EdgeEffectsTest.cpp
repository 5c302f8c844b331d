// Border fill: the bars' geometry, the registry and the controller's switching of units per
// deck, what each built-in edge effect draws into the bars (the blur separable and symmetric),
// and the anti-aliasing and deinterlace passes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "effects/EdgeEffects.h"
#include "effects/FXAAUnit.h"
#include "render/RenderSource.h"

namespace prasket::test {
namespace {

// A deck's source whose frame is one texture.
class PictureSource : public RenderSource {
public:
    // Borrows the texture: the class never deletes the name, so whoever uploaded it must keep it
    // alive while the source is drawn.
    explicit PictureSource(TextureInfo texture, Size size) : texture(texture), size_(size) {}
    Size size() override { return size_; }
    bool bindFrame(uint32_t offset) override
    {
        // The picture is the source's one frame, so a non-zero offset is refused, as is texture
        // name 0. On false nothing has been bound.
        if (offset != 0 || texture.name == 0) return false;
        glBindTexture(texture.target, texture.name);
        return true;
    }
    void unbindFrame(uint32_t) override { glBindTexture(texture.target, 0); }
    TextureInfo texture;
    Size size_;
};

::testing::AssertionResult rectNear(const PluginRect& actual, const PluginRect& expected)
{
    const float a[4] = {actual.x, actual.y, actual.width, actual.height};
    const float e[4] = {expected.x, expected.y, expected.width, expected.height};
    // The 0.05 tolerance lets the tables below give their strips to one decimal: 248.9 stands for
    // 248.889.
    for (int i = 0; i < 4; ++i)
        if (std::abs(a[i] - e[i]) > 0.05f)
            return ::testing::AssertionFailure()
                   << "(" << a[0] << ", " << a[1] << ", " << a[2] << ", " << a[3] << ") instead of (" << e[0] << ", "
                   << e[1] << ", " << e[2] << ", " << e[3] << ")";
    return ::testing::AssertionSuccess();
}

TEST(EdgeEffectGeometry, BarsAndTheStripsNextToThem)
{
    // The strips are the bars measured in media units. In the first case each bar is (1280 - 720)
    // / 2 = 280 wide and 720 pixels show 640 texels, so a strip is 280 x 640 / 720 = 248.9 wide.
    // The far one starts at 640 - 248.9 = 391.1, the centred one at half of that, 195.6. In the
    // second case the scale is 1, so strips are 120 high, starting at 0, 480 - 120 = 360 and 360 /
    // 2 = 180.
    struct Case {
        const char* what;
        PluginRect picture, media;
        bool horizontal;
        PluginRect edge0, edge1, strip0, strip1, centred0;
    } cases[] = {
        {"a narrow picture leaves bars at the sides",
         {280, 0, 720, 720},
         {0, 0, 640, 640},
         true,
         {0, 0, 280, 720},
         {1000, 0, 280, 720},
         {0, 0, 248.9f, 640},
         {391.1f, 0, 248.9f, 640},
         {195.6f, 0, 248.9f, 640}},
        {"a wide picture leaves bars above and below",
         {0, 120, 1280, 480},
         {0, 0, 1280, 480},
         false,
         {0, 0, 1280, 120},
         {0, 600, 1280, 120},
         {0, 0, 1280, 120},
         {0, 360, 1280, 120},
         {0, 180, 1280, 120}},
    };
    for (const Case& c : cases) {
        EdgeEffectRenderData data;
        data.outputRect = {0, 0, 1280, 720};
        data.textureRect = c.picture;
        data.textureCoordRect = c.media;
        EXPECT_EQ(data.isHorizontal(), c.horizontal) << c.what;
        EXPECT_TRUE(rectNear(data.edgeRect(0), c.edge0)) << c.what;
        EXPECT_TRUE(rectNear(data.edgeRect(1), c.edge1)) << c.what;
        // The first argument picks the side and the second the placement: 0 puts the strip against
        // that side's edge of the media, 3 centres it.
        EXPECT_TRUE(rectNear(data.textureEdgeCoordRect(0, 0, 1.0f), c.strip0)) << c.what;
        EXPECT_TRUE(rectNear(data.textureEdgeCoordRect(1, 0, 1.0f), c.strip1)) << c.what;
        EXPECT_TRUE(rectNear(data.textureEdgeCoordRect(0, 3, 1.0f), c.centred0)) << c.what;
    }
}

TEST(EdgeEffectRegistry, EachDefaultGroupRegistersTheFiveTitlesUnderNewTags)
{
    EdgeEffectUtils& titles = EdgeEffectUtils::sharedEdgeEffectUtils();
    // The registry is shared by the whole process and may already hold titles, so the tags are
    // checked relative to the highest one found here.
    const int32_t before = titles.getMaxTag();
    const auto first = EdgeEffectGroup::defaultPluginGroup();
    const auto second = EdgeEffectGroup::defaultPluginGroup();
    const char* const names[5] = {"None", "Blur", "Desaturate", "Invert", "Reflect"};
    for (int i = 0; i < 5; ++i) {
        // The first group takes before + 1 to before + 5 and the second before + 6 to before + 10,
        // though both carry the same names: a tag is not reused for a repeated title.
        EXPECT_EQ(first->units[size_t(i)].first, before + 1 + i);
        EXPECT_EQ(second->units[size_t(i)].first, before + 6 + i);
        EXPECT_EQ(titles.getTitleForTag(before + 1 + i), names[i]);
    }
    EXPECT_EQ(titles.getMaxTag(), before + 10);
    // An unknown title answers tag 0, so 0 can't tell a caller anything about a registered effect.
    EXPECT_EQ(titles.getTagForTitle("No such effect"), 0);
    EXPECT_FALSE(titles.titleExists("No such effect"));
    EXPECT_TRUE(titles.titleExists("Reflect"));
    EXPECT_EQ(titles.allTags().size(), titles.allTitles().size());
}

// Records the begin and end calls it gets.
class RecordingEdgeEffect : public EdgeEffect {
public:
    RecordingEdgeEffect(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void beginUsingSlot(uint32_t slot) override { log.push_back("begin " + name + " " + std::to_string(slot)); }
    void endUsingSlot(uint32_t slot) override { log.push_back("end " + name + " " + std::to_string(slot)); }
    void renderEdgeEffect(const EdgeEffectRenderData&) override { log.push_back("draw " + name); }
    std::string name;
    // A reference, so the log must outlive the effects that write to it.
    std::vector<std::string>& log;
};

TEST(EdgeEffectController, SwitchesEachDecksUnitAndEndsThemAllForANewSize)
{
    // Declared before the group and the controller, so it is destroyed after them: the factories
    // and the units they make refer to it.
    std::vector<std::string> log;
    auto group = std::make_shared<EdgeEffectGroup>();
    // Tags are the size before insertion plus one: blur gets 1 and reflect gets 2. Tag 9, used
    // below, belongs to neither.
    for (const char* name : {"blur", "reflect"})
        group->units.emplace_back(int32_t(group->units.size() + 1),
                                  [name, &log](uint32_t) { return std::make_unique<RecordingEdgeEffect>(name, log); });
    EdgeEffectUnitsController controller(group);
    const PluginSize size{1280, 720};
    controller.getEdgeEffectUnitsWithSize(&size, nullptr, nullptr);
    // Deck A keeps the default slot, which the expected log shows to be 0.
    EdgeEffectRenderData deckA, deckB;
    deckB.slot = 1;
    // Beginning is tracked per slot: blur begins for slot 0 and again for slot 1. Moving deck A to
    // reflect ends blur in slot 0 only, before reflect begins, and leaves deck B's blur running.
    controller.renderEdgeEffect(1, deckA);
    controller.renderEdgeEffect(1, deckB);
    controller.renderEdgeEffect(2, deckA);
    controller.renderEdgeEffect(9, deckA);
    EXPECT_EQ(controller.currentUnit(0), controller.unit(2)) << "a tag without a unit changes nothing";
    // The size is the same as before, yet the call must still end the unit in use in each slot,
    // here reflect in 0 and blur in 1.
    controller.getEdgeEffectUnitsWithSize(&size, nullptr, nullptr);
    const std::vector<std::string> expected = {"begin blur 0", "draw blur",     "begin blur 1",
                                               "draw blur",    "end blur 0",    "begin reflect 0",
                                               "draw reflect", "end reflect 0", "end blur 1"};
    EXPECT_EQ(log, expected);
    // After the units are made anew, a deck has no current unit until it draws again.
    EXPECT_EQ(controller.currentUnit(0), nullptr);
}

TEST(EdgeEffectBlur, WeightsAreNormalisedGaussianTapsOfTheOutputWidth)
{
    const auto weights = BlurEFXPlugin::weightsForWidth(1280.0f);
    // The centre tap counts once and the other 19 weights twice, once per side: 39 taps in all.
    double sum = weights[0];
    for (int k = 1; k < 20; ++k)
        sum += 2.0 * weights[size_t(k)];
    EXPECT_NEAR(sum, 1.0, 1e-5);
    const double sigma = 0.5625 * 19.5;
    // Dividing by the centre weight cancels the normalisation and leaves the bare Gaussian at
    // distance 5: exp(-25 / 240.6), about 0.901.
    EXPECT_NEAR(weights[5] / weights[0], std::exp(-25.0 / (2 * sigma * sigma)), 1e-4);
    const auto tiny = BlurEFXPlugin::weightsForWidth(4.0f);
    EXPECT_EQ(tiny[0], 1.0f) << "below about 5.8 pixels there is no blur";
    EXPECT_EQ(tiny[1], 0.0f);
    const auto wide = BlurEFXPlugin::weightsForWidth(4000.0f);
    // Neighbouring weights differ little at this sigma (the ratio is about 0.9987), so the
    // tolerance is tighter than above.
    EXPECT_NEAR(wide[1] / wide[0], std::exp(-1.0 / (2 * 19.5 * 19.5)), 1e-5) << "sigma stops at 19.5";
}

class EdgeEffectDrawingTest : public EffectGLTest {
protected:
    static constexpr int kOutW = 320, kOutH = 64;

    // Output 320 x 64 with a 192 x 64 picture in the middle: bars of 64 pixels at the sides.
    EdgeEffectRenderData sideBars(PictureSource& source, float level = 1.0f)
    {
        EdgeEffectRenderData data;
        data.outputLevel = level;
        data.outputRect = {0, 0, kOutW, kOutH};
        data.textureRect = {64, 0, 192, 64};
        // As many texels as the picture has pixels on the output, so a bar pixel can be compared
        // with a single texel.
        data.textureCoordRect = {0, 0, 192, 64};
        // Only a pointer is kept: the source must live until the draw is over.
        data.mediaSource = &source;
        return data;
    }

    // Draws the unit into a black target, as the renderer's stage does: blended over the bars.
    RectFramebuffer& drawBars(EdgeEffect& unit, const EdgeEffectRenderData& data)
    {
        // Each call replaces the target, so the reference returned by an earlier call dangles.
        // Read what is needed from one drawing before starting the next.
        target = std::make_unique<RectFramebuffer>(kOutW, kOutH);
        target->bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        // Premultiplied blending: the unit's colour is added as it is and only the background is
        // weighted by the remaining alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        unit.renderEdgeEffect(data);
        glDisable(GL_BLEND);
        RectFramebuffer::unbind();
        return *target;
    }

    std::unique_ptr<RectFramebuffer> target;
};

TEST_F(EdgeEffectDrawingTest, ReflectDesaturateAndInvertFillTheBarsFromThePicturesEdges)
{
    const Picture picture = Picture::gradient(192, 64);
    PictureSource source(upload(picture), {192, 64});
    ReflectEFXPlugin reflect;
    DesaturateEFXPlugin desaturate;
    InvertEFXPlugin invert;
    // x counts from a bar's left end, and 0 and 63 are its outermost columns. In the left bar, x =
    // 63 touches the picture and shows its column 0. The right bar starts at 256, where x = 0
    // touches the picture and shows its last column, 191.
    for (const auto& [x, y] : {std::pair{0, 5}, {30, 40}, {63, 63}}) {
        // The left bar mirrors the picture's first 64 columns; the right bar its last 64.
        RectFramebuffer& mirrored = drawBars(reflect, sideBars(source));
        EXPECT_TRUE(colourNear(mirrored.pixel(x, y), toRGBA(picture.at(63 - x, y)), 1)) << x;
        EXPECT_TRUE(colourNear(mirrored.pixel(256 + x, y), toRGBA(picture.at(191 - x, y)), 1)) << x;

        // Unlike the reflection, these two don't mirror: column x of the left bar shows the
        // picture's column x.
        const Colour c = picture.at(x, y);
        const double grey = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
        RectFramebuffer& grey50 = drawBars(desaturate, sideBars(source, 0.5f));
        // Level 0.5 over the black target leaves half the grey, while the blended alpha stays 1.
        EXPECT_TRUE(colourNear(grey50.pixel(x, y), toRGBA({grey * 0.5, grey * 0.5, grey * 0.5, 1}), 2)) << x;
        RectFramebuffer& inverted = drawBars(invert, sideBars(source));
        EXPECT_TRUE(colourNear(inverted.pixel(x, y), toRGBA({1 - c[0], 1 - c[1], 1 - c[2], 1}), 1)) << x;
    }
    RectFramebuffer& none = drawBars(reflect, sideBars(source, 0.0f));
    EXPECT_TRUE(colourNear(none.pixel(10, 10), {0, 0, 0, 255}, 0)) << "level 0 blends nothing in";
}

// A picture white left of column 32 (or below row 32): the blurred bar shows the same profile
// across the edge in both directions, point-symmetric about the edge.
TEST_F(EdgeEffectDrawingTest, BlurIsSeparableAndSymmetric)
{
    // The kernel follows the width of the whole output, 320, not the 64 pixels of a bar.
    const auto weights = BlurEFXPlugin::weightsForWidth(float(kOutW));
    const auto profile = [&](int d) {  // at distance d + 0.5 on the white side of the edge
        double white = 0;
        // Taps with k >= -d land on white. At d = 0 that is the centre and one side, half the
        // total plus half the centre weight; the black pixel opposite gets the rest, which is why
        // the pairs below add up to 255.
        for (int k = -19; k <= 19; ++k)
            if (d + k >= 0) white += weights[size_t(std::abs(k))];
        return white;
    };
    // The edge sits in the middle of the 64-texel strip. The farthest pixel read is 7 away from it
    // and the kernel reaches 19 further, 26 in all, so no tap of the checked pixels leaves the
    // strip's 32 white or 32 black columns.
    const Picture columns(192, 64, [](int x, int) { return x < 32 ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 0, 255}; });
    const Picture rows(192, 64, [](int, int y) { return y < 32 ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 0, 255}; });
    PictureSource columnSource(upload(columns), {192, 64}), rowSource(upload(rows), {192, 64});
    BlurEFXPlugin blur(2);
    std::vector<int> across, up;
    RectFramebuffer& byColumns = drawBars(blur, sideBars(columnSource));
    for (int d = 0; d < 8; ++d)
        across.push_back(byColumns.pixel(31 - d, 20)[0]);
    for (int d = 0; d < 8; ++d) {
        EXPECT_NEAR(across[size_t(d)], 255 * profile(d), 2) << d;
        EXPECT_NEAR(across[size_t(d)] + byColumns.pixel(32 + d, 20)[0], 255, 2) << "symmetric at " << d;
    }
    RectFramebuffer& byRows = drawBars(blur, sideBars(rowSource));
    // The vertical profile is held against the measured horizontal one, not the formula, so a
    // difference between the two passes shows directly.
    for (int d = 0; d < 8; ++d)
        EXPECT_NEAR(byRows.pixel(20, 31 - d)[0], across[size_t(d)], 1) << "the same kernel upwards at " << d;
    EXPECT_NE(blur.barFramebuffer(0, 0), nullptr);
    blur.endUsingSlot(0);
    EXPECT_EQ(blur.barFramebuffer(0, 0), nullptr) << "a slot given up frees its framebuffers";
}

TEST_F(EdgeEffectDrawingTest, AntiAliasingKeepsFlatPicturesAndSoftensEdges)
{
    constexpr int kSize = 32;
    const Picture flat(kSize, kSize, [](int, int) { return RGBA{90, 140, 200, 255}; });
    const Picture diagonal(kSize, kSize, [](int x, int y) {
        return x > y ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 0, 255};
    });
    FXAAUnit fxaa;
    ASSERT_TRUE(fxaa.hasProgram());
    RectFramebuffer target(kSize, kSize);
    const auto run = [&](const Picture& picture) {
        target.bind();
        fxaa.renderFXAA(upload(picture), {0, 0, kSize, kSize});
        RectFramebuffer::unbind();
    };
    run(flat);
    // The corner and the last column are included because lookups there reach past the picture's
    // border, which must not tint a flat colour.
    for (const auto& [x, y] : {std::pair{0, 0}, {16, 16}, {31, 5}})
        EXPECT_TRUE(colourNear(target.pixel(x, y), {90, 140, 200, 255}, 1));
    run(diagonal);
    int softened = 0;
    for (int i = 2; i < kSize - 2; ++i) {
        // The pixel at x = y + 1 is the first white one beside the staircase. It was 255 before
        // the pass, so a value between 5 and 250 means it was blended with its black neighbours.
        const RGBA edge = target.pixel(i + 1, i);
        if (edge[0] > 5 && edge[0] < 250) ++softened;
    }
    for (int y = 0; y < kSize; y += 3)
        for (int x = 0; x < kSize; x += 3) {
            // Pixels less than 6 columns from the diagonal may be changed by the pass; those
            // farther off must stay as they were.
            if (std::abs(x - y) < 6) continue;
            EXPECT_TRUE(colourNear(target.pixel(x, y), toRGBA(diagonal.at(x, y)), 1)) << "away from the edge";
        }
    EXPECT_GT(softened, kSize / 2) << "the staircase along the diagonal is blended";
    fxaa.renderFXAA({GL_TEXTURE_RECTANGLE, 0}, {0, 0, kSize, kSize});  // no texture: nothing, no error
    // The error flag stays set until it is read, so this also catches an error left by the
    // drawings before.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(EdgeEffectDrawingTest, DeinterlaceKeepsTheEvenFieldOnly)
{
    constexpr int kSize = 16;
    const auto lineAt = [](int line) {
        return Picture(kSize, kSize, [line](int, int y) {
            return y == line ? RGBA{200, 200, 200, 255} : RGBA{0, 0, 0, 255};
        });
    };
    DeinterlaceUnit deinterlace;
    ASSERT_TRUE(deinterlace.hasProgram());
    RectFramebuffer target(kSize, kSize);
    const auto column = [&](const Picture& picture) {
        target.bind();
        deinterlace.renderDeinterlace(upload(picture), {0, 0, kSize, kSize});
        RectFramebuffer::unbind();
        std::vector<int> values;
        // One column is enough, since the test pictures are the same across each row.
        for (int y = 0; y < kSize; ++y)
            values.push_back(target.pixel(7, y)[0]);
        return values;
    };
    const std::vector<int> odd = column(lineAt(7));
    EXPECT_EQ(*std::max_element(odd.begin(), odd.end()), 0) << "a line on an odd row disappears";
    const std::vector<int> even = column(lineAt(6));
    std::vector<int> expected(kSize, 0);
    // The expected peak lies one row after the bright line: row 7, whose own source row is
    // dropped, shows row 6 in full. Rows 6 and 8 get half, which fits a mean of the even rows 4
    // and 6, and of 6 and 8.
    expected[6] = 100;
    expected[7] = 200;
    expected[8] = 100;
    for (int y = 0; y < kSize; ++y)
        EXPECT_NEAR(even[size_t(y)], expected[size_t(y)], 1) << "row " << y;
}

}  // namespace
}  // namespace prasket::test
