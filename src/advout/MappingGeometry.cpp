/*
 * Converts corners between mapping coordinates, output pixels and view points, and sorts quads
 * into drawable and refused ones. Mapping coordinates use half the width as the unit on both axes,
 * so x spans -1 to 1 and y spans -h/w to h/w; each conversion here depends on that. classifyQuad
 * builds on the segment and triangle tests, and refusedQuadTriangles on classifyQuad and its
 * crossing point.
 */
#include "advout/MappingGeometry.h"

#include <algorithm>
#include <cmath>

namespace prasket {

namespace {

double cross(PlanePoint origin, PlanePoint a, PlanePoint b)
{
    return (a.x - origin.x) * (b.y - origin.y) - (a.y - origin.y) * (b.x - origin.x);
}

bool withinBox(PlanePoint p, PlanePoint a, PlanePoint b)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

}  // namespace

Quad mappingPixelCorners(const ProjectionMapping& mapping)
{
    const double w = mapping.dimensions().width, h = mapping.dimensions().height;
    Quad corners;
    for (unsigned index = 0; index < 4; ++index) {
        const CornerPoint p = mapping.pointAtIndex(index);
        // y is scaled by the width, not the height: at 640 x 480 a y of -0.75 gives 240 - 0.75 *
        // 320 = 0, and 0.75 gives 480.
        corners[index] = {(p.x + 1.0) / 2.0 * w, h / 2.0 + p.y * w / 2.0};
    }
    return corners;
}

bool intersectLineSegments(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d, PlanePoint* crossing)
{
    const double denominator = (d.x - c.x) * (b.y - a.y) - (d.y - c.y) * (b.x - a.x);
    // t counts from b along a-b, so 0 is b and -1 is a. Parallel lines divide by zero and leave a
    // meeting point that is not finite, hence the test of the denominator in the result;
    // `crossing` has meaning only when true is returned.
    const double t = ((d.y - b.y) * (d.x - c.x) - (d.x - b.x) * (d.y - c.y)) / denominator;
    const PlanePoint meeting{b.x + t * (b.x - a.x), b.y + t * (b.y - a.y)};
    if (crossing) *crossing = meeting;
    return denominator != 0.0 && withinBox(meeting, a, b) && withinBox(meeting, c, d);
}

bool pointStrictlyInsideTriangle(PlanePoint p, PlanePoint t0, PlanePoint t1, PlanePoint t2)
{
    const double c0 = cross(t0, t1, p), c1 = cross(t1, t2, p), c2 = cross(t2, t0, p);
    // Both signs are accepted because the triangle's corners may run either way round.
    return (c0 > 0 && c1 > 0 && c2 > 0) || (c0 < 0 && c1 < 0 && c2 < 0);
}

// With corners (0,0), (0,100), (100,0), (100,100) the sides are parallel, but top and bottom meet
// at (50,50), which gives TopBottomCross. The tests are strict about triangles, so a corner lying
// on the line between its neighbours can still count as Convex.
QuadShape classifyQuad(const Quad& p, PlanePoint* crossing)
{
    if (intersectLineSegments(p[0], p[1], p[2], p[3], crossing)) return QuadShape::SidesCross;
    if (intersectLineSegments(p[1], p[2], p[3], p[0], crossing)) return QuadShape::TopBottomCross;
    if (pointStrictlyInsideTriangle(p[0], p[1], p[2], p[3]) || pointStrictlyInsideTriangle(p[2], p[3], p[0], p[1]))
        return QuadShape::ConcaveAt0Or2;
    if (pointStrictlyInsideTriangle(p[1], p[2], p[3], p[0]) || pointStrictlyInsideTriangle(p[3], p[0], p[1], p[2]))
        return QuadShape::ConcaveAt1Or3;
    return QuadShape::Convex;
}

std::optional<std::array<PlanePoint, 6>> refusedQuadTriangles(const Quad& p)
{
    PlanePoint i;
    switch (classifyQuad(p, &i)) {
        case QuadShape::SidesCross:
            return std::array<PlanePoint, 6>{p[1], p[2], i, i, p[3], p[0]};
        case QuadShape::TopBottomCross:
            return std::array<PlanePoint, 6>{p[0], p[1], i, i, p[2], p[3]};
        case QuadShape::ConcaveAt0Or2:
            // A concave quad is split along the diagonal through its inner corner; the other
            // diagonal would run outside the quad.
            return std::array<PlanePoint, 6>{p[0], p[1], p[2], p[0], p[2], p[3]};
        case QuadShape::ConcaveAt1Or3:
            return std::array<PlanePoint, 6>{p[0], p[1], p[3], p[1], p[2], p[3]};
        case QuadShape::Convex:
            break;
    }
    return std::nullopt;
}

Rect scaledViewportRect(Rect view, Size imageSize)
{
    if (imageSize.width <= 0.0) return view;
    const double height = view.width * imageSize.height / imageSize.width;
    return {view.x, view.y + (view.height - height) / 2.0, view.width, height};
}

// The inverse of the scaling in mappingPixelCorners: in the viewport (0, 75, 800, 450) the point
// (800, 525) becomes (1, 0.5625), the top-right corner of a 16:9 mapping.
CornerPoint viewPointToMapping(PlanePoint p, Rect viewport)
{
    if (viewport.width <= 0.0) return {};
    return {float(2.0 * (p.x - viewport.x) / viewport.width - 1.0),
            float((2.0 * (p.y - viewport.y) - viewport.height) / viewport.width)};
}

int closestCorner(const ProjectionMapping& mapping, CornerPoint point)
{
    int closest = -1;
    double best = 1000000000.0;
    for (unsigned index = 0; index < mapping.numPoints(); ++index) {
        const CornerPoint corner = mapping.pointAtIndex(index);
        const double distance = std::hypot(double(corner.x) - point.x, double(corner.y) - point.y);
        // A NaN distance never compares as smaller, so -1 comes back when no corner has a usable
        // distance.
        if (distance < best) {
            best = distance;
            closest = int(index);
        }
    }
    return closest;
}

}  // namespace prasket
