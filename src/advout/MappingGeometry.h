// The plane geometry of a projection mapping: where its corners lie in the output's pixels, in
// the editor's view and in the unit square; the validity tests that tell a twisted or concave
// quad from a convex one; and the homography (OpenCV's findHomography) that carries the output
// rectangle onto a convex quad. Plain functions without GL or state, callable on any thread.
#pragma once

#include <array>
#include <optional>

#include "advout/ProjectionMapping.h"
#include "render/Geometry.h"

namespace prasket {

struct PlanePoint {
    double x = 0.0;
    double y = 0.0;
};

using Quad = std::array<PlanePoint, 4>;
// Row order: h00 h01 h02 / h10 h11 h12 / h20 h21 h22.
using Homography = std::array<double, 9>;

// The corners of `mapping` in mapping pixels (the output rectangle 0..w x 0..h), corner order.
Quad mappingPixelCorners(const ProjectionMapping& mapping);

// Whether the segments A-B and C-D cross: their lines meet (not parallel) at a point that lies in
// the bounding boxes of both segments, edges included. The meeting point of the two lines is
// written to `crossing` whenever one is given.
bool intersectLineSegments(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d, PlanePoint* crossing);
// Strictly inside the triangle: the three edge cross products have one sign and none is zero.
bool pointStrictlyInsideTriangle(PlanePoint p, PlanePoint t0, PlanePoint t1, PlanePoint t2);

// What a quad of corners 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right is, by the
// first test that holds.
enum class QuadShape {
    Convex,
    SidesCross,      // the left edge 0-1 crosses the right edge 2-3
    TopBottomCross,  // the top edge 1-2 crosses the bottom edge 3-0
    ConcaveAt0Or2,   // corner 0 or 2 lies inside the triangle of the other three
    ConcaveAt1Or3,   // corner 1 or 3 lies inside the triangle of the other three
};
// The shape, and for crossing edges the crossing point in `crossing`.
QuadShape classifyQuad(const Quad& corners, PlanePoint* crossing = nullptr);
// The two triangles (six points) in which a refused quad is shown; none for a convex one.
std::optional<std::array<PlanePoint, 6>> refusedQuadTriangles(const Quad& corners);

// The homography H with H(source[i]) = destination[i] for the four point pairs; none when OpenCV
// finds none (three of the points on one line).
std::optional<Homography> findQuadHomography(const Quad& source, const Quad& destination);
// The homography that carries the rectangle (0, 0)-(w, h) onto the mapping's corners; none for
// a degenerate quad.
std::optional<Homography> outputHomography(const ProjectionMapping& mapping);
// `point` carried by `h` (with the homogeneous division).
PlanePoint applyHomography(const Homography& h, PlanePoint point);
// The GL matrix (column order) that applies `h` to x and y, keeps z and takes the homogeneous
// coordinate from the third row of `h`.
std::array<float, 16> glMatrixFromHomography(const Homography& h);

// The viewport in which a picture of `imageSize` is shown in the view rectangle `view`: the
// view's full width at the picture's aspect ratio, centred vertically (it may overflow).
Rect scaledViewportRect(Rect view, Size imageSize);
// A view point as mapping coordinates for that viewport.
CornerPoint viewPointToMapping(PlanePoint viewPoint, Rect viewport);
// The corner nearest to a point in mapping coordinates; the lower index on a tie.
int closestCorner(const ProjectionMapping& mapping, CornerPoint point);

}  // namespace prasket
