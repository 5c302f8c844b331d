// The effects that read texels unfiltered where their lookups fall on texel centres or weigh
// fixed texels (Edges, RGB Delay and its frame queue), drawn over a sharp picture of an odd,
// non-square size and read back whole against their formula computed on the CPU, every pixel
// and channel, over a table of values with the extremes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "EffectsFixture.h"
#include "effects/BuiltInEffects.h"
#include "effects/FrameQueue.h"

namespace prasket::test {
namespace {

constexpr int kW = 37, kH = 23;

// Hard edges in every direction (a checkerboard of 3-texel cells, a diagonal step) over ramps and
// a scatter of single bright texels, so that any lookup that lands on the wrong texel shows.
Picture sharpPicture(int shift = 0)
{
    return Picture(kW, kH, [shift](int x, int y) {
        x += shift;
        const unsigned hash = (unsigned(x) * 73856093u ^ unsigned(y) * 19349663u) % 97;
        const bool cell = (x / 3 + y / 3) % 2 == 0, above = x + 2 * y > 40;
        return RGBA{uint8_t(cell ? 230 : 20), uint8_t(above ? 200 : x * 255 / (kW + 40)),
                    uint8_t(hash < 9 ? 255 : y * 160 / (kH - 1)), 255};
    });
}

// The Sobel at the offset with exact sums of exactly filtered lookups.
Colour edgesAt(const Picture& p, double x, double y, double o)
{
    const auto at = [&](double dx, double dy, int i) { return p.sample(x + dx, y + dy)[size_t(i)]; };
    Colour out{0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const double gx =
            (at(o, -o, i) + 2 * at(o, 0, i) + at(o, o, i)) - (at(-o, -o, i) + 2 * at(-o, 0, i) + at(-o, o, i));
        const double gy =
            (at(-o, o, i) + 2 * at(0, o, i) + at(o, o, i)) - (at(-o, -o, i) + 2 * at(0, -o, i) + at(o, -o, i));
        out[size_t(i)] = std::sqrt(gx * gx + gy * gy);
    }
    return out;
}

class CheaperEffectPassesTest : public BuiltInEffectGLTest {
protected:
    // Success when every channel of every pixel is within the tolerance of the formula at the
    // pixel's centre; else the worst pixel.
    static ::testing::AssertionResult matchesFormula(const RectFramebuffer& actual,
                                                     const std::function<Colour(double, double)>& formula,
                                                     int tolerance)
    {
        const std::vector<uint8_t> a = actual.read();
        int worst = 0, worstX = 0, worstY = 0, worstChannel = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const RGBA expected = toRGBA(formula(x + 0.5, y + 0.5));
                for (int i = 0; i < 4; ++i) {
                    const int off = std::abs(int(a[size_t(y * kW + x) * 4 + size_t(i)]) - int(expected[size_t(i)]));
                    if (off > worst) {
                        worst = off;
                        worstX = x;
                        worstY = y;
                        worstChannel = i;
                    }
                }
            }
        if (worst <= tolerance) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "off by " << worst << " in channel " << worstChannel << " at (" << worstX << ", " << worstY << ")";
    }
};

// The old program's filtered lookups were each rounded to 8 bits before the sums weighed them
// (up to 3 levels off this picture); the unit reads whole texels, so it holds the formula to 1.
TEST_F(CheaperEffectPassesTest, EdgesDrawTheSobelFormulaAtEveryOffset)
{
    const Picture picture = sharpPicture();
    const TextureInfo input = upload(picture);
    const std::unique_ptr<Effect> edges = make(12, {kW, kH});
    ASSERT_TRUE(edges);
    // Offsets 0 to 4 pixels: fractional ones below, at and just above one pixel, where the unit
    // changes programs, whole ones and the widest.
    for (const float v1 : {0.0f, 0.04f, 0.125f, 0.2f, 63.0f / 255.0f, 0.25f, 0.26f, 0.5f, 0.6f, 0.93f, 1.0f}) {
        RectFramebuffer actual(kW, kH);
        draw(*edges, actual, input, {v1, 0.0f, 1.0f});
        EXPECT_TRUE(matchesFormula(
            actual, [&](double x, double y) { return edgesAt(picture, x, y, 4.0 * v1); }, 1))
            << "value 1 = " << v1;
    }
}

// The frames are copied into the queue and mixed texel for texel; past 30 frames the queue draws
// each new frame over its oldest, which must leave every other held frame as it was.
TEST_F(CheaperEffectPassesTest, RGBDelayMixesItsFramesTexelForTexelPastAFullQueue)
{
    for (uint32_t slot = 0; slot < kNumEffectSlots; ++slot)
        queues.push_back(std::make_shared<FrameQueue>(PluginSize{kW, kH}));
    const std::unique_ptr<Effect> delay = make(25, {kW, kH});
    ASSERT_TRUE(delay);
    constexpr uint32_t kSlot = 3;
    delay->beginUsingSlot(kSlot);
    std::vector<Picture> pictures;
    for (int frame = 0; frame < 35; ++frame)
        pictures.push_back(sharpPicture(frame));
    // Frames a tenth of a second apart and a delay of 0.45 s: green comes from two frames back
    // (the oldest one newer than 0.225 s ago), blue from four.
    RectFramebuffer target(kW, kH);
    for (int frame = 0; frame < 35; ++frame)
        draw(*delay, target, upload(pictures[size_t(frame)]), {0.9f, 0.0f, 1.0f + 0.1f * float(frame)}, kSlot);
    const auto mixed = [&](double x, double y) {
        const int tx = int(x), ty = int(y);
        return Colour{pictures[34].at(tx, ty)[0], pictures[32].at(tx, ty)[1], pictures[30].at(tx, ty)[2], 1.0};
    };
    EXPECT_TRUE(matchesFormula(target, mixed, 0));
    delay->endUsingSlot(kSlot);
}

}  // namespace
}  // namespace prasket::test
