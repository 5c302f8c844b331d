/*
 * Builds rounded-rectangle outlines by starting in the middle of one edge, going round the four
 * corners and closing the path. Each corner goes to appendArcFromPointToPoint, which takes the
 * incoming edge from the path's current position, so the corners must be added in order around the
 * rectangle. The append forms extend a caller's path, while the other two start from an empty one.
 */
#include "ui/RoundedBezierPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace prasket {

namespace {

double length(const QPointF& v)
{
    return std::hypot(v.x(), v.y());
}

// Angle of `point` seen from `centre` in QPainterPath's convention (degrees, counter-
// clockwise with y pointing down).
double qtAngle(const QPointF& centre, const QPointF& point)
{
    // The y difference is negated because y grows downward in that convention: a point straight
    // below the centre, at larger y, gives -90. Results lie between -180 and 180.
    return std::atan2(-(point.y() - centre.y()), point.x() - centre.x()) * 180.0 / std::numbers::pi;
}

}  // namespace

// A 100 by 30 rectangle asked for radius 20 gets min(20, 15) = 15, so the two arcs on a short side
// meet in its middle instead of overlapping.
double roundedCornerRadius(const QRectF& rect, double radius)
{
    return std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
}

void appendArcFromPointToPoint(QPainterPath& path, const QPointF& corner, const QPointF& toward, double radius)
{
    const QPointF current = path.currentPosition();
    const QPointF toCurrent = current - corner;
    const QPointF toToward = toward - corner;
    const double lengthCurrent = length(toCurrent);
    const double lengthToward = length(toToward);
    // A zero-length edge has no direction and would divide by zero below.
    if (radius <= 0 || lengthCurrent == 0 || lengthToward == 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF v1 = toCurrent / lengthCurrent;
    const QPointF v2 = toToward / lengthToward;
    // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
    // NaN.
    const double cosine = std::clamp(v1.x() * v2.x() + v1.y() * v2.y(), -1.0, 1.0);
    const double angle = std::acos(cosine);  // between the two edges, 0..pi
    // At angle 0 the tangent below is 0, and at pi the two unit vectors cancel and leave no
    // bisector; both would divide by zero.
    if (angle < 1e-9 || std::numbers::pi - angle < 1e-9) {
        path.lineTo(corner);
        return;
    }
    // For a right angle and radius 10, tan(45°) = 1 puts both tangent points 10 from the corner,
    // and the centre lies 10 / sin(45°), about 14.14, along the bisector. The distance is not
    // limited to the edge lengths, so callers must pass a radius that fits.
    const double tangentDistance = radius / std::tan(angle / 2);
    const QPointF start = corner + v1 * tangentDistance;
    const QPointF end = corner + v2 * tangentDistance;
    const QPointF bisector = (v1 + v2) / length(v1 + v2);
    const QPointF centre = corner + bisector * (radius / std::sin(angle / 2));

    path.lineTo(start);
    const double startAngle = qtAngle(centre, start);
    // The plain difference can cross the ±180 seam: from 170 to -170 it is -340, which the
    // correction below turns into a sweep of 20.
    double sweep = qtAngle(centre, end) - startAngle;
    // A tangent arc is always the short way round.
    if (sweep > 180) sweep -= 360;
    if (sweep < -180) sweep += 360;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle, sweep);
}

void appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, double radius)
{
    if (rect.width() <= 0 || rect.height() <= 0) return;
    if (radius <= 0) {
        path.addRect(rect);
        return;
    }
    const double r = roundedCornerRadius(rect, radius);
    const double minX = rect.x(), maxX = rect.x() + rect.width();
    const double minY = rect.y(), maxY = rect.y() + rect.height();
    const double midX = rect.x() + rect.width() / 2;
    // The radius is at most half the width, so the first tangent point never lies behind this
    // starting point.
    path.moveTo(midX, maxY);
    appendArcFromPointToPoint(path, {minX, maxY}, {minX, minY}, r);
    appendArcFromPointToPoint(path, {minX, minY}, {maxX, minY}, r);
    appendArcFromPointToPoint(path, {maxX, minY}, {maxX, maxY}, r);
    appendArcFromPointToPoint(path, {maxX, maxY}, {minX, maxY}, r);
    path.closeSubpath();
}

QPainterPath bezierPathWithRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    appendBezierPathWithRoundedRect(path, rect, radius);
    return path;
}

void appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, double radius, RoundedCorners corners)
{
    if (rect.width() <= 0 || rect.height() <= 0) return;
    if (radius <= 0) {
        path.addRect(rect);
        return;
    }
    // The far edges are cut after adding, not the width itself: x 10.5 with width 20.25 gives minX
    // 10, maxX 30 and midX 20. A neighbour starting at 30.75 is cut to the same 30.
    const double minX = std::trunc(rect.x()), maxX = std::trunc(rect.x() + rect.width());
    const double minY = std::trunc(rect.y()), maxY = std::trunc(rect.y() + rect.height());
    const double midX = std::trunc(rect.x() + rect.width() / 2);
    const double midY = std::trunc(rect.y() + rect.height() / 2);
    const double r = roundedCornerRadius(rect, radius);

    // A rounded corner leaves the path at the arc's end and a square one at `toward`, the middle
    // of the next edge. Both points are on that edge, so the next corner can follow either.
    const auto corner = [&](bool rounded, QPointF at, QPointF toward) {
        if (rounded) {
            appendArcFromPointToPoint(path, at, toward, r);
        } else {
            path.lineTo(at);
            path.lineTo(toward);
        }
    };
    path.moveTo(midX, minY);
    corner(corners.br, {maxX, minY}, {maxX, midY});
    corner(corners.tr, {maxX, maxY}, {midX, maxY});
    corner(corners.tl, {minX, maxY}, {minX, midY});
    corner(corners.bl, {minX, minY}, {midX, minY});
    path.closeSubpath();
}

QPainterPath bezierPathWithRoundedRect(const QRectF& rect, double radius, RoundedCorners corners)
{
    QPainterPath path;
    appendBezierPathWithRoundedRect(path, rect, radius, corners);
    return path;
}

}  // namespace prasket
