// The homography against hand-computed cases and the validity tests that refuse twisted and
// concave quads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "advout/MappingGeometry.h"

namespace prasket {
namespace {

constexpr double kW = 640.0, kH = 480.0;

ProjectionMapping mappingWithCorners(const std::array<CornerPoint, 4>& corners)
{
    ProjectionMapping mapping;
    for (unsigned index = 0; index < 4; ++index)
        mapping.setPoint(corners[index], index);
    return mapping;
}

struct HomographyCase {
    std::string name;
    std::array<CornerPoint, 4> corners;  // mapping coordinates, 0 BL, 1 TL, 2 TR, 3 BR
    Homography expected;                 // worked out by hand, h22 = 1
};

TEST(OutputHomography, MatchesHandComputedMatricesAndCarriesCornersOntoCorners)
{
    // A translation by 0.25 right and 0.125 up is 80 and 40 pixels of a 640 x 480 output.
    // The perspective case is H = [1 0 0; 0 1 0; 1/1280 0 1]: (640, 0) goes to (640/1.5, 0) =
    // (426.667, 0), (640, 480) to (426.667, 320); in mapping coordinates x = 2X/640 - 1 and
    // y = (Y - 240) / 320.
    const double third = 426.0 + 2.0 / 3.0;
    const float xRight = float(2.0 * third / kW - 1.0);
    const std::vector<HomographyCase> cases = {
        {"identity", {{{-1, -0.75f}, {-1, 0.75f}, {1, 0.75f}, {1, -0.75f}}}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"translation",
         {{{-0.75f, -0.625f}, {-0.75f, 0.875f}, {1.25f, 0.875f}, {1.25f, -0.625f}}},
         {1, 0, 80, 0, 1, 40, 0, 0, 1}},
        {"perspective",
         {{{-1, -0.75f}, {-1, 0.75f}, {xRight, 0.25f}, {xRight, -0.75f}}},
         {1, 0, 0, 0, 1, 0, 1.0 / 1280.0, 0, 1}},
    };
    const Quad source{PlanePoint{0, 0}, PlanePoint{kW, 0}, PlanePoint{kW, kH}, PlanePoint{0, kH}};
    for (const HomographyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProjectionMapping mapping = mappingWithCorners(c.corners);
        const auto h = outputHomography(mapping);
        ASSERT_TRUE(h.has_value());
        for (size_t i = 0; i < 9; ++i)
            EXPECT_NEAR((*h)[i], c.expected[i], 1e-4) << "element " << i;
        const Quad corners = mappingPixelCorners(mapping);
        const Quad destination{corners[0], corners[3], corners[2], corners[1]};
        for (unsigned i = 0; i < 4; ++i) {
            const PlanePoint mapped = applyHomography(*h, source[i]);
            EXPECT_NEAR(mapped.x, destination[i].x, 1e-4) << "corner " << i;
            EXPECT_NEAR(mapped.y, destination[i].y, 1e-4) << "corner " << i;
        }
    }
}

TEST(OutputHomography, GLMatrixKeepsZAndTakesTheHomogeneousRow)
{
    const Homography h{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto m = glMatrixFromHomography(h);
    const std::array<float, 16> expected{1, 4, 0, 7, 2, 5, 0, 8, 0, 0, 1, 0, 3, 6, 0, 9};
    EXPECT_EQ(m, expected);
}

TEST(OutputHomography, CollinearCornersHaveNone)
{
    const ProjectionMapping line = mappingWithCorners({{{-1, 0}, {-0.5f, 0}, {0.5f, 0}, {1, 0}}});
    EXPECT_FALSE(outputHomography(line).has_value());
}

TEST(QuadValidity, TwistedAndConcaveQuadsAreRefused)
{
    struct Case {
        std::string name;
        std::array<CornerPoint, 4> corners;
        QuadShape shape;
    };
    const std::vector<Case> cases = {
        {"the whole output", {{{-1, -0.75f}, {-1, 0.75f}, {1, 0.75f}, {1, -0.75f}}}, QuadShape::Convex},
        {"a convex keystone", {{{-1, -0.75f}, {-0.5f, 0.5f}, {0.6f, 0.7f}, {1, -0.75f}}}, QuadShape::Convex},
        // Corner 1 dragged right of corner 2: the left edge crosses the right edge.
        {"top-left past top-right", {{{-1, -0.75f}, {1.5f, 0.75f}, {1, 0.75f}, {1, -0.75f}}}, QuadShape::SidesCross},
        {"bottom-left past bottom-right",
         {{{1.5f, -0.75f}, {-1, 0.75f}, {1, 0.75f}, {1, -0.75f}}},
         QuadShape::SidesCross},
        // Corner 1 dragged below corner 0: the top edge crosses the bottom edge.
        {"top-left below bottom-left",
         {{{-1, -0.75f}, {-1, -1.0f}, {1, 0.75f}, {1, -0.75f}}},
         QuadShape::TopBottomCross},
        {"bottom-left inside", {{{0.5f, 0.25f}, {-1, 0.75f}, {1, 0.75f}, {1, -0.75f}}}, QuadShape::ConcaveAt0Or2},
        {"top-right inside", {{{-1, -0.75f}, {-1, 0.75f}, {-0.5f, -0.25f}, {1, -0.75f}}}, QuadShape::ConcaveAt0Or2},
        {"top-left inside", {{{-1, -0.75f}, {0.5f, -0.25f}, {1, 0.75f}, {1, -0.75f}}}, QuadShape::ConcaveAt1Or3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Quad corners = mappingPixelCorners(mappingWithCorners(c.corners));
        EXPECT_EQ(classifyQuad(corners), c.shape);
        EXPECT_EQ(refusedQuadTriangles(corners).has_value(), c.shape != QuadShape::Convex);
    }
}

TEST(QuadValidity, CrossingEdgesSplitAtTheirCrossingPoint)
{
    // Left edge (0,0)-(10,10) and right edge (10,0)-(0,10) cross at (5,5).
    const Quad twisted{PlanePoint{0, 0}, PlanePoint{10, 10}, PlanePoint{10, 0}, PlanePoint{0, 10}};
    PlanePoint crossing;
    ASSERT_EQ(classifyQuad(twisted, &crossing), QuadShape::SidesCross);
    EXPECT_NEAR(crossing.x, 5.0, 1e-9);
    EXPECT_NEAR(crossing.y, 5.0, 1e-9);
    const auto triangles = refusedQuadTriangles(twisted);
    ASSERT_TRUE(triangles.has_value());
    EXPECT_NEAR((*triangles)[2].x, 5.0, 1e-9);
    EXPECT_NEAR((*triangles)[3].y, 5.0, 1e-9);
    // Parallel segments never cross; touching ends do.
    EXPECT_FALSE(intersectLineSegments({0, 0}, {0, 10}, {5, 0}, {5, 10}, nullptr));
    EXPECT_TRUE(intersectLineSegments({0, 0}, {10, 0}, {10, 0}, {10, 10}, nullptr));
}

TEST(EditorGeometry, ViewportFitsTheWidthAndPointsMapBack)
{
    // A tall view: the 4:3 picture at full width, centred vertically.
    const Rect tall = scaledViewportRect({0, 0, 400, 600}, {640, 480});
    EXPECT_DOUBLE_EQ(tall.y, 150.0);
    EXPECT_DOUBLE_EQ(tall.height, 300.0);
    // A wide view overflows vertically.
    const Rect wide = scaledViewportRect({0, 0, 800, 300}, {640, 480});
    EXPECT_DOUBLE_EQ(wide.y, -150.0);
    EXPECT_DOUBLE_EQ(wide.height, 600.0);
    // The viewport's corners are the reset corners of 4:3.
    const CornerPoint topRight = viewPointToMapping({400, 450}, tall);
    EXPECT_FLOAT_EQ(topRight.x, 1.0f);
    EXPECT_FLOAT_EQ(topRight.y, 0.75f);
}

TEST(EditorGeometry, TheNearestCornerIsGrabbedAndTiesGoToTheLowerIndex)
{
    const ProjectionMapping mapping;
    EXPECT_EQ(closestCorner(mapping, {-5.0f, -5.0f}), 0);
    EXPECT_EQ(closestCorner(mapping, {0.9f, 0.7f}), 2);
    EXPECT_EQ(closestCorner(mapping, {0.0f, 0.0f}), 0);   // equally far from all four
    EXPECT_EQ(closestCorner(mapping, {0.0f, 0.75f}), 1);  // between 1 and 2
}

}  // namespace
}  // namespace prasket
