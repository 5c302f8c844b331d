/*
 * Works out where an arrowed pop-up goes around a spot, cuts the window to that outline and paints
 * it. The show methods try sides through placeOnSide, which yields a frame and an arrow tip.
 * showPlaced stores the side and the tip, and bodyRect and shapePath derive the outline from them,
 * so the mask, the painting and the outside-click test agree. A close ends in closeEvent, which
 * reports to the owner unless dismiss came first. The read-out window shares the outline helpers
 * but has a fixed size.
 */
#include "ui/AttachedPopUpWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace prasket {

namespace {

using ArrowSide = AttachedPopUpWindow::Side;

// A read-out's body is the label plus the margin on both sides, 48 + 2 * 3 = 54 wide and 18 + 2 *
// 3 = 24 high; the arrow adds 6 on one side.
constexpr int kReadoutMargin = 3;
constexpr double kReadoutCornerRadius = 3.0;
constexpr int kReadoutArrowBase = 12;
constexpr int kReadoutArrowHeight = 6;
constexpr int kReadoutLabelWidth = 48;
constexpr int kReadoutLabelHeight = 18;

// On these two sides the arrow and its gap add to the window's width and the window slides
// vertically; on the other two they add to its height and it slides horizontally.
bool horizontal(ArrowSide side)
{
    return side == ArrowSide::Right || side == ArrowSide::Left;
}

// A rounded body with a triangle on its `side` edge (the edge facing the spot) whose tip is at
// `tip`. The triangle's base lies half a pixel inside the body so that the two join without a
// seam.
QPainterPath bodyWithArrow(const QRectF& body, double radius, ArrowSide side, const QPointF& tip, double baseWidth)
{
    // For Right, a body starting at x = 16, a tip at (8, 20) and a base width of 16 give the base
    // corners (16.5, 12) and (16.5, 28).
    const double half = baseWidth / 2.0;
    QPointF baseA, baseB;
    switch (side) {
        case ArrowSide::Right:
            baseA = {body.left() + 0.5, tip.y() - half}, baseB = {body.left() + 0.5, tip.y() + half};
            break;
        case ArrowSide::Left:
            baseA = {body.right() - 0.5, tip.y() - half}, baseB = {body.right() - 0.5, tip.y() + half};
            break;
        case ArrowSide::Below:
            baseA = {tip.x() - half, body.top() + 0.5}, baseB = {tip.x() + half, body.top() + 0.5};
            break;
        case ArrowSide::Above:
            baseA = {tip.x() - half, body.bottom() - 0.5}, baseB = {tip.x() + half, body.bottom() - 0.5};
            break;
    }
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    QPainterPath arrow;
    arrow.moveTo(baseA);
    arrow.lineTo(tip);
    arrow.lineTo(baseB);
    arrow.closeSubpath();
    // Merged into one outline, because under the default odd-even fill the strip where body and
    // arrow overlap would otherwise count as outside.
    return path.united(arrow);
}

// The window is its shape: without a compositor nothing shows around it, and a click beside
// the arrow counts as outside.
void shapeWindow(QWidget& window, const QPainterPath& shape)
{
    // The mask has whole-pixel corners, while painting the same path is antialiased.
    window.setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace

// The owner's top-level window becomes the Qt parent, so destroying that window destroys the
// pop-up too. Without an owner there is no parent, and whoever created the pop-up must delete it.
AttachedPopUpWindow::AttachedPopUpWindow(QWidget* content, QWidget* owner, const Look& look, Kind kind)
    : QWidget(owner ? owner->window() : nullptr,
              (kind == Kind::Transient ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint),
      _content(content),
      _look(look),
      _kind(kind)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the window, so the owner can show the same object again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (kind == Kind::Companion) setAttribute(Qt::WA_ShowWithoutActivating);
    content->setParent(this);
    // setParent hides a widget, so the content has to be shown again explicitly.
    content->show();
}

AttachedPopUpWindow::~AttachedPopUpWindow() = default;

// Uses the content's size at the time of the call. The content must therefore exist and have its
// final size before a show method runs; nothing here follows a later resize.
QSize AttachedPopUpWindow::bodySize() const
{
    return _content->size() + QSize(2 * _look.viewMargin, 2 * _look.viewMargin);
}

// Fills frame and tip even when it answers false, so a caller can still use a placement that does
// not fit.
bool AttachedPopUpWindow::placeOnSide(Side side, QPoint spot, const QRect& screenArea, QRect& frame, QPoint& tip) const
{
    const int reach = _look.arrowHeight + _look.distance;
    const QSize size = bodySize() + (horizontal(side) ? QSize(reach, 0) : QSize(0, reach));
    QPoint origin;
    switch (side) {
        case Side::Right:
            origin = QPoint(spot.x(), spot.y() - size.height() / 2);
            break;
        case Side::Left:
            origin = QPoint(spot.x() - size.width(), spot.y() - size.height() / 2);
            break;
        case Side::Below:
            origin = QPoint(spot.x() - size.width() / 2, spot.y());
            break;
        case Side::Above:
            origin = QPoint(spot.x() - size.width() / 2, spot.y() - size.height());
            break;
    }
    // Slide along the side to stay on screen, keeping the arrow's base clear of the corners.
    const int inset = int(std::ceil(_look.cornerRadius)) + _look.arrowBaseWidth / 2;
    if (horizontal(side)) {
        // The inner max keeps the upper bound from dropping below the lower one when the window is
        // taller than the screen; it then starts at the top.
        origin.setY(std::clamp(origin.y(), screenArea.top(),
                               std::max(screenArea.top(), screenArea.bottom() + 1 - size.height())));
        // This second clamp wins over the screen. With a height of 60, an inset of 12 and a screen
        // top of 0, a spot at y = 20 gives -10, then 0, which stays. A spot at y = 10 gives -20,
        // then 0, then -2, so the side is refused. The height must be at least twice the inset, or
        // the bounds cross.
        origin.setY(std::clamp(origin.y(), spot.y() - size.height() + inset, spot.y() - inset));
    } else {
        origin.setX(std::clamp(origin.x(), screenArea.left(),
                               std::max(screenArea.left(), screenArea.right() + 1 - size.width())));
        origin.setX(std::clamp(origin.x(), spot.x() - size.width() + inset, spot.x() - inset));
    }
    frame = QRect(origin, size);
    const int d = _look.distance;
    // The tip lies `distance` away from the spot, towards the body.
    const QPoint globalTip = side == Side::Right   ? QPoint(spot.x() + d, spot.y())
                             : side == Side::Left  ? QPoint(spot.x() - d, spot.y())
                             : side == Side::Below ? QPoint(spot.x(), spot.y() + d)
                                                   : QPoint(spot.x(), spot.y() - d);
    // Made relative to the window: spot (500, 20), distance 8 and origin (500, 0) give the tip (8,
    // 20).
    tip = globalTip - origin;
    return screenArea.contains(frame);
}

// Depends on _side. Only Right and Below shift the body, by the arrow's height plus the gap (8 + 8
// = 16 with the default look); for Left and Above that strip lies at the far edge, so the body
// starts at 0.
QRectF AttachedPopUpWindow::bodyRect() const
{
    const int reach = _look.arrowHeight + _look.distance;
    const QSizeF body = bodySize();
    switch (_side) {
        case Side::Right:
            return QRectF(QPointF(reach, 0), body);
        case Side::Below:
            return QRectF(QPointF(0, reach), body);
        case Side::Left:
        case Side::Above:
            break;
    }
    return QRectF(QPointF(0, 0), body);
}

namespace {

// A spot on no screen uses the primary one. With no screen at all, a huge rectangle stands in, so
// that practically any placement fits.
QRect screenAreaAt(QPoint globalSpot)
{
    QScreen* screen = QGuiApplication::screenAt(globalSpot);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(-100000, -100000, 200000, 200000);
}

}  // namespace

void AttachedPopUpWindow::showPointingAt(QPoint globalSpot)
{
    const QRect area = screenAreaAt(globalSpot);
    QRect frame;
    QPoint tip;
    Side chosen = Side::Right;
    for (const Side side : {Side::Right, Side::Left, Side::Below, Side::Above}) {
        if (placeOnSide(side, globalSpot, area, frame, tip)) {
            chosen = side;
            break;
        }
    }
    // After a failed search, frame and tip still describe Above, the last side tried, so they are
    // computed again for Right.
    if (!area.contains(frame)) placeOnSide(chosen, globalSpot, area, frame, tip);
    showPlaced(chosen, frame, tip);
}

void AttachedPopUpWindow::showBeside(const QRect& keepClear, QPoint globalSpot)
{
    const QRect area = screenAreaAt(globalSpot);
    // A spot above or below the frame is pulled to its nearest row, so that the arrow meets the
    // frame's edge.
    const int y = std::clamp(globalSpot.y(), keepClear.top(), keepClear.bottom());
    QRect frame;
    QPoint tip;
    // QRect::right() is the last column inside the rectangle, so + 1 gives the first one outside.
    // The left side needs no such step, because a window ending at left() has its last column at
    // left() - 1.
    if (placeOnSide(Side::Right, QPoint(keepClear.right() + 1, y), area, frame, tip)) {
        showPlaced(Side::Right, frame, tip);
    } else if (placeOnSide(Side::Left, QPoint(keepClear.left(), y), area, frame, tip)) {
        showPlaced(Side::Left, frame, tip);
    } else {
        showPointingAt(globalSpot);
    }
}

void AttachedPopUpWindow::showPlaced(Side side, const QRect& frame, QPoint tip)
{
    // Side and tip come first, since bodyRect and shapePath below read them.
    _side = side;
    _arrowTip = tip;
    setGeometry(frame);
    _content->move(bodyRect().topLeft().toPoint() + QPoint(_look.viewMargin, _look.viewMargin));
    // Set before show(), so that the window never appears as a full rectangle.
    shapeWindow(*this, shapePath());
    show();
    raise();
}

void AttachedPopUpWindow::dismiss()
{
    // Set before close(), which runs closeEvent before it returns.
    _dismissed = true;
    close();
}

QPainterPath AttachedPopUpWindow::shapePath() const
{
    return bodyWithArrow(bodyRect(), _look.cornerRadius, _side, QPointF(_arrowTip), _look.arrowBaseWidth);
}

void AttachedPopUpWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the body and the arrow are filled; the strip between tip and spot stays transparent.
    // The content draws itself on top as a child widget.
    painter.fillPath(shapePath(), _look.background);
}

void AttachedPopUpWindow::mousePressEvent(QMouseEvent* event)
{
    // A press outside a transient pop-up's shape closes it (also beside the arrow, inside the
    // window's rectangle); its time tells the owner which click that was.
    if (_kind == Kind::Transient && !mask().contains(event->position().toPoint())) {
        // Stored before close(), because closeEvent hands it to the owner during that call.
        _resignTime = event->timestamp();
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Reports any close that did not come through dismiss(). If no outside press was recorded, the
// time passed is the initial 0.
void AttachedPopUpWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (_dismissed || !_resignAction) return;
    // Moved out and cleared before the call, so that a further close during it cannot report twice
    // and the action may install a new one without destroying the function that is running.
    ResignAction action = std::move(_resignAction);
    _resignAction = nullptr;
    action(_resignTime);
}

// Has no parent, so its creator must delete it; the label is a child and goes with it.
ReadoutWindow::ReadoutWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      _label(new CustomLabel(QRect(0, 0, kReadoutLabelWidth, kReadoutLabelHeight), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _label->setTextAlignment(2);
}

// Sets size, position and outline but does not show the window. For Bottom and a spot at (100,
// 200) the window is 54 x 30 with its origin at (73, 200), so the arrow's tip lands on the spot.
void ReadoutWindow::moveTo(const QPoint& spot, Side side)
{
    _side = side;
    const int bodyW = kReadoutLabelWidth + 2 * kReadoutMargin, bodyH = kReadoutLabelHeight + 2 * kReadoutMargin;
    const bool vertical = side == Side::Bottom || side == Side::Top;
    // Must precede the switch and shapePath(), which both read width() and height().
    resize(vertical ? bodyW : bodyW + kReadoutArrowHeight, vertical ? bodyH + kReadoutArrowHeight : bodyH);
    switch (side) {
        case Side::Bottom:  // below the spot, arrow up
            move(spot.x() - width() / 2, spot.y());
            _label->move(kReadoutMargin, kReadoutArrowHeight + kReadoutMargin);
            break;
        case Side::Top:
            move(spot.x() - width() / 2, spot.y() - height());
            _label->move(kReadoutMargin, kReadoutMargin);
            break;
        case Side::Right:
            move(spot.x(), spot.y() - height() / 2);
            _label->move(kReadoutArrowHeight + kReadoutMargin, kReadoutMargin);
            break;
        case Side::Left:
            move(spot.x() - width(), spot.y() - height() / 2);
            _label->move(kReadoutMargin, kReadoutMargin);
            break;
    }
    shapeWindow(*this, shapePath());
    // Going from Bottom to Top keeps the size, so a repaint has to be requested for the arrow to
    // change edges.
    update();
}

// Leaves a strip of the arrow's height on the edge facing the spot and gives the rest to the body.
// The tip sits in the middle of that edge, matching the centring in moveTo.
QPainterPath ReadoutWindow::shapePath() const
{
    const double a = kReadoutArrowHeight, w = width(), h = height();
    switch (_side) {
        case Side::Bottom:
            return bodyWithArrow(QRectF(0, a, w, h - a), kReadoutCornerRadius, ArrowSide::Below, {w / 2, 0},
                                 kReadoutArrowBase);
        case Side::Top:
            return bodyWithArrow(QRectF(0, 0, w, h - a), kReadoutCornerRadius, ArrowSide::Above, {w / 2, h},
                                 kReadoutArrowBase);
        case Side::Right:
            return bodyWithArrow(QRectF(a, 0, w - a, h), kReadoutCornerRadius, ArrowSide::Right, {0, h / 2},
                                 kReadoutArrowBase);
        case Side::Left:
            break;
    }
    return bodyWithArrow(QRectF(0, 0, w - a, h), kReadoutCornerRadius, ArrowSide::Left, {w, h / 2}, kReadoutArrowBase);
}

void ReadoutWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shapePath(), QColor::fromRgbF(0.125, 0.125, 0.125));
}

}  // namespace prasket
