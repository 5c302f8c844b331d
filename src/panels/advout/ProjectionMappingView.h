// ProjectionMappingView: the corner editor of the "Advanced Output" window. It shows the output
// picture warped onto the four corners of its working copy of the selected mapping, in a GL
// surface of its own laid over it, and lets the performer grab the corner nearest to a click and
// drag it; with Shift held at the press the corner moves by a twentieth of the pointer's
// movement. Every drag step hands the changed copy to the action (the controller copies it into
// the selected mapping under the display lock); corners are not clamped.
//
// It is a preview view: the same GL surface laid over it, the same background where no picture
// is drawn (the output area is fitted at the view's full width, so bars may show above and below).
//
// Threads: the widget, its mouse handling and its copy belong to the main thread. The preview is
// drawn on the display-link thread with the display lock held (renderAdvancedOutputForFBO), and
// only while the controller has the view as its editor; the surface is attached and detached on
// the main thread, which takes the display lock for that, so no frame draws into a surface that
// goes away. The view's pixel size, which the preview needs, is kept in atomics.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "advout/AdvancedOutputController.h"
#include "advout/MappingGeometry.h"
#include "ui/PreviewView.h"

namespace prasket {

class ProjectionMappingView : public PreviewView, public AdvancedOutputEditor {
public:
    explicit ProjectionMappingView(QWidget* parent = nullptr);
    ~ProjectionMappingView() override;

    // The shown mapping (the controller's working copy).
    void setProjectionMapping(const ProjectionMapping& mapping);
    const ProjectionMapping& projectionMapping() const { return _projectionMapping; }
    // Sent after every drag step with the changed copy.
    void setAction(std::function<void(const ProjectionMapping&)> action) { _action = std::move(action); }

    // The context the preview is drawn with, sharing `shareContext` (the root context). Main
    // thread, without the display lock (the context takes it).
    void attachGLContext(QOpenGLContext* shareContext, platform::DisplayLock* displayLock);

    // The viewport of the output area in the view's own (upward) coordinates.
    Rect mappingViewport() const;
    int draggingPoint() const { return _draggingPoint; }

    void renderAdvancedOutputForFBO(const OpenGLFBOKit* fbo, const ProjectionMapping& mapping,
                                    const QuadWarper* warper) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // A widget point in the view's upward coordinates.
    PlanePoint viewPoint(const QPointF& position) const;

    ProjectionMapping _projectionMapping;
    int _draggingPoint = -1;
    bool _fineDragControl = false;
    CornerPoint _initialDragPoint;
    std::function<void(const ProjectionMapping&)> _action;
    std::shared_ptr<PreviewGLContext> _glContext;
    std::atomic<int> _pixelWidth{0}, _pixelHeight{0};
};

}  // namespace prasket
