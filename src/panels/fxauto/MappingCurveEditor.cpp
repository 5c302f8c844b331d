/*
 * Draws and edits a mapping curve of points joined by Bézier segments, with one curve or up to
 * three selectable slots. Mouse events are turned into view coordinates, then into normalised 0..1
 * coordinates, and act on the working curve _data. After an edit _data is copied into the focused
 * slot of _dataArray under _dataAccessLock, and the action object is called once the lock is
 * released. A press stores the drag type, the allowed x range and a copy of the point; later moves
 * are worked out from that copy until the release clears the drag. Two readout windows live only
 * as long as the drag and show the place of the dragged item.
 */
#include "panels/fxauto/MappingCurveEditor.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "effects/EffectUtils.h"
#include "panels/fxauto/AttachedPopUpWindow.h"
#include "panels/fxauto/MappingGraph.h"
#include "panels/fxauto/SettingsClipboard.h"
#include "ui/ColorManager.h"
#include "ui/TitledValueReporter.h"
#include "ui/UIFonts.h"
#include "ui/ViewPainter.h"

namespace prasket {

namespace {

// Colour index handed to ColorManager for the curve when the editor holds a single one; several
// slots use kSlotColours instead.
constexpr int kControlHighlight = 10;

QColor grey(double white, double alpha = 1.0)
{
    return QColor::fromRgbF(white, white, white, alpha);
}

// The colour is taken by value, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// Indexed by slot, in step with kSlotNames. Three entries match the largest count that
// setNumMappingGraphData accepts, so a fourth slot would need both tables extended.
const QColor kSlotColours[3] = {QColor::fromRgbF(0, 0.6, 1), QColor::fromRgbF(0, 1, 0), QColor::fromRgbF(1, 0, 0.5)};
const char* const kSlotNames[3] = {"Blend", "Start", "End"};

// The lower bound wins if the bounds cross: value 0.2 with low 0.6 and high 0.5 gives 0.6.
// std::clamp has undefined behaviour for such bounds.
float clampf(float value, float low, float high)
{
    return std::max(low, std::min(high, value));
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF pointOf(MappingVector v)
{
    return QPointF(v.x, v.y);
}

}  // namespace

MappingCurveEditor::MappingCurveEditor(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
    // With the tag for "None", defaultTextFor writes the Y readout as a percentage until setFXTag
    // names an effect.
    _fxTag = int(EffectUtils::sharedEffectUtils().getTagForTitle("None"));
}

MappingCurveEditor::~MappingCurveEditor()
{
    // The reporters are shared and may outlive the editor, so their labels have to be detached
    // before the readout windows go.
    destroyReportWindows();
}

void MappingCurveEditor::setTitle(const QString& title)
{
    _title = title;
    update();
}

// The pair selects the effect value whose own wording defaultTextFor uses for the Y readout. No
// repaint is needed because the painted curve doesn't depend on it.
void MappingCurveEditor::setFXTag(int tag, int valuePluginID)
{
    _fxTag = tag;
    _fxValueID = valuePluginID;
}

// The reporter gets its label in createReportWindows, so one set in the middle of a drag is
// attached to a label only when the next drag starts.
void MappingCurveEditor::setTitledValueReporterX(std::shared_ptr<TitledValueReporter> reporter)
{
    _reportWindowXValueReporter = std::move(reporter);
}

void MappingCurveEditor::setTitledValueReporterY(std::shared_ptr<TitledValueReporter> reporter)
{
    _reportWindowYValueReporter = std::move(reporter);
}

// The flag switches paintEvent between the full drawing and a plain fill, and menuForPoint returns
// no menu while it is false.
void MappingCurveEditor::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

// There are two markers, channels 0 and 1; other numbers are ignored. An unchanged state returns
// early, so repeated calls with the same value cause no repaint.
void MappingCurveEditor::setIndicatorForChannel(int channel, bool isOn)
{
    if ((channel != 0 && channel != 1) || _indicatorIsOn[channel] == isOn) return;
    _indicatorIsOn[channel] = isOn;
    update();
}

// The point is in normalised curve coordinates, since paintEvent passes it through toViewPoint. It
// is stored even while the marker is off, so position and state can be set in either order.
void MappingCurveEditor::setIndicatorPositionForChannel(const QPointF& point, int channel)
{
    if ((channel != 0 && channel != 1) || _indicatorPoint[channel] == point) return;
    _indicatorPoint[channel] = point;
    update();
}

// Replaces the working curve and leaves the stored slots alone. A null curve is ignored, and the
// action object is not called, so loading a curve doesn't report itself as an edit.
void MappingCurveEditor::setMappingGraphData(const MappingGraphData* curve)
{
    if (!curve) return;
    {
        std::lock_guard hold(_dataAccessLock);
        copyMappingGraphData(&_data, curve);
    }
    update();
}

void MappingCurveEditor::setNumMappingGraphData(int count)
{
    if (count < 1 || count > 3 || count == _dataArraySize) return;
    // The old focus could lie beyond a smaller count, for instance slot 2 when going from three
    // curves to two, so focus returns to slot 0.
    _focusDataIndex = 0;
    _dataArraySize = count;
    update();
}

// With one curve, index 0 is the working copy itself; otherwise the stored slot is returned, which
// edits reach through updateDataArray. The pointer refers to the editor's own storage and no lock
// is taken here.
const MappingGraphData* MappingCurveEditor::mappingGraphDataAtIndex(int index) const
{
    if (index == 0 && _dataArraySize == 1) return &_data;
    if (index < 0 || index > 2) return nullptr;
    return &_dataArray[index];
}

void MappingCurveEditor::setMappingGraphDataAtIndex(const MappingGraphData* curve, int index)
{
    if (!curve || index < 0 || index > 2) return;
    {
        std::lock_guard hold(_dataAccessLock);
        copyMappingGraphData(&_dataArray[index], curve);
    }
    update();
}

// The area the curve is mapped onto. With two or more slots the selection strip takes the high-y
// end of the view, so the curve's value 1 ends just below the strip instead of under it.
QRectF MappingCurveEditor::useableRect() const
{
    QRectF r = bounds();
    if (_dataArraySize >= 2) r.setHeight(r.height() - kSelectionStripHeight);
    return r;
}

QPointF MappingCurveEditor::toViewPoint(const QPointF& p) const
{
    const QRectF u = useableRect();
    return QPointF(u.x() + p.x() * u.width(), u.y() + p.y() * u.height());
}

// The inverse of toViewPoint. The divisor is at least 1, which avoids dividing by zero in a
// collapsed view. On an area 200 wide starting at 0, x = 250 gives 1.25, or 1 when clamped; drags
// use the unclamped form so the distance from the press stays true outside the view.
QPointF MappingCurveEditor::normalisePoint(const QPointF& c, bool clampBounds) const
{
    const QRectF u = useableRect();
    QPointF p((c.x() - u.x()) / std::max(1.0, u.width()), (c.y() - u.y()) / std::max(1.0, u.height()));
    if (clampBounds) p = QPointF(std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0));
    return p;
}

QRectF MappingCurveEditor::buttonRect(int index) const
{
    const QRectF strip(0, height() - kSelectionStripHeight, width(), kSelectionStripHeight);
    const QRectF inner = strip.adjusted(1, 1, -1, -1);
    const int n = _dataArraySize;
    // One-pixel gaps separate the buttons inside a one-pixel margin. With a width of 301 and three
    // slots the inner width is 299, so each button is (299 - 2) / 3 = 99 wide and they start at x
    // = 1, 101 and 201.
    const double w = (inner.width() - (n - 1)) / n;
    return QRectF(inner.x() + index * (w + 1), inner.y(), w, inner.height());
}

// Measured in view units, so the hit area stays round whatever the view's proportions. Where discs
// overlap the lowest index wins; -1 means no point was hit.
int MappingCurveEditor::pointHitBy(const QPointF& c) const
{
    for (unsigned i = 0; i < _data._numPoints; ++i)
        if (distance(toViewPoint(pointOf(_data._mappingPoints[i]._point)), c) < kPointRadius) return int(i);
    return -1;
}

// Gives the insertion index that keeps the points ordered by x, not the nearest point. With points
// at 0, 0.5 and 1, x = 0.5 gives 1, x = 0.6 gives 2, and an x beyond the last point gives
// _numPoints.
unsigned MappingCurveEditor::closestPointIndex(float x) const
{
    for (unsigned i = 0; i < _data._numPoints; ++i)
        if (_data._mappingPoints[i]._point.x >= x) return i;
    return _data._numPoints;
}

// Loads the focused slot into the working curve. The caller holds _dataAccessLock, as it does for
// updateDataArray, which copies the other way.
void MappingCurveEditor::updateData()
{
    copyMappingGraphData(&_data, &_dataArray[_focusDataIndex]);
}

void MappingCurveEditor::updateDataArray()
{
    copyMappingGraphData(&_dataArray[_focusDataIndex], &_data);
}

void MappingCurveEditor::doAction()
{
    if (_actionObject) _actionObject(this);
}

// The slot is brought up to date before the action runs, so a callback that reads the curve
// through mappingGraphDataAtIndex sees the edit in single-curve and multi-slot mode alike.
void MappingCurveEditor::commit()
{
    {
        std::lock_guard hold(_dataAccessLock);
        updateDataArray();
    }
    doAction();
    update();
}

void MappingCurveEditor::addNewMappingPoint(const QPointF& p)
{
    const unsigned n = _data._numPoints;
    // A full curve is left as it is and the action isn't called.
    if (n >= MappingGraphData::kMaxPoints) return;
    const unsigned k = closestPointIndex(float(p.x()));
    // Runs from the end downwards so that no point is overwritten before it has been moved.
    // _numPoints is still the old count here; it is raised below, once the new point is complete.
    for (unsigned i = n; i > k; --i)
        _data._mappingPoints[i] = _data._mappingPoints[i - 1];
    MappingPoint& point = _data._mappingPoints[k];
    // Both handle vectors start at zero, so the handles lie on the point itself. Holding Option
    // while dragging pulls them out, since that press skips the point.
    point = MappingPoint{{float(p.x()), float(p.y())}, {}, {}};
    // Keeps the new point between the facing handles of its neighbours. If the left neighbour's
    // out-handle is at x = 0.4 and the click was at 0.35, the point lands at 0.4. The right
    // neighbour is at k + 1 because it has already been shifted.
    if (k > 0)
        point._point.x = std::max(point._point.x, MappingGraphV2::outMappingPoint(&_data._mappingPoints[k - 1]).x);
    if (k < n)
        point._point.x = std::min(point._point.x, MappingGraphV2::inMappingPoint(&_data._mappingPoints[k + 1]).x);
    {
        std::lock_guard hold(_dataAccessLock);
        ++_data._numPoints;
        updateDataArray();
    }
    doAction();
    update();
}

void MappingCurveEditor::removeMappingPoint(unsigned index)
{
    const unsigned n = _data._numPoints;
    // The last remaining point can't be removed: drawCurve and the flat ends of the curve rely on
    // there being at least one.
    if (n < 2 || index >= n) return;
    for (unsigned i = index; i + 1 < n; ++i)
        _data._mappingPoints[i] = _data._mappingPoints[i + 1];
    {
        std::lock_guard hold(_dataAccessLock);
        --_data._numPoints;
        updateDataArray();
    }
    doAction();
    update();
}

void MappingCurveEditor::mouseDownAt(const QPointF& c, Qt::KeyboardModifiers modifiers, int clickCount)
{
    // The strip is tested first, so a click there never edits the curve. A click in a gap between
    // buttons, or on the slot already in focus, does nothing.
    if (_dataArraySize >= 2 && c.y() >= height() - kSelectionStripHeight) {
        for (int i = 0; i < _dataArraySize; ++i) {
            if (!buttonRect(i).contains(c)) continue;
            if (i == _focusDataIndex) return;
            _focusDataIndex = i;
            {
                std::lock_guard hold(_dataAccessLock);
                // The focus index has to change before this call, because updateData reads the
                // slot it names. The slot being left needs no saving here, as edits are copied
                // into it when they happen.
                updateData();
            }
            update();
            return;
        }
        return;
    }
    // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier,
    // which is why mousePressEvent tests the latter for its menu click.
    const bool option = modifiers & Qt::AltModifier, command = modifiers & Qt::ControlModifier;
    if (clickCount == 2) {
        const int hit = pointHitBy(c);
        if (hit >= 0)
            removeMappingPoint(unsigned(hit));
        else
            addNewMappingPoint(normalisePoint(c, true));
        return;
    }
    if (option && command) {
        if (const int hit = pointHitBy(c); hit >= 0) removeMappingPoint(unsigned(hit));
        return;
    }
    if (command) {
        addNewMappingPoint(normalisePoint(c, true));
        return;
    }
    // Fine mode is decided at the press and kept for the whole drag; pressing or letting go of
    // Shift later has no effect.
    _dragFine = modifiers & Qt::ShiftModifier;
    const QPointF n = normalisePoint(c, true);
    if (!option) {
        int hit = pointHitBy(c);
        // A curve with a single point can be dragged from anywhere. The point moves by the mouse's
        // distance from the press, so it doesn't jump to the cursor.
        if (hit < 0 && _data._numPoints == 1) hit = 0;
        if (hit >= 0) {
            const unsigned i = unsigned(hit);
            _dragType = PointDrag;
            // The point may travel only between the facing handles of its neighbours, which keeps
            // the points in x order. With those handles at 0.3 and 0.8, x stays in 0.3..0.8; an
            // end without a neighbour uses 0 or 1.
            _lowerNormalisedBound = i > 0 ? MappingGraphV2::outMappingPoint(&_data._mappingPoints[i - 1]).x : 0.0f;
            _upperNormalisedBound =
                hasOutPoint(i) ? MappingGraphV2::inMappingPoint(&_data._mappingPoints[i + 1]).x : 1.0f;
            beginDrag(i, n, pointOf(_data._mappingPoints[i]._point));
            return;
        }
    }
    // Reached when no point was hit, or with Option held so that a handle hidden under its point
    // can be grabbed. If no handle is hit either, no drag begins and later moves are ignored.
    startHandleDrag(c);
}

bool MappingCurveEditor::startHandleDrag(const QPointF& c)
{
    const QPointF n = normalisePoint(c, true);
    for (unsigned i = 0; i < _data._numPoints; ++i) {
        const MappingPoint& p = _data._mappingPoints[i];
        const bool inHit =
            hasInPoint(i) && distance(toViewPoint(pointOf(MappingGraphV2::inMappingPoint(&p))), c) < kHandleClickRadius;
        const bool outHit = hasOutPoint(i) &&
                            distance(toViewPoint(pointOf(MappingGraphV2::outMappingPoint(&p))), c) < kHandleClickRadius;
        if (!inHit && !outHit) continue;
        // When both handles are in reach, as with zero-length ones, the side of the click decides:
        // left of the point takes the in-handle, otherwise the out-handle.
        const bool takeIn = inHit && (!outHit || toViewPoint(pointOf(p._point)).x() > c.x());
        if (takeIn) {
            _dragType = InHandleDrag;
            // An in-handle may move between the previous point's out-handle and its own point; an
            // out-handle has the mirrored range. Neighbouring handles therefore can't pass each
            // other in x.
            _lowerNormalisedBound = MappingGraphV2::outMappingPoint(&_data._mappingPoints[i - 1]).x;
            _upperNormalisedBound = p._point.x;
        } else {
            _dragType = OutHandleDrag;
            _lowerNormalisedBound = p._point.x;
            _upperNormalisedBound = MappingGraphV2::inMappingPoint(&_data._mappingPoints[i + 1]).x;
        }
        beginDrag(i, n, n);
        return true;
    }
    return false;
}

// The drag type and bounds must be set before this call, since the repaint it requests uses them
// for the band and the cross-hair. The whole point is cached so that each move is computed from
// the press and clamping errors don't add up.
void MappingCurveEditor::beginDrag(unsigned index, const QPointF& normalisedClick, const QPointF& readoutAt)
{
    _dragMappingPointIndex = index;
    _dragNormalisedClickPoint = normalisedClick;
    _dragNormalisedCachedMappingPoint = _data._mappingPoints[index];
    _drawBounds = true;
    createReportWindows(readoutAt);
    update();
}

void MappingCurveEditor::mouseDraggedTo(const QPointF& c)
{
    if (_dragType == NoDrag) return;
    QPointF d = normalisePoint(c, false) - _dragNormalisedClickPoint;
    // Fine mode applies a twentieth of the movement: dragging across 0.2 of the width changes x by
    // 0.01.
    if (_dragFine) d *= 0.05;
    const float dx = float(d.x()), dy = float(d.y());
    const MappingPoint& q = _dragNormalisedCachedMappingPoint;
    MappingPoint& p = _data._mappingPoints[_dragMappingPointIndex];
    const float lower = _lowerNormalisedBound, upper = _upperNormalisedBound;
    if (_dragType == PointDrag) {
        // The point is placed first because keepInside measures the handles from its new position.
        // For example, a point at 0.5 with an out-vector of 0.2 and an upper bound of 0.8, moved
        // to 0.7, has its handle end cut from 0.9 to 0.8, leaving a vector of 0.1.
        p._point = {clampf(q._point.x + dx, lower, upper), clampf(q._point.y + dy, 0.0f, 1.0f)};
        // Each handle starts again from its length at mouse-down, so one shortened against a
        // bound grows back when the point moves away again.
        const auto keepInside = [&](MappingVector cached) {
            const float x = clampf(p._point.x + cached.x, lower, upper);
            const float y = clampf(p._point.y + cached.y, 0.0f, 1.0f);
            return MappingVector{x - p._point.x, y - p._point.y};
        };
        p._inVector = keepInside(q._inVector);
        p._outVector = keepInside(q._outVector);
    } else {
        const MappingVector& cached = _dragType == InHandleDrag ? q._inVector : q._outVector;
        MappingVector& vector = _dragType == InHandleDrag ? p._inVector : p._outVector;
        // Handles are stored as offsets from their point, so the bounds are shifted by the point's
        // position. For an in-handle with the point at x = 0.4 and a lower bound of 0.1, the
        // offset stays between -0.3 and 0.
        vector = {clampf(cached.x + dx, lower - p._point.x, upper - p._point.x),
                  clampf(cached.y + dy, -p._point.y, 1.0f - p._point.y)};
    }
    // Runs on each move, so the action object follows the drag live and not just its end.
    commit();
    updateReportWindows(draggedItemPoint());
}

// The item's place after clamping, which can differ from the mouse position. It indexes with
// _dragMappingPointIndex and so is meant for use during a drag.
QPointF MappingCurveEditor::draggedItemPoint() const
{
    const MappingPoint& p = _data._mappingPoints[_dragMappingPointIndex];
    switch (_dragType) {
        case InHandleDrag:
            return pointOf(MappingGraphV2::inMappingPoint(&p));
        case OutHandleDrag:
            return pointOf(MappingGraphV2::outMappingPoint(&p));
        default:
            return pointOf(p._point);
    }
}

void MappingCurveEditor::mouseUpAt()
{
    destroyReportWindows();
    if (_dragType == NoDrag) return;
    _dragFine = false;
    _drawBounds = false;
    _dragType = NoDrag;
    update();
}

// Qt's y runs downwards from the top; hit tests and normalisePoint expect the view's own
// coordinates, so mouse positions pass through here first.
QPointF MappingCurveEditor::viewPointOf(const QMouseEvent& event) const
{
    return ViewCoordinates(size(), isFlipped()).fromDevice(event.position());
}

void MappingCurveEditor::mousePressEvent(QMouseEvent* event)
{
    const bool menuClick = event->button() == Qt::RightButton ||
                           (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (menuClick) {
        if (std::unique_ptr<QMenu> menu = menuForPoint(viewPointOf(*event)))
            menu->exec(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton) mouseDownAt(viewPointOf(*event), event->modifiers(), 1);
}

void MappingCurveEditor::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers a normal press and release before the double-click event, so the first click has
    // already been handled as a single one and its drag is over.
    if (event->button() == Qt::LeftButton) mouseDownAt(viewPointOf(*event), event->modifiers(), 2);
}

void MappingCurveEditor::mouseMoveEvent(QMouseEvent* event)
{
    mouseDraggedTo(viewPointOf(*event));
}

void MappingCurveEditor::mouseReleaseEvent(QMouseEvent*)
{
    mouseUpAt();
}

// Returns null when disabled; otherwise the caller owns the menu and must keep it alive while it
// is open. The entries capture this editor and, for removal, the index hit, so the curve must not
// change before one is chosen.
std::unique_ptr<QMenu> MappingCurveEditor::menuForPoint(const QPointF& c)
{
    if (!_enabled) return nullptr;
    auto menu = std::make_unique<QMenu>();
    const int hit = pointHitBy(c);
    // The sole point of a curve can't be removed, so a click on it offers "Add Point" instead.
    if (hit >= 0 && _data._numPoints > 1) {
        QObject::connect(menu->addAction(QStringLiteral("Remove Point")), &QAction::triggered,
                         [this, hit] { removeMappingPoint(unsigned(hit)); });
    } else {
        // The click is kept because the entry fires later, when the mouse is over the menu and no
        // longer at the place where the point belongs.
        _dragNormalisedClickPoint = normalisePoint(c, true);
        QObject::connect(menu->addAction(QStringLiteral("Add Point")), &QAction::triggered,
                         [this] { addNewMappingPoint(_dragNormalisedClickPoint); });
    }
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, [this] { onCopy(); });
    QAction* paste = menu->addAction(QStringLiteral("Paste"));
    paste->setEnabled(settings_clipboard::offers(kPasteboardType));
    QObject::connect(paste, &QAction::triggered, [this] { onPaste(); });
    if (_resetActionObject) {
        menu->addSeparator();
        QObject::connect(menu->addAction(QStringLiteral("Reset")), &QAction::triggered,
                         [this] { _resetActionObject(this); });
    }
    return menu;
}

void MappingCurveEditor::onCopy()
{
    // Only the working curve is copied, not all the slots.
    settings_clipboard::copy(kPasteboardType, [this](pugi::xml_node root) { spitMappingGraphArray(&_data, root); });
}

void MappingCurveEditor::onPaste()
{
    if (std::unique_ptr<pugi::xml_document> document = settings_clipboard::paste(kPasteboardType)) {
        MappingGraphData pasted;
        // Parsed into a local curve first, so the lock is held just for the two copies. The guard
        // ends with the if block, before the action is called.
        eatMappingGraphArray(document->document_element(), &pasted);
        std::lock_guard hold(_dataAccessLock);
        copyMappingGraphData(&_data, &pasted);
        updateDataArray();
    }
    doAction();
    update();
}

QString MappingCurveEditor::defaultTextFor(bool yAxis, double value) const
{
    if (yAxis && _fxTag != int(EffectUtils::sharedEffectUtils().getTagForTitle("None")) && _fxValueID != 0) {
        const PluginClass* unitClass = EffectUtils::sharedEffectUtils().classForTag(uint32_t(_fxTag));
        if (unitClass && unitClass->conformsToHumanReadableValuePlugin && unitClass->humanReadableValueFor) {
            const PluginObject data = PluginObject::numberDictionary({{double(uint32_t(_fxValueID)), value}});
            if (const auto text = unitClass->humanReadableValueFor(_fxValueID, data))
                return QString::fromStdString(*text);
        }
    }
    return QString::asprintf("%0.1f%%", value * 100.0);
}

QString MappingCurveEditor::readoutTextX() const
{
    return _reportWindowX ? _reportWindowX->label()->string() : QString();
}

QString MappingCurveEditor::readoutTextY() const
{
    return _reportWindowY ? _reportWindowY->label()->string() : QString();
}

void MappingCurveEditor::createReportWindows(const QPointF& normalised)
{
    if (_reportWindowX || _reportWindowY) return;
    _reportWindowX = std::make_unique<ReadoutWindow>();
    _reportWindowY = std::make_unique<ReadoutWindow>();
    // The labels are attached before updateReportWindows, so the reporters' first update has
    // somewhere to write. The windows are filled and placed before they are shown.
    if (_reportWindowXValueReporter) _reportWindowXValueReporter->setLabel(_reportWindowX->label());
    if (_reportWindowYValueReporter) _reportWindowYValueReporter->setLabel(_reportWindowY->label());
    updateReportWindows(normalised);
    if (isVisible()) {
        _reportWindowX->show();
        _reportWindowY->show();
    }
}

void MappingCurveEditor::updateReportWindows(const QPointF& p)
{
    if (!_reportWindowX || !_reportWindowY) return;
    // Stored before the reporters run, so the new place is already in the member during their
    // updateValue.
    _valueReporterPoint = p;
    if (_reportWindowXValueReporter)
        _reportWindowXValueReporter->updateValue();
    else
        _reportWindowX->label()->setString(defaultTextFor(false, p.x()));
    if (_reportWindowYValueReporter)
        _reportWindowYValueReporter->updateValue();
    else
        _reportWindowY->label()->setString(defaultTextFor(true, p.y()));
    // In Qt's coordinates (y down): the item's place on the view's edges.
    const QPointF item = ViewCoordinates(size(), isFlipped()).toDevice(toViewPoint(p));
    // Each readout sits at the edge nearer the item: at (0.8, 0.2) the X readout goes below the
    // view and the Y readout to its right.
    const bool lowHalf = p.y() <= 0.5, rightHalf = p.x() >= 0.5;
    _reportWindowX->moveTo(mapToGlobal(QPoint(int(item.x()), lowHalf ? height() : 0)),
                           lowHalf ? ReadoutWindow::Side::Bottom : ReadoutWindow::Side::Top);
    _reportWindowY->moveTo(mapToGlobal(QPoint(rightHalf ? width() : 0, int(item.y()))),
                           rightHalf ? ReadoutWindow::Side::Right : ReadoutWindow::Side::Left);
}

void MappingCurveEditor::destroyReportWindows()
{
    // Detached before the windows are destroyed, because the labels belong to them and the
    // reporters live on. Calling this with no windows open is harmless, which mouseUpAt and the
    // destructor rely on.
    if (_reportWindowXValueReporter) _reportWindowXValueReporter->setLabel(nullptr);
    if (_reportWindowYValueReporter) _reportWindowYValueReporter->setLabel(nullptr);
    _reportWindowX.reset();
    _reportWindowY.reset();
}

// Draws handles first, then the points, then the line, so the line stays on top. The curve needs
// at least one point, as the first and last are read directly.
void MappingCurveEditor::drawCurve(ViewPainter& view, const MappingGraphData& curve, const QColor& color) const
{
    QPainter& painter = view.painter();
    const unsigned n = std::min(curve._numPoints, MappingGraphData::kMaxPoints);
    const QColor handleColour = withAlpha(color, 0.25);
    painter.setPen(QPen(handleColour, 1));
    for (unsigned i = 0; i < n; ++i) {
        const MappingPoint& p = curve._mappingPoints[i];
        const QPointF at = toViewPoint(pointOf(p._point));
        for (const bool in : {true, false}) {
            // The first point has no in-handle and the last no out-handle, because no segment lies
            // on that side.
            if (in ? i == 0 : i + 1 >= n) continue;
            const QPointF handle =
                toViewPoint(pointOf(in ? MappingGraphV2::inMappingPoint(&p) : MappingGraphV2::outMappingPoint(&p)));
            painter.drawLine(at, handle);
            QPainterPath disc;
            disc.addEllipse(handle, kHandleDrawRadius, kHandleDrawRadius);
            view.fill(disc, handleColour);
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        QPainterPath disc;
        disc.addEllipse(toViewPoint(pointOf(curve._mappingPoints[i]._point)), kPointRadius, kPointRadius);
        view.fill(disc, color);
    }
    QPainterPath line;
    const QPointF first = toViewPoint(pointOf(curve._mappingPoints[0]._point));
    // The curve runs flat from x = 0 to the first point and from the last point to x = 1. With a
    // single point at y = 0.3 the result is a level line at 0.3.
    line.moveTo(toViewPoint(QPointF(0, curve._mappingPoints[0]._point.y)));
    line.lineTo(first);
    for (unsigned i = 0; i + 1 < n; ++i) {
        const MappingPoint& a = curve._mappingPoints[i];
        const MappingPoint& b = curve._mappingPoints[i + 1];
        line.cubicTo(toViewPoint(pointOf(MappingGraphV2::outMappingPoint(&a))),
                     toViewPoint(pointOf(MappingGraphV2::inMappingPoint(&b))), toViewPoint(pointOf(b._point)));
    }
    line.lineTo(toViewPoint(QPointF(1, curve._mappingPoints[n - 1]._point.y)));
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
}

void MappingCurveEditor::paintEvent(QPaintEvent*)
{
    QPainter qpainter(this);
    qpainter.setRenderHint(QPainter::Antialiasing);
    ViewPainter view(qpainter, size(), isFlipped());
    QPainter& painter = view.painter();
    const QRectF r = bounds();
    if (_enabled) {
        view.fill(r, grey(0.06125));
        const QRectF u = useableRect();
        // The allowed x range of the drag, painted before the grid and curves so they stay visible
        // over it. Bounds of 0.25 and 0.75 on a width of 400 give a band 200 wide starting at 100.
        if (_drawBounds)
            view.fill(QRectF(toViewPoint(QPointF(_lowerNormalisedBound, 0)).x(), r.y(),
                             (_upperNormalisedBound - _lowerNormalisedBound) * u.width(), r.height()),
                      grey(0.125));
        painter.setPen(QPen(grey(0.2), 1));
        for (int i = 1; i < 8; ++i)
            painter.drawLine(QPointF(u.x() + u.width() * i / 8, u.y()), QPointF(u.x() + u.width() * i / 8, u.bottom()));
        for (int i = 1; i < 4; ++i)
            painter.drawLine(QPointF(u.x(), u.y() + u.height() * i / 4),
                             QPointF(u.right(), u.y() + u.height() * i / 4));
        if (!_title.isEmpty()) {
            const QFont font = ColorManager::defaultFontOfSize(48);
            const QFontMetricsF metrics(font);
            const QString text = _title.toUpper();
            const QRectF area = u.adjusted(4, 0, -4, 0);
            const double w = metrics.horizontalAdvance(text), h = metrics.height();
            // A title that fits is centred; a wider one starts at the left edge and is cut with an
            // ellipsis.
            const double x = w > area.width() ? area.x() : area.x() + (area.width() - w) / 2;
            const QRectF box(x, u.y() + (u.height() - h) / 2, std::min(w, area.right() - x), h);
            view.drawTextUpright(metrics.elidedText(text, Qt::ElideRight, box.width()), box, font, grey(0.2));
        }
        if (_dataArraySize == 1) {
            drawCurve(view, _data, ColorManager::getColor(kControlHighlight));
        } else {
            // The other slots are drawn faintly first, so the focused curve lies over them. That
            // one comes from _data, the copy being edited.
            for (int i = 0; i < 3; ++i)
                if (i != _focusDataIndex) drawCurve(view, _dataArray[i], withAlpha(kSlotColours[i], 0.5));
            drawCurve(view, _data, kSlotColours[_focusDataIndex]);
            view.fill(QRectF(0, height() - kSelectionStripHeight, width(), kSelectionStripHeight), Qt::black);
            for (int i = 0; i < _dataArraySize; ++i) {
                const bool focused = i == _focusDataIndex;
                const QRectF button = buttonRect(i);
                view.fill(button, withAlpha(kSlotColours[i], focused ? 1.0 : 0.25));
                QFont font = interfaceFont(focused ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica"), 9);
                const QFontMetricsF metrics(font);
                const QString name = QString::fromLatin1(kSlotNames[i]).toUpper();
                const double w = metrics.horizontalAdvance(name), h = metrics.height();
                const double x = w > button.width() - 8 ? button.x() + 4 : button.x() + (button.width() - w) / 2;
                view.drawTextUpright(name, QRectF(x, button.y() + (button.height() - h) / 2, w, h), font,
                                     focused ? QColor(Qt::black) : kSlotColours[i]);
            }
        }
        const QColor markers[2] = {QColor::fromRgbF(1, 0.5, 0, 0.8), QColor::fromRgbF(1, 0, 1, 0.8)};
        for (int channel = 0; channel < 2; ++channel) {
            if (!_indicatorIsOn[channel]) continue;
            QPainterPath disc;
            disc.addEllipse(toViewPoint(_indicatorPoint[channel]), 4, 4);
            view.fill(disc, markers[channel]);
        }
        // _drawBounds is set only between beginDrag and mouseUpAt, so draggedItemPoint has a
        // current drag to refer to.
        if (_drawBounds) {
            const QPointF at = toViewPoint(draggedItemPoint());
            painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.125), 1));
            painter.drawLine(QPointF(r.x(), at.y()), QPointF(r.right(), at.y()));
            painter.drawLine(QPointF(at.x(), r.y()), QPointF(at.x(), r.bottom()));
        }
    } else {
        view.fill(r, grey(0.125));
    }
    MappingGraph::drawShine(view, r.adjusted(1, 1, -1, -1));
}

}  // namespace prasket
