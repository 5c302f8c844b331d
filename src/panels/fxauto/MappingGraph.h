// MappingGraph: the small transfer-function control of the effect panels. An effect value passes
// through a range mapping with an input range and an output range; the graph draws it as the
// function mappedY: the output bottom up to the input bottom, the output top from the input top
// on, a straight line between, with a dot at the source's current input value. The two handles
// are (input bottom, output bottom) and (input top, output top); the left handle never passes
// the right one.
//
// On a panel the graph is small and read-only: a click opens a larger, editable copy in a pop-up
// attached to it (a second click closes it), and Ctrl-dragging edits the small graph directly.
// Every edit sends the graph's action, after which the owner reads the four values back.
//
// The view is not flipped (y up). Main thread only.
#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "panels/fxauto/AttachedPopUpWindow.h"

namespace prasket {

class ViewPainter;

class MappingGraph : public QWidget {
public:
    using Action = std::function<void(MappingGraph*)>;

    explicit MappingGraph(const QRect& frame, QWidget* parent = nullptr);
    ~MappingGraph() override;

    void setAction(Action action) { _action = std::move(action); }
    void setCanEdit(bool canEdit) { _canEdit = canEdit; }
    bool canEdit() const { return _canEdit; }
    static double clipValue(double value);
    static bool isValueEqualTo(double a, double b);
    static bool isMapValueEqualTo(double a, double b);

    // Each is clipped to 0..1; the left x is refused above the right x and the right x below the
    // left x. An open pop-up's graph is given the same value.
    void setLeftX(double value);
    void setRightX(double value);
    void setLeftY(double value);
    void setRightY(double value);
    // Moves the dot when the input moved by 0.01 or more.
    void setMappedX(double value);
    double doubleLeftX() const { return _valueLeftX; }
    double doubleLeftY() const { return _valueLeftY; }
    double doubleRightX() const { return _valueRightX; }
    double doubleRightY() const { return _valueRightY; }
    double mappedX() const { return _mappedX; }
    double mappedY(double x) const;

    QRectF usableRect() const;
    QPointF handlePoint(int handle) const;
    QRectF handleRect(int handle) const;
    QRectF mappedRect(double x) const;
    // 1 when the right handle is at least as close to `point` as the left one, else 0.
    int closestHandle(const QPointF& point) const;

    void showEditorWindow();
    void hideEditorWindow();
    bool isEditorShown() const { return _editorWindow != nullptr; }
    MappingGraph* editorGraph() const { return _editorGraph; }
    void setHidden(bool hidden);

    // The editing gestures at a point in view coordinates (the mouse handlers call these).
    void mouseDownAt(const QPointF& viewPoint, bool commandHeld);
    void mouseDraggedTo(const QPointF& viewPoint);
    void mouseUpAt(const QPointF& viewPoint);

    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }
    // The gloss over the upper part of a graph (this one and the curve editor), inside `rect`
    // with rounded corners: white fading in toward the top.
    static void drawShine(ViewPainter& view, const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void sendAction();
    // Stores a clipped value when it differs and `allowed`; an open pop-up's graph gets it too.
    void storeValue(double& field, double value, bool allowed, void (MappingGraph::*forward)(double));
    void backgroundChanged();
    void updateFromEditor();
    void drawBackgroundImage();
    QPointF viewPointOf(const QMouseEvent& event) const;
    // The dot's rectangle in Qt coordinates, for partial redraws.
    QRect dirtyRectForMapped(double x) const;

    bool _canTempEdit = false;
    bool _canEdit = false;
    QPointer<AttachedPopUpWindow> _editorWindow;
    QPointer<MappingGraph> _editorGraph;
    double _valueLeftX = 0.25;
    double _valueLeftY = 0.25;
    double _valueRightX = 0.75;
    double _valueRightY = 0.75;
    double _mappedX = 0.5;
    bool _drawBackground = true;
    QImage _background;
    bool _draggingLeft = false;
    bool _draggingRight = false;
    QPointF _clickPoint;
    QPointF _clickHandlePoint;
    Action _action;
};

}  // namespace prasket
