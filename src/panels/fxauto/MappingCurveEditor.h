// MappingCurveEditor: the view in which the user edits a mapping curve with the mouse. It draws
// the curve over a grid; a double click or a Ctrl-click adds a point, a double click on a point
// or an Alt+Ctrl-click removes it (a curve keeps at least one point, at most 16); dragging moves
// a point or, with Alt or away from every point, a Bezier handle, Shift dragging at 1/20 speed,
// always within the neighbours' handles so that x keeps rising along the curve. While dragging,
// two read-outs show the dragged coordinates. A context menu (right click, or Meta-click) adds
// or removes a point, copies and pastes the curve (clipboard type "MappingGraphPBType") and,
// when the owner offers it, resets it. Up to two channel markers show where the current input
// sits on the curve.
//
// It edits one curve, or a group of three of which one is in focus (the mixer FX's beat curves
// Blend, Start and End), chosen in a strip of buttons along the top. The working curve is the
// focused one; every edit copies it into its slot under the data lock and then tells the owner,
// which reads the curve back (mappingGraphData, or mappingGraphDataAtIndex 0..2) and copies it
// into its model under the model's own lock.
//
// The view is not flipped (y up). Main thread only.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>

#include "fxauto/MappingGraph.h"

class QMenu;

namespace prasket {

class ReadoutWindow;
class TitledValueReporter;
class ViewPainter;

class MappingCurveEditor : public QWidget {
public:
    using Action = std::function<void(MappingCurveEditor*)>;
    static constexpr const char* kPasteboardType = "MappingGraphPBType";
    static constexpr double kSelectionStripHeight = 20.0;
    static constexpr double kPointRadius = 6.0;
    static constexpr double kHandleClickRadius = 6.0;
    static constexpr double kHandleDrawRadius = 4.0;
    enum DragType { NoDrag = 0, PointDrag = 1, InHandleDrag = 2, OutHandleDrag = 3 };

    explicit MappingCurveEditor(const QRect& frame, QWidget* parent = nullptr);
    ~MappingCurveEditor() override;

    void setTitle(const QString& title);
    const QString& title() const { return _title; }
    // The effect and parameter code whose human-readable values the y read-out shows.
    void setFXTag(int tag, int valuePluginID);
    // When set, they write the read-out texts instead of the built-in ones.
    void setTitledValueReporterX(std::shared_ptr<TitledValueReporter> reporter);
    void setTitledValueReporterY(std::shared_ptr<TitledValueReporter> reporter);
    void setActionObject(Action action) { _actionObject = std::move(action); }
    // Also makes "Reset" appear in the context menu.
    void setResetActionObject(Action action) { _resetActionObject = std::move(action); }
    // A disabled editor is a flat area without grid, curve or markers and has no context menu.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setIndicatorForChannel(int channel, bool isOn);
    void setIndicatorPositionForChannel(const QPointF& point, int channel);
    bool indicatorIsOn(int channel) const { return channel == 0 || channel == 1 ? _indicatorIsOn[channel] : false; }
    QPointF indicatorPoint(int channel) const
    {
        return channel == 0 || channel == 1 ? _indicatorPoint[channel] : QPointF();
    }

    // The working curve.
    const MappingGraphData* mappingGraphData() const { return &_data; }
    void setMappingGraphData(const MappingGraphData* curve);
    // 1..3 curves; the focus goes to slot 0 (the working curve is not reloaded).
    void setNumMappingGraphData(int count);
    int numMappingGraphData() const { return _dataArraySize; }
    int focusDataIndex() const { return _focusDataIndex; }
    // Slot i; the working curve for i = 0 with one curve; null outside 0..2.
    const MappingGraphData* mappingGraphDataAtIndex(int index) const;
    void setMappingGraphDataAtIndex(const MappingGraphData* curve, int index);
    QPointF valueReporterPoint() const { return _valueReporterPoint; }

    // The normalised coordinates of the view and back (view coordinates, y up).
    QRectF useableRect() const;
    QPointF toViewPoint(const QPointF& normalised) const;
    QPointF normalisePoint(const QPointF& viewPoint, bool clampBounds) const;
    // Slot i's button in the selection strip (view coordinates).
    QRectF buttonRect(int index) const;
    QRectF bounds() const { return QRectF(0, 0, width(), height()); }
    static constexpr bool isFlipped() { return false; }

    // The editing gestures at a point in view coordinates (the mouse handlers call these).
    void mouseDownAt(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers, int clickCount);
    void mouseDraggedTo(const QPointF& viewPoint);
    void mouseUpAt();
    DragType dragType() const { return _dragType; }
    void addNewMappingPoint(const QPointF& normalised);
    void removeMappingPoint(unsigned index);
    // The context menu for a click at a point (view coordinates); none while disabled.
    std::unique_ptr<QMenu> menuForPoint(const QPointF& viewPoint);
    void onCopy();
    void onPaste();
    // Whether the read-outs are shown, and their texts.
    bool readoutsShown() const { return _reportWindowX != nullptr; }
    QString readoutTextX() const;
    QString readoutTextY() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF viewPointOf(const QMouseEvent& event) const;
    int pointHitBy(const QPointF& viewPoint) const;
    unsigned closestPointIndex(float x) const;
    bool hasInPoint(unsigned index) const { return index != 0; }
    bool hasOutPoint(unsigned index) const { return index + 1 < _data._numPoints; }
    bool startHandleDrag(const QPointF& viewPoint);
    void beginDrag(unsigned index, const QPointF& normalisedClick, const QPointF& readoutAt);
    // Copies the working curve into its slot (lock held), tells the owner, redraws.
    void commit();
    void updateData();
    void updateDataArray();
    void doAction();
    QPointF draggedItemPoint() const;
    void createReportWindows(const QPointF& normalised);
    void updateReportWindows(const QPointF& normalised);
    void destroyReportWindows();
    QString defaultTextFor(bool yAxis, double value) const;
    void drawCurve(ViewPainter& view, const MappingGraphData& curve, const QColor& color) const;

    int _fxTag = 0;
    int _fxValueID = 0;
    std::unique_ptr<ReadoutWindow> _reportWindowX;
    std::unique_ptr<ReadoutWindow> _reportWindowY;
    std::shared_ptr<TitledValueReporter> _reportWindowXValueReporter;
    std::shared_ptr<TitledValueReporter> _reportWindowYValueReporter;
    QPointF _valueReporterPoint;
    QString _title;
    MappingGraphData _data;
    int _dataArraySize = 1;
    int _focusDataIndex = 0;
    MappingGraphData _dataArray[3];
    bool _indicatorIsOn[2] = {false, false};
    QPointF _indicatorPoint[2];
    bool _drawBounds = false;
    float _lowerNormalisedBound = 0.0f;
    float _upperNormalisedBound = 1.0f;
    DragType _dragType = NoDrag;
    unsigned _dragMappingPointIndex = 0;
    QPointF _dragNormalisedClickPoint;
    MappingPoint _dragNormalisedCachedMappingPoint;
    bool _dragFine = false;
    std::mutex _dataAccessLock;
    Action _resetActionObject;
    Action _actionObject;
    bool _enabled = true;
};

}  // namespace prasket
