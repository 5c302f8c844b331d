/*
 * Draws and places a frameless window whose outline is a rounded plate joined to a triangular
 * arrow. showPointingAt() tries the sides through placeOnSide(), stores the chosen side and arrow
 * tip, and then sets the geometry, content position and mask. bodyRect(), updateShape() and
 * paintEvent() all read that stored side or tip, so both must be set before them. The size comes
 * from the content widget at the moment of showing, so the content has to be sized first.
 */
#include "panels/control/MapperPopUpWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>

namespace prasket {

namespace {

// Builds the outline in window coordinates. Both the mask and the painting use it, so a change
// here keeps the two in step.
QPainterPath plateAndArrow(const QRect& body, MapperPopUpWindow::Side side, QPoint tip)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(body), MapperPopUpWindow::kCornerRadius, MapperPopUpWindow::kCornerRadius);
    const double half = MapperPopUpWindow::kArrowBaseWidth / 2.0;
    QPolygonF arrow;
    switch (side) {
        case MapperPopUpWindow::Side::Right:  // the window right of the spot: arrow on its left edge
            arrow << QPointF(tip) << QPointF(body.left() + 1, tip.y() - half)
                  << QPointF(body.left() + 1, tip.y() + half);
            break;
        case MapperPopUpWindow::Side::Left:
            arrow << QPointF(tip) << QPointF(body.right(), tip.y() - half) << QPointF(body.right(), tip.y() + half);
            break;
        case MapperPopUpWindow::Side::Below:
            arrow << QPointF(tip) << QPointF(tip.x() - half, body.top() + 1) << QPointF(tip.x() + half, body.top() + 1);
            break;
        case MapperPopUpWindow::Side::Above:
            arrow << QPointF(tip) << QPointF(tip.x() - half, body.bottom()) << QPointF(tip.x() + half, body.bottom());
            break;
    }
    path.addPolygon(arrow);
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

bool horizontal(MapperPopUpWindow::Side side)
{
    return side == MapperPopUpWindow::Side::Right || side == MapperPopUpWindow::Side::Left;
}

}  // namespace

// Reparenting makes the content a Qt child, so it is deleted with this window. Showing without
// activation leaves the keyboard focus where it was.
MapperPopUpWindow::MapperPopUpWindow(QWidget* owner, QWidget* content, const QColor& background)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), _content(content), _background(background)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    _content->setParent(this);
}

QSize MapperPopUpWindow::bodySize() const
{
    return _content->size() + QSize(2 * kContentMargin, 2 * kContentMargin);
}

// Fills `frame` and `tip` even when it returns false, which the fallback in showPointingAt()
// relies on. The arrow adds kArrowHeight to one dimension only, so the plate begins 8 + 16 = 24
// pixels from the spot.
bool MapperPopUpWindow::placeOnSide(Side side, QPoint spot, const QRect& screenArea, QRect& frame, QPoint& tip) const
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
        // The max keeps the clamp range valid when the window is taller than the screen area; it
        // then aligns with the top.
        origin.setY(std::clamp(origin.y(), screenArea.top(),
                               std::max(screenArea.top(), screenArea.bottom() + 1 - size.height())));
        // This second clamp wins over the screen clamp. With height 100 and inset 20, a spot at y
        // = 10 below a screen top of 0 gives -40, then 0, then -10, so the frame leaves the screen
        // and the side is refused. The range needs a height of at least 2 * inset = 40.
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
    tip = globalTip - origin;
    return screenArea.contains(frame);
}

// Only Right and Below have the arrow before the plate, at the left or top edge, so only they
// shift it by kArrowHeight.
QRect MapperPopUpWindow::bodyRect() const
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

void MapperPopUpWindow::showPointingAt(QPoint globalSpot)
{
    QScreen* screen = QGuiApplication::screenAt(globalSpot);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Without any screen, a huge area lets the first side fit.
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
    // When no side fits, `frame` and `tip` still hold the values for Above while _side is Right,
    // so they are computed again for Right and used although they overflow.
    if (!area.contains(frame)) placeOnSide(_side, globalSpot, area, frame, tip);
    _arrowTip = tip;
    setGeometry(frame);
    _content->move(bodyRect().topLeft() + QPoint(kContentMargin, kContentMargin));
    updateShape();
    show();
    raise();
}

void MapperPopUpWindow::updateShape()
{
    // The mask also limits mouse input to the plate and arrow.
    setMask(QRegion(plateAndArrow(bodyRect(), _side, _arrowTip).toFillPolygon().toPolygon()));
}

void MapperPopUpWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(plateAndArrow(bodyRect(), _side, _arrowTip), _background);
}

}  // namespace prasket
