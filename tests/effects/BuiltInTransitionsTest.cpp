// The built-in transitions drawn through the transition unit controller, read back and compared
// with what each must show: the picture at either end of the crossfader, and at the middle the
// geometry or formula of each transition.
#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "TransitionFixture.h"
#include "effects/GLSLTransitions.h"
#include "effects/GridTransition.h"
#include "render/AlertCapture.h"

namespace prasket::test {
namespace {

constexpr Colour kTransparent{0, 0, 0, 0};

double smoothstep(double edge0, double edge1, double x)
{
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

Colour mixColours(const Colour& a, const Colour& b, double t)
{
    Colour out{};
    for (int k = 0; k < 4; ++k)
        out[k] = a[k] * (1.0 - t) + b[k] * t;
    return out;
}

Colour opaque(Colour c)
{
    c[3] = 1.0;
    return c;
}

// True for the reddish deck A, false for the bluish deck B.
bool looksLikeA(RGBA c)
{
    return c[0] > c[2];
}

class BuiltInTransitionTest : public TransitionTest {
protected:
    Colour a(int x, int y) const { return pictureA.texel(x, y); }
    Colour b(int x, int y) const { return pictureB.texel(x, y); }

    // The cells of an n x n grid whose pixels all match the one model or the other; answers the
    // cells that match the second, and fails for a cell that matches neither.
    ::testing::AssertionResult gridCells(const Picture& picture, int n,
                                         const std::function<Colour(bool second, int x, int y)>& model,
                                         std::set<int>* secondCells)
    {
        const int cellWidth = kWidth / n, cellHeight = kHeight / n;
        for (int cell = 0; cell < n * n; ++cell) {
            const int x0 = (cell % n) * cellWidth, y0 = (cell / n) * cellHeight;
            bool matched[2] = {true, true};
            for (int second = 0; second < 2; ++second)
                for (int y = y0; y < y0 + cellHeight && matched[second]; ++y)
                    for (int x = x0; x < x0 + cellWidth && matched[second]; ++x) {
                        const Colour want = model(second != 0, x, y);
                        const RGBA got = picture.at(x, y);
                        for (int k = 0; k < 4; ++k)
                            if (std::abs(got[k] - want[k] * 255.0) > 2.5) matched[second] = false;
                    }
            if (!matched[0] && !matched[1]) return ::testing::AssertionFailure() << "cell " << cell << " is neither";
            if (matched[1]) secondCells->insert(cell);
        }
        return ::testing::AssertionSuccess();
    }

    // Small copies of the whole picture, one per cell.
    Colour smallCopy(bool second, int n, int x, int y) const
    {
        const int cellWidth = kWidth / n, cellHeight = kHeight / n;
        const double sx = (x + 0.5 - (x / cellWidth) * cellWidth) * n;
        const double sy = (y + 0.5 - (y / cellHeight) * cellHeight) * n;
        return (second ? pictureB : pictureA).sample(sx, sy);
    }
};

TEST_F(BuiltInTransitionTest, EveryTagShowsThePictureOfTheEndTheCrossfaderIsAt)
{
    struct EndCase {
        int32_t tag;
        bool secondAt0, secondAt1;
    };
    std::vector<EndCase> cases;
    for (int32_t tag = 0; tag <= 30; ++tag)
        cases.push_back({tag, false, true});
    cases[27] = {27, true, true};    // Background Left: always deck B
    cases[28] = {28, false, false};  // Background Right: always deck A
    cases[30] = {30, true, false};   // Stay Reverse
    cases.push_back({0xFFFF, false, true});
    cases.push_back({77, false, true});  // no unit, no plug-in: the default crossfade

    for (const EndCase& end : cases) {
        for (const float mix : {0.0f, 1.0f}) {
            SCOPED_TRACE("tag " + std::to_string(end.tag) + " at mix " + std::to_string(int(mix)));
            fillTarget({0, 255, 0, 255});
            render(end.tag, crossfadeRecord(mix, 0.5f));
            const bool second = mix == 0.0f ? end.secondAt0 : end.secondAt1;
            EXPECT_TRUE(matches(
                readTarget(), [&](int x, int y) { return second ? b(x, y) : a(x, y); }, 0));
        }
    }
}

// The weights a unit gives for its picture (so that the mix may be drawn another way) must be
// the ones it draws with; a unit that draws anything but a weighted sum gives none.
TEST_F(BuiltInTransitionTest, CrossfadeWeightsAreThoseTheUnitDrawsWith)
{
    for (const int32_t tag : {1, 77}) {  // Dissolve; no unit: the default crossfade
        for (const float mix : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
            SCOPED_TRACE("tag " + std::to_string(tag) + " at mix " + std::to_string(mix));
            CrossfadeWeights w;
            ASSERT_TRUE(controller.crossfadeWeights(tag, mix, w));
            fillTarget({0, 255, 0, 255});
            render(tag, crossfadeRecord(mix));
            EXPECT_TRUE(matches(
                readTarget(),
                [&](int x, int y) {
                    Colour c{};
                    for (int k = 0; k < 3; ++k)
                        c[k] = w.colourA * a(x, y)[k] + w.colourB * b(x, y)[k];
                    c[3] = w.alphaA * a(x, y)[3] + w.alphaB * b(x, y)[3];
                    return c;
                },
                1));
        }
    }
    CrossfadeWeights w;
    for (const int32_t tag : {2, 6, 9, 17, 26})  // Difference, Slide, Wipe H, Fade To Black, Iris
        EXPECT_FALSE(controller.crossfadeWeights(tag, 0.5f, w)) << "tag " << tag;
}

TEST_F(BuiltInTransitionTest, EveryTagAtTheMiddleFollowsItsGeometryOrFormula)
{
    const double maxRadius = std::hypot((2.0 + kHeight) / 2.0, (kWidth + 2.0) / 2.0);
    const auto iris = [&](int x, int y) { return std::hypot(x + 0.5 - kWidth / 2.0, y + 0.5 - kHeight / 2.0); };
    const auto lumaOf = [](const Colour& c, double dist) {
        return (c[0] + c[1] + c[2]) * (1.0 - 2.0 * dist) * 0.33333 + dist;
    };
    const double third2 = smoothstep(0.333, 0.666, 0.5);
    const auto pixels = [this](std::function<Colour(int, int)> model) {
        return [this, model](const Picture& picture) { return matches(picture, model); };
    };
    const auto everywhere = [&](Colour colour) { return pixels([colour](int, int) { return colour; }); };
    const auto showsA = pixels([&](int x, int y) { return a(x, y); });
    const auto showsB = pixels([&](int x, int y) { return b(x, y); });
    const auto grid = [&](bool tiles) {
        return [&, tiles](const Picture& picture) -> ::testing::AssertionResult {
            std::set<int> secondCells;
            const auto model = [&](bool second, int x, int y) {
                return tiles ? (second ? b(x, y) : a(x, y)) : smallCopy(second, 8, x, y);
            };
            auto result = gridCells(picture, 8, model, &secondCells);
            if (!result) return result;
            // One more cell per 1/66 of the crossfade past 5 %: 29 at the middle.
            if (secondCells.size() != 29) return ::testing::AssertionFailure() << secondCells.size() << " cells of B";
            return ::testing::AssertionSuccess();
        };
    };

    struct MidCase {
        int32_t tag;
        float value1;
        uint8_t holdIndex;
        std::function<::testing::AssertionResult(const Picture&)> check;
    };
    const std::vector<MidCase> cases = {
        // Dissolve: B m + A (1 - m)^2.
        {1, 0.0f, 0, pixels([&](int x, int y) {
             Colour c{};
             for (int k = 0; k < 3; ++k)
                 c[k] = 0.25 * a(x, y)[k] + 0.5 * b(x, y)[k];
             c[3] = 1.0;
             return c;
         })},
        {2, 0.0f, 0, pixels([&](int x, int y) {
             Colour c{};
             for (int k = 0; k < 3; ++k)
                 c[k] = std::abs(a(x, y)[k] - b(x, y)[k]);
             c[3] = 1.0;
             return c;
         })},
        {3, 0.0f, 0, pixels([&](int x, int y) {
             Colour c{};
             for (int k = 0; k < 4; ++k)
                 c[k] = a(x, y)[k] * b(x, y)[k];
             return c;
         })},
        {4, 0.0f, 0, pixels([&](int x, int y) {
             Colour c{};
             for (int k = 0; k < 4; ++k)
                 c[k] = std::min(a(x, y)[k], b(x, y)[k]);
             return c;
         })},
        {5, 0.0f, 0, pixels([&](int x, int y) {
             Colour c{};
             for (int k = 0; k < 4; ++k)
                 c[k] = std::max(a(x, y)[k], b(x, y)[k]);
             return c;
         })},
        // Slide: A half out to the left, B half in from the right.
        {6, 0.0f, 0,
         pixels([&](int x, int y) { return x < kWidth / 2 ? a(x + kWidth / 2, y) : b(x - kWidth / 2, y); })},
        {7, 0.0f, 0, showsA},
        {8, 0.0f, 0, showsB},
        // Wipe H, hard at value 0 and with a band of 2 x 12 pixels at 0.5.
        {9, 0.0f, 0, pixels([&](int x, int y) { return x < kWidth / 2 ? a(x, y) : b(x, y); })},
        {9, 0.5f, 0, pixels([&](int x, int y) {
             return mixColours(a(x, y), b(x, y), smoothstep(36.0, 60.0, (x + 0.5) * 0.75 + 12.0));
         })},
        {10, 0.5f, 0, pixels([&](int x, int y) {
             return mixColours(a(x, y), b(x, y), smoothstep(24.0, 40.0, (y + 0.5) * 0.75 + 8.0));
         })},
        {11, 0.0f, 0, showsB},
        // The flips are edge-on at the middle: nothing covers the cleared target.
        {12, 0.0f, 0, everywhere(kTransparent)},
        {13, 0.0f, 0, everywhere(kTransparent)},
        // RGB: red already B, green half way, blue still A; value 1 is order 5 (green first).
        {14, 0.0f, 0, pixels([&](int x, int y) {
             return opaque({b(x, y)[0], a(x, y)[1] + (b(x, y)[1] - a(x, y)[1]) * third2, a(x, y)[2], 1.0});
         })},
        {14, 1.0f, 0, pixels([&](int x, int y) {
             return opaque({a(x, y)[0] + (b(x, y)[0] - a(x, y)[0]) * third2, b(x, y)[1], a(x, y)[2], 1.0});
         })},
        // With deck B held the crossfade runs from B: red already A, blue still B.
        {14, 0.0f, 1, pixels([&](int x, int y) {
             return opaque({a(x, y)[0], b(x, y)[1] + (a(x, y)[1] - b(x, y)[1]) * third2, b(x, y)[2], 1.0});
         })},
        // Luma keys: the held deck's dark (or bright) parts give way first.
        {15, 0.0f, 0, pixels([&](int x, int y) {
             return mixColours(b(x, y), a(x, y), smoothstep(0.495, 0.505, lumaOf(a(x, y), 0.005)));
         })},
        {15, 1.0f, 0, pixels([&](int x, int y) {
             return mixColours(b(x, y), a(x, y), smoothstep(0.305, 0.695, lumaOf(a(x, y), 0.195)));
         })},
        {15, 0.0f, 1, pixels([&](int x, int y) {
             return mixColours(a(x, y), b(x, y), smoothstep(0.495, 0.505, lumaOf(b(x, y), 0.005)));
         })},
        {16, 0.0f, 0, pixels([&](int x, int y) {
             return mixColours(b(x, y), a(x, y), smoothstep(0.495, 0.505, 1.0 - lumaOf(a(x, y), 0.005)));
         })},
        {17, 0.0f, 0, everywhere(kTransparent)},
        // Cube: both faces at 45 degrees, A turned away to the left, B coming in on the right; each
        // face shrinks towards its far edge at the border of the frame.
        {18, 0.0f, 0,
         [&](const Picture& picture) -> ::testing::AssertionResult {
             const double eye = 1.0 / std::tan(20.0 * std::numbers::pi / 180.0), k = std::sqrt(0.5);
             for (int x = 0; x < kWidth; ++x) {
                 const double ndcX = (x + 0.5) / kWidth * 2.0 - 1.0;
                 if (std::abs(ndcX) < 0.05) continue;
                 // The point of A's face (turned 45 degrees) seen at -|ndcX|, and its depth.
                 const double n = -std::abs(ndcX);
                 const double u = (n * (eye + 1.0 - k) + k * eye) / (k * (eye + n));
                 const double halfHeight = eye / (eye - (k * u - (1.0 - k))) * kHeight / 2.0;
                 for (int y = 0; y < kHeight; ++y) {
                     const double fromMiddle = std::abs(y + 0.5 - kHeight / 2.0);
                     if (std::abs(fromMiddle - halfHeight) < 1.5) continue;
                     const RGBA c = picture.at(x, y);
                     const bool covered = fromMiddle < halfHeight;
                     if (covered ? c[3] != 255 || looksLikeA(c) != (ndcX < 0.0) : c != RGBA{0, 0, 0, 0})
                         return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
                 }
             }
             return ::testing::AssertionSuccess();
         }},
        {19, 1.0f, 0, grid(false)},
        {20, 1.0f, 0, grid(false)},  // the middle phase: small copies of A change to small copies of B
        {21, 1.0f, 0, grid(true)},
        {22, 0.0f, 0, showsB},
        // Squeeze: each picture whole in its half.
        {23, 0.0f, 0, pixels([&](int x, int y) {
             return x < kWidth / 2 ? pictureA.sample((x + 0.5) * 2.0, y + 0.5)
                                   : pictureB.sample((x - kWidth / 2 + 0.5) * 2.0, y + 0.5);
         })},
        {24, 0.0f, 0, pixels([&](int x, int y) {
             return y < kHeight / 2 ? pictureA.sample(x + 0.5, (y + 0.5) * 2.0)
                                    : pictureB.sample(x + 0.5, (y - kHeight / 2 + 0.5) * 2.0);
         })},
        {25, 0.0f, 0, showsA},  // the strobe starts on A
        // Iris: a circle of the deck coming in, half the full radius, its soft band just inside.
        {26, 0.0f, 0, pixels([&](int x, int y) {
             return opaque(mixColours(b(x, y), a(x, y), smoothstep(maxRadius / 2 - 2.0, maxRadius / 2, iris(x, y))));
         })},
        {26, 0.0f, 1, pixels([&](int x, int y) {
             return opaque(mixColours(a(x, y), b(x, y), smoothstep(maxRadius / 2 - 2.0, maxRadius / 2, iris(x, y))));
         })},
        {27, 0.0f, 0, showsB},
        {28, 0.0f, 0, showsA},
        {29, 0.0f, 0, pixels([&](int x, int y) { return mixColours(a(x, y), b(x, y), 0.5); })},
        {30, 0.0f, 0, showsA},
    };

    for (const MidCase& mid : cases) {
        SCOPED_TRACE("tag " + std::to_string(mid.tag) + " value " + std::to_string(mid.value1) + " hold " +
                     std::to_string(mid.holdIndex));
        RenderTransitionAttributes record = crossfadeRecord(0.5f, mid.value1);
        record.holdIndex = mid.holdIndex;
        fillTarget({0, 255, 0, 255});
        render(mid.tag, record);
        EXPECT_TRUE(mid.check(readTarget()));
    }
}

TEST_F(BuiltInTransitionTest, WithoutARecordTheFixedPipelineUnitsDrawNothing)
{
    for (const int32_t tag : {1, 6, 7, 8, 11, 12, 13, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 30}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        fillTarget({0, 255, 0, 255});
        render(tag, nullptr, textureA, textureB);
        EXPECT_TRUE(matches(
            readTarget(),
            [](int, int) {
                return Colour{0, 1, 0, 1};
            },
            0));
    }
}

// A deck without a picture reads as transparent black: nothing of the frame before remains.
TEST_F(BuiltInTransitionTest, AMissingPictureLeavesTransparentBlackNotTheFrameBefore)
{
    struct MissingCase {
        int32_t tag;
        float mix;
        bool firstMissing;
        std::function<Colour(int, int)> model;
    };
    const std::vector<MissingCase> cases = {
        {8, 0.5f, false, [](int, int) { return kTransparent; }},  // Cut already on the missing B
        {1, 0.5f, true,
         [&](int x, int y) {
             const Colour c = b(x, y);
             return Colour{c[0] * 0.5, c[1] * 0.5, c[2] * 0.5, 0.5};
         }},
        {6, 0.5f, false, [&](int x, int y) { return x < kWidth / 2 ? a(x + kWidth / 2, y) : kTransparent; }},
        {21, 0.5f, false, [&](int x, int y) { return looksLikeA(pictureA.at(x, y)) ? a(x, y) : kTransparent; }},
        {18, 0.0f, true, [](int, int) { return kTransparent; }},
    };
    for (const MissingCase& missing : cases) {
        SCOPED_TRACE("tag " + std::to_string(missing.tag));
        fillTarget({0, 255, 0, 255});
        const RenderTransitionAttributes record = crossfadeRecord(missing.mix, 0.0f);
        render(missing.tag, &record, missing.firstMissing ? 0 : textureA, missing.firstMissing ? textureB : 0);
        const Picture picture = readTarget();
        if (missing.tag == 21) {
            // Grid 3 at value 0: 2 x 2 tiles, those of B empty.
            int empty = 0;
            for (const auto& [x, y] : {std::pair{24, 16}, {72, 16}, {24, 48}, {72, 48}}) {
                const RGBA c = picture.at(x, y);
                if (c == RGBA{0, 0, 0, 0})
                    ++empty;
                else
                    EXPECT_TRUE(colourNear(c, pictureA.at(x, y), 0));
            }
            EXPECT_EQ(empty, 2);  // the cells below (4 + 2) x 0.45 - 1 have changed
            continue;
        }
        EXPECT_TRUE(matches(picture, missing.model));
    }
}

TEST_F(BuiltInTransitionTest, FadeToBlackDimsAWhole)
{
    render(17, crossfadeRecord(0.25f));
    EXPECT_TRUE(matches(readTarget(), [&](int x, int y) {
        const Colour c = a(x, y);
        return Colour{c[0] * 0.5, c[1] * 0.5, c[2] * 0.5, 0.5};
    }));
}

// The flips turn the picture about its middle in perspective: a quarter of the way A has turned
// 45 degrees, its near edge grown past the frame's left border and its far edge shrunk.
TEST_F(BuiltInTransitionTest, FlipsTurnThePictureInPerspective)
{
    const double eye = 1.0 / std::tan(20.0 * std::numbers::pi / 180.0), k = std::sqrt(0.5);
    const double nearEdge = -k * eye / (eye - k), farEdge = k * eye / (eye + k);  // where x = -1 and 1 land
    for (const int32_t tag : {12, 13}) {
        SCOPED_TRACE("tag " + std::to_string(tag));
        render(tag, crossfadeRecord(0.25f));
        const Picture picture = readTarget();
        const bool vertical = tag == 13;
        const int extent = vertical ? kHeight : kWidth;
        for (int along = 0; along < extent; ++along) {
            const double ndc = (along + 0.5) / extent * 2.0 - 1.0;
            // Flip V turns the other way: its near edge is at the top.
            const double position = vertical ? -ndc : ndc;
            if (std::abs(position - farEdge) < 0.05) continue;
            const RGBA c = vertical ? picture.at(kWidth / 2, along) : picture.at(along, kHeight / 2);
            if (position < farEdge && position > nearEdge) {
                EXPECT_TRUE(c[3] == 255 && looksLikeA(c)) << along;
            } else {
                EXPECT_EQ(c, (RGBA{0, 0, 0, 0})) << along;
            }
        }
    }
}

TEST_F(BuiltInTransitionTest, StrobeAlternatesAtTheRateOfItsValue)
{
    struct Frame {
        float mix;
        double time;
        bool second;
    };
    struct StrobeCase {
        float value1;
        std::vector<Frame> frames;
    };
    const std::vector<StrobeCase> cases = {
        // One change per 0.05 s at value 0; the ends of the crossfader override it.
        {0.0f,
         {{0.5f, 1.00, true},
          {0.5f, 1.04, true},
          {0.5f, 1.06, false},
          {0.05f, 1.20, false},
          {0.95f, 1.21, true},
          {0.5f, 1.22, true}}},
        // One per 0.5 s at value 1; a render time that went back restarts the period from there.
        {1.0f,
         {{0.5f, 1.00, true},
          {0.5f, 1.40, true},
          {0.5f, 1.51, false},
          {0.5f, 0.20, false},
          {0.5f, 0.69, false},
          {0.5f, 0.71, true}}},
    };
    for (const StrobeCase& strobe : cases) {
        const PluginSize size{float(kWidth), float(kHeight)};
        controller.getTransitionUnitsWithSize(&size, nullptr, nullptr);  // a fresh strobe
        for (const Frame& frame : strobe.frames) {
            SCOPED_TRACE("value " + std::to_string(strobe.value1) + " time " + std::to_string(frame.time));
            RenderTransitionAttributes record = crossfadeRecord(frame.mix, strobe.value1);
            record.renderTime = frame.time;
            render(25, record);
            EXPECT_EQ(looksLikeA(readTarget().at(10, 10)), !frame.second);
        }
    }
}

TEST_F(BuiltInTransitionTest, GridSizeFollowsTheValue)
{
    auto* grid = dynamic_cast<GridTransition*>(controller.transitionUnit(19));
    ASSERT_NE(grid, nullptr);
    for (const auto& [value1, size] : {std::pair{0.0f, 2}, {0.5f, 5}, {1.0f, 8}, {1.7f, 8}, {-0.3f, 2}}) {
        render(19, crossfadeRecord(0.5f, value1));
        EXPECT_EQ(grid->gridWidth(), size) << value1;
        EXPECT_EQ(grid->gridHeight(), size) << value1;
    }
}

// Within one crossfade the tiles of Grid 3 change over one by one and never back.
TEST_F(BuiltInTransitionTest, GridCellsChangeOverOneByOneInOneOrder)
{
    std::set<int> before;
    for (float mix = 0.1f; mix < 0.95f; mix += 0.05f) {
        render(21, crossfadeRecord(mix, 1.0f));
        std::set<int> changed;
        ASSERT_TRUE(gridCells(
            readTarget(), 8, [&](bool second, int x, int y) { return second ? b(x, y) : a(x, y); }, &changed));
        EXPECT_EQ(int(changed.size()), std::max(0, int(std::ceil(66.0f * (mix - 0.05f))) - 1)) << mix;
        EXPECT_TRUE(std::includes(changed.begin(), changed.end(), before.begin(), before.end())) << mix;
        before = changed;
    }
}

// A GLSL unit whose program could not be built still crossfades, and says why once.
TEST_F(BuiltInTransitionTest, AGLSLUnitWithoutItsProgramCrossfades)
{
    AlertCapture alerts;
    ::testing::internal::CaptureStderr();
    const PluginSize size{float(kWidth), float(kHeight)};
    GLSLThreeWayTransition unit("no such program", &size);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(unit.programObject(), 0u);
    EXPECT_FALSE(alerts.alerts.empty());

    RenderTransitionAttributes record = crossfadeRecord(0.25f);
    const PluginRect rect{0.0f, 0.0f, float(kWidth), float(kHeight)};
    const TextureInfo first{GL_TEXTURE_RECTANGLE, textureA}, second{GL_TEXTURE_RECTANGLE, textureB};
    target->beginUpdate(kProjectionPerspective, GL_DEPTH_BUFFER_BIT);
    unit.renderTransitionIntoRect(&rect, &first, &second, &record, &record.value1);
    target->endUpdate();
    EXPECT_TRUE(matches(readTarget(), [&](int x, int y) { return mixColours(a(x, y), b(x, y), 0.25); }));
}

}  // namespace
}  // namespace prasket::test
