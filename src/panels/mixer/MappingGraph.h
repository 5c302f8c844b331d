// MappingGraph: the range graph of an effect panel's mapped parameter. It draws the line from
// (left X, left Y) to (right X, right Y) on the unit square: the part of the source's input
// range between left X and right X is mapped onto the output range from left Y to right Y. The
// two end points are dragged with the mouse; a cursor shows where the source's current input
// lies. A left X above the right X, or a right X below the left X, is refused, so the input
// range never turns over.
//
// The view is not flipped (y up in the graph's own square). Main thread only.
#pragma once

#include <QPointF>
#include <QWidget>

#include <memory>

#include "core/ActionObject.h"

namespace prasket {

class MappingGraph : public QWidget {
public:
    using Action = std::shared_ptr<const ActionObject<MappingGraph>>;

    explicit MappingGraph(const QRect& frame, QWidget* parent = nullptr);

    // Each clipped to 0..1; a refused or unchanged value does nothing.
    void setLeftX(double x);
    void setRightX(double x);
    void setLeftY(double y);
    void setRightY(double y);
    double doubleLeftX() const { return _leftX; }
    double doubleRightX() const { return _rightX; }
    double doubleLeftY() const { return _leftY; }
    double doubleRightY() const { return _rightY; }
    // The cursor of the current input, clipped to 0..1; redraws only when it moves a point.
    void setMappedX(double x);
    double mappedX() const { return _mappedX; }

    // Sent after the user moved an end point.
    void setAction(Action action) { _action = std::move(action); }

    // The point of the square (0..1 both ways) under a view point, and back.
    QPointF unitPoint(const QPointF& viewPoint) const;
    QPointF viewPoint(double x, double y) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class Handle { None, Left, Right };
    static constexpr double kInset = 4.0;

    Handle _dragging = Handle::None;
    double _leftX = 0.0;
    double _rightX = 1.0;
    double _leftY = 0.0;
    double _rightY = 1.0;
    double _mappedX = 0.0;
    Action _action;
};

}  // namespace prasket
