/*
 * Shows a ramp set by two handles, with a dot marking where the current input falls on it, and
 * lets the user drag the handles. A graph that is not editable opens a popup holding a second,
 * larger graph in edit mode. Values set on the first graph are passed on to the popup's graph; a
 * drag there runs its action, which copies the four handle values back and then runs the first
 * graph's own action. The setters never run an action, so this exchange cannot loop. Everything
 * but the dot is painted into a cached image, which is rebuilt when a handle value or the size
 * changes.
 */
#include "panels/fxauto/MappingGraph.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "panels/fxauto/AttachedPopUpWindow.h"
#include "ui/ColorManager.h"
#include "ui/ViewPainter.h"

namespace prasket {

namespace {

constexpr ColorID kBoxBackground = 1;
constexpr ColorID kControlBackground = 6;
constexpr ColorID kControlHighlight = 10;
constexpr ColorID kMappingGrid = 20;
constexpr ColorID kMappingLine = 21;
constexpr ColorID kMappingKnob = 22;
constexpr int kEditorSize = 128;

QRectF squareAround(const QPointF& centre, double side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

}  // namespace

MappingGraph::MappingGraph(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

// The popup's callbacks hold a pointer to this graph, so the popup is dismissed along with it.
MappingGraph::~MappingGraph()
{
    hideEditorWindow();
}

double MappingGraph::clipValue(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

bool MappingGraph::isValueEqualTo(double a, double b)
{
    return std::fabs(a - b) < 0.00001;
}

// Coarser than the handle comparison: it decides whether the dot has moved far enough to repaint.
bool MappingGraph::isMapValueEqualTo(double a, double b)
{
    return std::fabs(a - b) < 0.01;
}

void MappingGraph::backgroundChanged()
{
    _drawBackground = true;
    update();
}

// A value that is not allowed is dropped, not clamped to the limit, so the field keeps its last
// accepted value. Forwarding happens in either case; the popup's graph runs the same checks
// against its own fields.
void MappingGraph::storeValue(double& field, double value, bool allowed, void (MappingGraph::*forward)(double))
{
    if (!isValueEqualTo(value, field) && allowed) {
        field = value;
        backgroundChanged();
    }
    if (_editorGraph) (_editorGraph->*forward)(value);
}

// The left handle may meet the right one but not pass it. With the right at 0.6, a value of 0.7 is
// refused and the left stays where it was.
void MappingGraph::setLeftX(double value)
{
    const double v = clipValue(value);
    storeValue(_valueLeftX, v, v <= _valueRightX, &MappingGraph::setLeftX);
}

void MappingGraph::setRightX(double value)
{
    const double v = clipValue(value);
    storeValue(_valueRightX, v, v >= _valueLeftX, &MappingGraph::setRightX);
}

void MappingGraph::setLeftY(double value)
{
    storeValue(_valueLeftY, clipValue(value), true, &MappingGraph::setLeftY);
}

void MappingGraph::setRightY(double value)
{
    storeValue(_valueRightY, clipValue(value), true, &MappingGraph::setRightY);
}

void MappingGraph::setMappedX(double value)
{
    const double v = clipValue(value);
    // The comparison is with the last stored position, so slow drift still gets through: from
    // 0.500, 0.505 is ignored but 0.511 moves the dot.
    if (!isMapValueEqualTo(v, _mappedX)) {
        // Both the old and the new spot need repainting, or the old dot would stay on screen.
        update(dirtyRectForMapped(_mappedX));
        _mappedX = v;
        update(dirtyRectForMapped(_mappedX));
    }
    if (_editorGraph) _editorGraph->setMappedX(v);
}

double MappingGraph::mappedY(double x) const
{
    if (x <= _valueLeftX) return _valueLeftY;
    if (x >= _valueRightX) return _valueRightY;
    return _valueLeftY + (x - _valueLeftX) / (_valueRightX - _valueLeftX) * (_valueRightY - _valueLeftY);
}

QRectF MappingGraph::usableRect() const
{
    return bounds().adjusted(1, 1, -1, -1);
}

QPointF MappingGraph::handlePoint(int handle) const
{
    const QRectF u = usableRect();
    const double x = handle == 0 ? _valueLeftX : _valueRightX, y = handle == 0 ? _valueLeftY : _valueRightY;
    return QPointF(u.x() + u.width() * x, u.y() + u.height() * y);
}

QRectF MappingGraph::handleRect(int handle) const
{
    return squareAround(handlePoint(handle), _canEdit ? 16 : 8);
}

QRectF MappingGraph::mappedRect(double x) const
{
    const QRectF u = usableRect();
    return squareAround(QPointF(u.x() + u.width() * x, u.y() + u.height() * mappedY(x)), _canEdit ? 10 : 5);
}

// Converts to device coordinates, which update() expects, then rounds outwards and adds a pixel
// for the antialiased edge.
QRect MappingGraph::dirtyRectForMapped(double x) const
{
    return ViewCoordinates(size(), isFlipped()).toDevice(mappedRect(x)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// Picks a handle however far away the point is; at equal distance the right one wins.
int MappingGraph::closestHandle(const QPointF& p) const
{
    const auto squared = [&](int handle) {
        const QPointF d = handlePoint(handle) - p;
        return d.x() * d.x() + d.y() * d.y();
    };
    return squared(1) <= squared(0) ? 1 : 0;
}

void MappingGraph::sendAction()
{
    if (_action) _action(this);
}

void MappingGraph::showEditorWindow()
{
    auto* container = new QWidget;
    container->resize(kEditorSize, kEditorSize);
    auto* editor = new MappingGraph(QRect(0, 0, kEditorSize, kEditorSize), container);
    editor->setCanEdit(true);
    editor->setLeftX(_valueLeftX);
    editor->setRightX(_valueRightX);
    // Set a second time because the first call is refused if the value lies beyond the right x the
    // new graph starts with. Once the real right x is in place, the left one fits.
    editor->setLeftX(_valueLeftX);
    editor->setLeftY(_valueLeftY);
    editor->setRightY(_valueRightY);
    editor->setMappedX(_mappedX);
    editor->setAction([this](MappingGraph*) { updateFromEditor(); });
    _editorGraph = editor;
    AttachedPopUpWindow::Look look;
    look.background = ColorManager::getColor(kBoxBackground);
    look.arrowBaseWidth = 32;
    look.arrowHeight = 16;
    auto* window = new AttachedPopUpWindow(container, this, rect().center(), look);
    _editorWindow = window;
    window->setResignAction([this](unsigned long) { hideEditorWindow(); });
    window->show();
    window->raise();
}

// Does nothing when no popup is open. The members are cleared before dismiss(), so a nested call
// through the resign action finds no window and returns. Deletion is deferred because this can run
// from inside the window's own callback.
void MappingGraph::hideEditorWindow()
{
    AttachedPopUpWindow* window = _editorWindow;
    _editorWindow = nullptr;
    _editorGraph = nullptr;
    if (!window) return;
    window->dismiss();
    window->deleteLater();
}

void MappingGraph::updateFromEditor()
{
    if (!_editorGraph) return;
    const MappingGraph& editor = *_editorGraph;
    // A drag step in the popup moves one handle, so the other x is unchanged here and the
    // left-before-right order passes the crossing checks. The owner is told once, after all four
    // values are in.
    setLeftX(editor.doubleLeftX());
    setLeftY(editor.doubleLeftY());
    setRightX(editor.doubleRightX());
    setRightY(editor.doubleRightY());
    sendAction();
}

void MappingGraph::setHidden(bool hidden)
{
    if (hidden) hideEditorWindow();
    QWidget::setHidden(hidden);
}

// An editable graph, or one clicked with Command held, starts dragging the nearest handle. Any
// other click toggles the popup and leaves both drag flags off, so the moves that follow are
// ignored.
void MappingGraph::mouseDownAt(const QPointF& c, bool commandHeld)
{
    _draggingLeft = _draggingRight = false;
    _canTempEdit = commandHeld;
    if (_canEdit || _canTempEdit) {
        _clickPoint = c;
        const int handle = closestHandle(c);
        (handle == 0 ? _draggingLeft : _draggingRight) = true;
        _clickHandlePoint = handlePoint(handle);
        return;
    }
    if (_editorWindow)
        hideEditorWindow();
    else
        showEditorWindow();
}

void MappingGraph::mouseDraggedTo(const QPointF& p)
{
    if (!(_canEdit || _canTempEdit) || !(_draggingLeft || _draggingRight)) return;
    const QRectF u = usableRect();
    // Keeps the offset between click and handle, so the handle does not jump to the cursor. With a
    // usable width of 126 starting at 1, a handle at 64 grabbed at 60 and dragged to 91.5 gives
    // (91.5 - 60 + 64 - 1) / 126 = 0.75.
    const double x = clipValue((p.x() - _clickPoint.x() + _clickHandlePoint.x() - u.x()) / u.width());
    const double y = clipValue((p.y() - _clickPoint.y() + _clickHandlePoint.y() - u.y()) / u.height());
    if (_draggingLeft) {
        // x and y are stored separately: when x is refused for crossing the other handle, y still
        // follows the mouse.
        setLeftX(x);
        setLeftY(y);
    } else {
        setRightX(x);
        setRightY(y);
    }
    sendAction();
}

void MappingGraph::mouseUpAt(const QPointF& p)
{
    if (!(_canEdit || _canTempEdit)) return;
    mouseDraggedTo(p);
    // Command editing lasts for one drag; the next plain click toggles the popup again.
    _canTempEdit = false;
    _draggingLeft = _draggingRight = false;
}

QPointF MappingGraph::viewPointOf(const QMouseEvent& event) const
{
    return ViewCoordinates(size(), isFlipped()).fromDevice(event.position());
}

void MappingGraph::mousePressEvent(QMouseEvent* event)
{
    // The Command key of the original keyboard is Ctrl here.
    if (event->button() == Qt::LeftButton) mouseDownAt(viewPointOf(*event), event->modifiers() & Qt::ControlModifier);
}

void MappingGraph::mouseMoveEvent(QMouseEvent* event)
{
    mouseDraggedTo(viewPointOf(*event));
}

void MappingGraph::mouseReleaseEvent(QMouseEvent* event)
{
    mouseUpAt(viewPointOf(*event));
}

void MappingGraph::drawBackgroundImage()
{
    _background = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before painting.
    _background.fill(Qt::transparent);
    QPainter imagePainter(&_background);
    imagePainter.setRenderHint(QPainter::Antialiasing);
    ViewPainter view(imagePainter, size(), isFlipped());
    QPainter& painter = view.painter();
    const QRectF r = bounds();
    view.fill(r, ColorManager::getColor(kControlBackground));
    if (_canEdit) {
        const QRectF g = r.adjusted(1, 1, -1, -1);
        painter.setPen(QPen(ColorManager::getColor(kMappingGrid), 1));
        for (int i = 1; i < 4; ++i) {
            painter.drawLine(QPointF(g.x() + g.width() * i / 4, g.y()), QPointF(g.x() + g.width() * i / 4, g.bottom()));
            painter.drawLine(QPointF(g.x(), g.y() + g.height() * i / 4),
                             QPointF(g.right(), g.y() + g.height() * i / 4));
        }
        for (int handle = 0; handle < 2; ++handle) {
            QPainterPath outer, inner;
            outer.addEllipse(handleRect(handle));
            inner.addEllipse(handleRect(handle).adjusted(4, 4, -4, -4));
            view.fill(outer, ColorManager::getColor(kMappingGrid));
            view.fill(inner, ColorManager::getColor(kMappingKnob));
        }
    }
    const QRectF u = usableRect();
    QPainterPath line;
    // The level runs from the edges to the handles match what mappedY returns outside them.
    line.moveTo(u.x(), handlePoint(0).y());
    line.lineTo(handlePoint(0));
    line.lineTo(handlePoint(1));
    line.lineTo(u.right(), handlePoint(1).y());
    painter.setPen(QPen(ColorManager::getColor(kMappingLine), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    painter.setPen(QPen(ColorManager::getColor(kControlBackground), 1));
    // The half-pixel inset makes the one-pixel pen cover whole pixels along the border.
    painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
    drawShine(view, r.adjusted(1, 1, -1, -1));
}

// Lays a faint gradient over one side of a slanted edge, which runs from 10% of the height at the
// left to 90% at the right. The save and restore keep the rounded clip from affecting later
// drawing.
void MappingGraph::drawShine(ViewPainter& view, const QRectF& rect)
{
    QPainter& painter = view.painter();
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(rect, 2, 2);
    painter.setClipPath(clip);
    QPainterPath sheen;
    sheen.moveTo(rect.x(), rect.bottom());
    sheen.lineTo(rect.right(), rect.bottom());
    sheen.lineTo(rect.right(), rect.y() + rect.height() * 0.9);
    sheen.lineTo(rect.x(), rect.y() + rect.height() * 0.1);
    sheen.closeSubpath();
    view.fillGradient(sheen, QColor::fromRgbF(1, 1, 1, 0), QColor::fromRgbF(1, 1, 1, 0.06125), 90);
    painter.restore();
}

void MappingGraph::paintEvent(QPaintEvent*)
{
    // Also true on the first paint, when the cached image is still empty.
    if (_background.size() != size()) _drawBackground = true;
    if (_drawBackground) {
        drawBackgroundImage();
        _drawBackground = false;
    }
    QPainter painter(this);
    painter.drawImage(0, 0, _background);
    painter.setRenderHint(QPainter::Antialiasing);
    ViewPainter view(painter, size(), isFlipped());
    QPainterPath dot;
    // Drawn live over the cached image, so a moving input does not rebuild the background.
    dot.addEllipse(mappedRect(_mappedX));
    view.fill(dot, ColorManager::getColor(kControlHighlight));
}

}  // namespace prasket
