// The homography of a projection mapping, through OpenCV; kept apart from the rest of the
// geometry so that the mapping's readers build without OpenCV.
#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include "advout/MappingGeometry.h"

namespace prasket {

// Index i of one quad is paired with index i of the other, so both must list their corners in the
// same order. Every way of failing ends in nullopt, which the drawing answers with the refused
// shape.
std::optional<Homography> findQuadHomography(const Quad& source, const Quad& destination)
{
    std::vector<cv::Point2f> from, to;
    for (unsigned index = 0; index < 4; ++index) {
        // Refused before OpenCV sees them, since one such coordinate would spoil the whole
        // solution.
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
    // findHomography returns a matrix of doubles, which at<double> relies on; the copy is row by
    // row, as Homography is laid out.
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
    // Corners 1 and 3 change places because the mapping counts clockwise from bottom-left and
    // `source` counts the other way. For default corners both quads are equal, so the result is
    // the identity apart from rounding.
    const Quad destination{corners[0], corners[3], corners[2], corners[1]};
    return findQuadHomography(source, destination);
}

PlanePoint applyHomography(const Homography& h, PlanePoint p)
{
    // w becomes 0 for points on the homography's horizon line, and the result is then not finite.
    const double w = h[6] * p.x + h[7] * p.y + h[8];
    return {(h[0] * p.x + h[1] * p.y + h[2]) / w, (h[3] * p.x + h[4] * p.y + h[5]) / w};
}

std::array<float, 16> glMatrixFromHomography(const Homography& h)
{
    // Element (row, column) sits at m[column * 4 + row]. The third column of `h` goes to the GL
    // translation column (h02 to m[12]) and its third row to the w row (h20 to m[3]), while the z
    // row and column keep their identity values.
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

}  // namespace prasket
