// ViewPainter: draws in a view's own coordinates as the interface's drawing code states them.
// A view is either unflipped (y grows upward from the bottom edge, the default) or flipped
// (y grows downward from the top edge, as in Qt). The drawing code is written once, in the
// view's coordinates, and this class converts at the painter with one transform, so no
// drawing routine flips by hand. Text and images are drawn upright in both kinds of view.
//
// Gradients follow the angle convention of the drawing code: a linear gradient "at angle a"
// runs through the centre of the shape's bounding box in direction a (degrees, counter-
// clockwise from +x in view coordinates), its ends placed where that line leaves the box's
// projection, so the first colour lies at the box's edge and the last at the opposite edge.
//
// Main thread only (it draws).
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <utility>
#include <vector>

namespace prasket {

using GradientStops = std::vector<std::pair<QColor, double>>;  // colour at location 0..1

// The mapping between a view's coordinates and Qt's device coordinates for a view of the
// given size, usable without a painter (hit tests convert mouse points with it).
class ViewCoordinates {
public:
    ViewCoordinates(const QSizeF& size, bool flipped) : size_(size), flipped_(flipped) {}

    bool isFlipped() const { return flipped_; }
    QTransform toDeviceTransform() const;
    QPointF toDevice(const QPointF& point) const;
    QRectF toDevice(const QRectF& rect) const;
    QPointF fromDevice(const QPointF& point) const;

private:
    QSizeF size_;
    bool flipped_;
};

class ViewPainter {
public:
    // Draws into `painter` (whose current transform maps the view's top-left corner to its
    // origin) for a view of `size`. Restores the painter's state when destroyed.
    ViewPainter(QPainter& painter, const QSizeF& size, bool flipped);
    ~ViewPainter();
    ViewPainter(const ViewPainter&) = delete;
    ViewPainter& operator=(const ViewPainter&) = delete;

    QPainter& painter() { return painter_; }
    bool isFlipped() const { return coordinates_.isFlipped(); }
    const ViewCoordinates& coordinates() const { return coordinates_; }

    // The visual top and bottom edges of a rectangle: the larger y is the top of an
    // unflipped view and the bottom of a flipped one.
    double visualTop(const QRectF& rect) const { return isFlipped() ? rect.top() : rect.bottom(); }
    double visualBottom(const QRectF& rect) const { return isFlipped() ? rect.bottom() : rect.top(); }

    void fill(const QPainterPath& path, const QColor& color);
    void fill(const QRectF& rect, const QColor& color);
    // A linear gradient at `angleDegrees` across the bounding box of `path`, clipped to it.
    void fillGradient(const QPainterPath& path, const GradientStops& stops, double angleDegrees);
    void fillGradient(const QPainterPath& path, const QColor& start, const QColor& end, double angleDegrees);
    // 90 degrees in an unflipped view and -90 in a flipped one: `start` at the visual bottom.
    static double flipAwareVerticalAngle(bool flipped) { return flipped ? -90.0 : 90.0; }

    // Draws `text` on one line from the top-left of the visual box `rect`, clipped to it.
    void drawTextUpright(const QString& text, const QRectF& rect, const QFont& font, const QColor& color);
    // Draws `image` upright (its first row at the visual top) scaled into `rect`.
    void drawImageUpright(const QImage& image, const QRectF& rect);

private:
    QPainter& painter_;
    ViewCoordinates coordinates_;
    QTransform deviceTransform_;  // the painter's transform before the view's was applied
};

// The start and end points of a gradient at `angleDegrees` across `box` (view coordinates).
std::pair<QPointF, QPointF> gradientEndPoints(const QRectF& box, double angleDegrees);

}  // namespace prasket
