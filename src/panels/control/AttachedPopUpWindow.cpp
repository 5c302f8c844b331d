/*
 * Places a frameless pop-up beside a spot on the screen, with an arrow pointing at it, and cuts
 * the window to that outline. showPointingAt() tries the four sides in order and takes the first
 * whose frame fits the screen. The side and tip it stores then decide where the content sits, what
 * the mask covers and what is painted. The content's current size drives the layout, so it has to
 * be set before the call.
 */
#include "panels/control/AttachedPopUpWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>

namespace prasket {

namespace {

QPainterPath plateAndArrow(const QRect& body, AttachedPopUpWindow::Side side, QPoint tip)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(body), AttachedPopUpWindow::kCornerRadius, AttachedPopUpWindow::kCornerRadius);
    const double half = AttachedPopUpWindow::kArrowBaseWidth / 2.0;
    QPolygonF arrow;
    switch (side) {
        case AttachedPopUpWindow::Side::Right:  // the window right of the spot: arrow on its left edge
            // left() + 1 lies one pixel inside the plate, so the arrow's base overlaps it. The
            // opposite edge needs no offset, as QRect's right() is already left() + width() - 1.
            arrow << QPointF(tip) << QPointF(body.left() + 1, tip.y() - half)
                  << QPointF(body.left() + 1, tip.y() + half);
            break;
        case AttachedPopUpWindow::Side::Left:
            arrow << QPointF(tip) << QPointF(body.right(), tip.y() - half) << QPointF(body.right(), tip.y() + half);
            break;
        case AttachedPopUpWindow::Side::Below:
            arrow << QPointF(tip) << QPointF(tip.x() - half, body.top() + 1) << QPointF(tip.x() + half, body.top() + 1);
            break;
        case AttachedPopUpWindow::Side::Above:
            arrow << QPointF(tip) << QPointF(tip.x() - half, body.bottom()) << QPointF(tip.x() + half, body.bottom());
            break;
    }
    path.addPolygon(arrow);
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

bool horizontal(AttachedPopUpWindow::Side side)
{
    return side == AttachedPopUpWindow::Side::Right || side == AttachedPopUpWindow::Side::Left;
}

}  // namespace

AttachedPopUpWindow::AttachedPopUpWindow(QWidget* owner, QWidget* content, const QColor& background)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), _content(content), _background(background)
{
    // Leaves the keyboard focus where it was when the pop-up appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    _content->setParent(this);
}

QSize AttachedPopUpWindow::bodySize() const
{
    return _content->size() + QSize(2 * kContentMargin, 2 * kContentMargin);
}

// Fills frame and tip even when it returns false; the fallback in showPointingAt() relies on that.
bool AttachedPopUpWindow::placeOnSide(Side side, QPoint spot, const QRect& screenArea, QRect& frame, QPoint& tip) const
{
    const QSize body = bodySize();
    const QSize size = horizontal(side) ? body + QSize(kArrowHeight, 0) : body + QSize(0, kArrowHeight);
    QPoint origin;
    switch (side) {
        case Side::Right:
            origin = QPoint(spot.x() + kDistance, spot.y() - size.height() / 2);
            break;
        case Side::Left:
            origin = QPoint(spot.x() - kDistance - size.width(), spot.y() - size.height() / 2);
            break;
        case Side::Below:
            origin = QPoint(spot.x() - size.width() / 2, spot.y() + kDistance);
            break;
        case Side::Above:
            origin = QPoint(spot.x() - size.width() / 2, spot.y() - kDistance - size.height());
            break;
    }
    // Slide along the side to stay on screen, keeping the arrow's base on the plate.
    const int inset = kCornerRadius + kArrowBaseWidth / 2;
    if (horizontal(side)) {
        // The inner max covers a window taller than the screen: std::clamp needs ordered bounds,
        // and the window is then held at the top.
        origin.setY(std::clamp(origin.y(), screenArea.top(),
                               std::max(screenArea.top(), screenArea.bottom() + 1 - size.height())));
        // Runs second, so the arrow wins over the screen edge. With height 300, a screen from 0 to
        // 799, a spot at y 790 and an inset of 12, the first clamp gives 500 and this one 502; the
        // frame then ends at 801 and the side is refused.
        origin.setY(std::clamp(origin.y(), spot.y() - size.height() + inset, spot.y() - inset));
    } else {
        origin.setX(std::clamp(origin.x(), screenArea.left(),
                               std::max(screenArea.left(), screenArea.right() + 1 - size.width())));
        origin.setX(std::clamp(origin.x(), spot.x() - size.width() + inset, spot.x() - inset));
    }
    frame = QRect(origin, size);
    const QPoint globalTip = side == Side::Right   ? QPoint(spot.x() + kDistance, spot.y())
                             : side == Side::Left  ? QPoint(spot.x() - kDistance, spot.y())
                             : side == Side::Below ? QPoint(spot.x(), spot.y() + kDistance)
                                                   : QPoint(spot.x(), spot.y() - kDistance);
    // In window coordinates the tip lies on the edge facing the spot: x is 0 for Right and the
    // full width for Left.
    tip = globalTip - origin;
    return screenArea.contains(frame);
}

QRect AttachedPopUpWindow::bodyRect() const
{
    const QSize body = bodySize();
    switch (_side) {
        case Side::Right:
            return QRect(QPoint(kArrowHeight, 0), body);
        case Side::Below:
            return QRect(QPoint(0, kArrowHeight), body);
        case Side::Left:
        case Side::Above:
            break;
    }
    return QRect(QPoint(0, 0), body);
}

void AttachedPopUpWindow::showPointingAt(QPoint globalSpot)
{
    QScreen* screen = QGuiApplication::screenAt(globalSpot);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, the huge area lets the first side fit.
    const QRect area = screen ? screen->availableGeometry() : QRect(-100000, -100000, 200000, 200000);
    QRect frame;
    QPoint tip;
    _side = Side::Right;
    for (const Side side : {Side::Right, Side::Left, Side::Below, Side::Above}) {
        if (placeOnSide(side, globalSpot, area, frame, tip)) {
            _side = side;
            break;
        }
    }
    // When no side fitted, frame and tip still hold the last attempt, Above, while _side is Right;
    // placing again makes them agree.
    if (!area.contains(frame)) placeOnSide(_side, globalSpot, area, frame, tip);
    _arrowTip = tip;
    setGeometry(frame);
    _content->move(bodyRect().topLeft() + QPoint(kContentMargin, kContentMargin));
    // Comes after _side and _arrowTip are stored, which it reads, and before show(), so the window
    // first appears already cut to shape.
    updateShape();
    show();
    raise();
}

void AttachedPopUpWindow::updateShape()
{
    // The mask has whole-pixel edges and also bounds where clicks land. It is built from the same
    // path that paintEvent() fills, so the two keep one outline.
    setMask(QRegion(plateAndArrow(bodyRect(), _side, _arrowTip).toFillPolygon().toPolygon()));
}

void AttachedPopUpWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(plateAndArrow(bodyRect(), _side, _arrowTip), _background);
}

}  // namespace prasket
