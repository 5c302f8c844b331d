/*
 * Turns mouse drags into corner moves on a local copy of the mapping, and draws the preview for
 * the frame loop. A press chooses the corner, each move writes it into the copy and sends that to
 * the action, and a release ends the drag. Drawing uses the mapping passed in with the frame and
 * the stored pixel size, so it does not read the copy that the mouse handlers change.
 */
#include <epoxy/gl.h>  // before any Qt GL header

#include "panels/advout/ProjectionMappingView.h"

#include <QMouseEvent>

#include "advout/MappingDrawing.h"
#include "ui/PreviewGLSurface.h"

namespace prasket {

namespace {

constexpr float kFineDragFactor = 0.05f;

}  // namespace

ProjectionMappingView::ProjectionMappingView(QWidget* parent) : PreviewView(parent) {}

ProjectionMappingView::~ProjectionMappingView() = default;

void ProjectionMappingView::setProjectionMapping(const ProjectionMapping& mapping)
{
    _projectionMapping = mapping;
    update();
}

void ProjectionMappingView::attachGLContext(QOpenGLContext* shareContext, platform::DisplayLock* displayLock)
{
    _glContext = openGLContext(shareContext, displayLock);
}

Rect ProjectionMappingView::mappingViewport() const
{
    const MappingDimensions size = _projectionMapping.dimensions();
    return scaledViewportRect(Rect{0.0, 0.0, double(width()), double(height())}, Size{size.width, size.height});
}

void ProjectionMappingView::renderAdvancedOutputForFBO(const OpenGLFBOKit* fbo, const ProjectionMapping& mapping,
                                                       const QuadWarper* warper)
{
    // Frames that arrive before a context is attached, or while it cannot be made current, are
    // skipped.
    if (!_glContext || !_glContext->makeCurrent()) return;
    renderEditorMapping(fbo, mapping, Size{double(_pixelWidth.load()), double(_pixelHeight.load())}, warper != nullptr);
    _glContext->swapBuffers();
}

void ProjectionMappingView::resizeEvent(QResizeEvent* event)
{
    PreviewView::resizeEvent(event);
    const QSize pixels = previewPixelSize();
    _pixelWidth.store(pixels.width());
    _pixelHeight.store(pixels.height());
}

PlanePoint ProjectionMappingView::viewPoint(const QPointF& position) const
{
    // Qt counts y downwards: in a view 380 high, y 30 becomes 350.
    return {position.x(), double(height()) - position.y()};
}

void ProjectionMappingView::mousePressEvent(QMouseEvent* event)
{
    const CornerPoint point = viewPointToMapping(viewPoint(event->position()), mappingViewport());
    _draggingPoint = closestCorner(_projectionMapping, point);
    // Shift is read only here, so pressing or releasing it during the drag changes nothing.
    _fineDragControl = event->modifiers().testFlag(Qt::ShiftModifier);
    if (_fineDragControl) _initialDragPoint = _projectionMapping.pointAtIndex(unsigned(_draggingPoint));
    event->accept();
}

void ProjectionMappingView::mouseMoveEvent(QMouseEvent* event)
{
    if (_draggingPoint < 0) return;
    CornerPoint point = viewPointToMapping(viewPoint(event->position()), mappingViewport());
    if (_fineDragControl) {
        // Measured from the corner's place at the press, not from the last step, so the slowing
        // does not compound: corner at 100, pointer at 140 gives 100 + 40 * 0.05 = 102.
        point.x = _initialDragPoint.x + (point.x - _initialDragPoint.x) * kFineDragFactor;
        point.y = _initialDragPoint.y + (point.y - _initialDragPoint.y) * kFineDragFactor;
    }
    _projectionMapping.setPoint(point, unsigned(_draggingPoint));
    update();
    if (_action) _action(_projectionMapping);
    event->accept();
}

void ProjectionMappingView::mouseReleaseEvent(QMouseEvent* event)
{
    _draggingPoint = -1;
    _fineDragControl = false;
    event->accept();
}

}  // namespace prasket
