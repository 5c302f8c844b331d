// SampleCurveView: the curve area of a sample curve section in the settings pop-up. It shows the
// curve over a grid with the section's title behind it, and offers "Reset" in its context menu,
// which asks the owner to give the section its default curve.
//
// The point-and-handle editing of mapping curves belongs to the mapping curve editor of the FX
// automation panels; the pop-up builds its curve areas through curveEditorFactory(), so that
// editor takes this view's place once it is installed.
//
// Main thread only.
#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "fxauto/MappingGraph.h"

namespace prasket {

class TitledValueReporter;

// What the settings pop-up needs of a curve area.
class SampleCurveEditor {
public:
    virtual ~SampleCurveEditor() = default;
    virtual QWidget* widget() = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setMappingGraphData(const MappingGraphData& curve) = 0;
    virtual const MappingGraphData& mappingGraphData() const = 0;
    // Told after every change of the curve by the user.
    virtual void setChangeAction(std::function<void()> action) = 0;
    // Asked for "Reset": the owner gives the area its default curve.
    virtual void setResetAction(std::function<void()> action) = 0;
    // Read-outs of the dragged point, which the owner words (an area without drags ignores them);
    // the point is the normalised one last reported.
    virtual void setValueReporters(std::shared_ptr<TitledValueReporter> x, std::shared_ptr<TitledValueReporter> y)
    {
        (void)x, (void)y;
    }
    virtual QPointF valueReporterPoint() const { return {}; }
};

using SampleCurveEditorFactory = std::function<std::unique_ptr<SampleCurveEditor>(const QRect& frame, QWidget* parent)>;
// The factory the pop-up uses; by default it makes a SampleCurveView.
SampleCurveEditorFactory& curveEditorFactory();

class SampleCurveView : public QWidget, public SampleCurveEditor {
public:
    SampleCurveView(const QRect& frame, QWidget* parent);

    QWidget* widget() override { return this; }
    void setTitle(const QString& title) override;
    void setMappingGraphData(const MappingGraphData& curve) override;
    const MappingGraphData& mappingGraphData() const override { return _data; }
    void setChangeAction(std::function<void()> action) override { _changeAction = std::move(action); }
    void setResetAction(std::function<void()> action) override { _resetAction = std::move(action); }
    void doResetAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString _title;
    MappingGraphData _data;
    std::function<void()> _changeAction;
    std::function<void()> _resetAction;
};

}  // namespace prasket
