// Rounded-rectangle paths for the themed drawing: every corner rounded, or only the corners
// whose flag is set. The two forms differ on purpose, and the drawings rely on both: the
// all-corners form keeps fractional coordinates and starts at the middle of the top edge;
// the flagged form cuts its coordinates to whole numbers (toward zero), so that square edges
// of paired controls meet on whole pixels, and starts at the middle of the bottom edge.
//
// Coordinates are the view's own with y growing upward (see ViewPainter): `tl` is the corner
// at minimum x and maximum y, `br` at maximum x and minimum y. In a flipped view the "top"
// corners therefore appear at the bottom; callers choose the flags accordingly.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace prasket {

struct RoundedCorners {
    bool tl = true;
    bool tr = true;
    bool br = true;
    bool bl = true;
};

// The corner radius used for a rectangle: the smaller of `radius` and half the smaller side.
double roundedCornerRadius(const QRectF& rect, double radius);

// All corners rounded. An empty rectangle appends nothing; a radius not above 0 appends the
// plain rectangle.
QPainterPath bezierPathWithRoundedRect(const QRectF& rect, double radius);
void appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, double radius);

// The chosen corners rounded, coordinates cut to whole numbers.
QPainterPath bezierPathWithRoundedRect(const QRectF& rect, double radius, RoundedCorners corners);
void appendBezierPathWithRoundedRect(QPainterPath& path, const QRectF& rect, double radius, RoundedCorners corners);

// From the path's current point, the straight piece toward `corner` and a circular arc of
// `radius` tangent to the lines current-to-corner and corner-to-`toward`. When the three
// points are on one line, a line to `corner`.
void appendArcFromPointToPoint(QPainterPath& path, const QPointF& corner, const QPointF& toward, double radius);

}  // namespace prasket
