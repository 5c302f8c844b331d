#include "advout/MappingGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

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
        corners[index] = {(p.x + 1.0) / 2.0 * w, h / 2.0 + p.y * w / 2.0};
    }
    return corners;
}

bool intersectLineSegments(PlanePoint a, PlanePoint b, PlanePoint c, PlanePoint d, PlanePoint* crossing)
{
    const double denominator = (d.x - c.x) * (b.y - a.y) - (d.y - c.y) * (b.x - a.x);
    const double t = ((d.y - b.y) * (d.x - c.x) - (d.x - b.x) * (d.y - c.y)) / denominator;
    const PlanePoint meeting{b.x + t * (b.x - a.x), b.y + t * (b.y - a.y)};
    if (crossing) *crossing = meeting;
    return denominator != 0.0 && withinBox(meeting, a, b) && withinBox(meeting, c, d);
}

bool pointStrictlyInsideTriangle(PlanePoint p, PlanePoint t0, PlanePoint t1, PlanePoint t2)
{
    const double c0 = cross(t0, t1, p), c1 = cross(t1, t2, p), c2 = cross(t2, t0, p);
    return (c0 > 0 && c1 > 0 && c2 > 0) || (c0 < 0 && c1 < 0 && c2 < 0);
}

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
            return std::array<PlanePoint, 6>{p[0], p[1], p[2], p[0], p[2], p[3]};
        case QuadShape::ConcaveAt1Or3:
            return std::array<PlanePoint, 6>{p[0], p[1], p[3], p[1], p[2], p[3]};
        case QuadShape::Convex:
            break;
    }
    return std::nullopt;
}

std::optional<Homography> findQuadHomography(const Quad& source, const Quad& destination)
{
    std::vector<cv::Point2f> from, to;
    for (unsigned index = 0; index < 4; ++index) {
        if (!std::isfinite(source[index].x) || !std::isfinite(source[index].y) ||
            !std::isfinite(destination[index].x) || !std::isfinite(destination[index].y))
            return std::nullopt;
        from.emplace_back(float(source[index].x), float(source[index].y));
        to.emplace_back(float(destination[index].x), float(destination[index].y));
    }
    cv::Mat h;
    try {
        h = cv::findHomography(from, to);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (h.empty() || h.rows != 3 || h.cols != 3) return std::nullopt;
    Homography result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result[size_t(row * 3 + column)] = h.at<double>(row, column);
    for (const double value : result)
        if (!std::isfinite(value)) return std::nullopt;
    return result;
}

std::optional<Homography> outputHomography(const ProjectionMapping& mapping)
{
    const double w = mapping.dimensions().width, h = mapping.dimensions().height;
    const Quad corners = mappingPixelCorners(mapping);
    // Bottom-left, bottom-right, top-right, top-left on both sides.
    const Quad source{PlanePoint{0.0, 0.0}, PlanePoint{w, 0.0}, PlanePoint{w, h}, PlanePoint{0.0, h}};
    const Quad destination{corners[0], corners[3], corners[2], corners[1]};
    return findQuadHomography(source, destination);
}

PlanePoint applyHomography(const Homography& h, PlanePoint p)
{
    const double w = h[6] * p.x + h[7] * p.y + h[8];
    return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
}

std::array<float, 16> glMatrixFromHomography(const Homography& h)
{
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m[0] = float(h[0]);
    m[4] = float(h[1]);
    m[12] = float(h[2]);
    m[1] = float(h[3]);
    m[5] = float(h[4]);
    m[13] = float(h[5]);
    m[3] = float(h[6]);
    m[7] = float(h[7]);
    m[15] = float(h[8]);
    return m;
}

Rect scaledViewportRect(Rect view, Size imageSize)
{
    if (imageSize.width <= 0.0) return view;
    const double height = view.width * imageSize.height / imageSize.width;
    return {view.x, view.y + (view.height - height) / 2.0, view.width, height};
}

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
        if (distance < best) {
            best = distance;
            closest = int(index);
        }
    }
    return closest;
}

}  // namespace prasket
