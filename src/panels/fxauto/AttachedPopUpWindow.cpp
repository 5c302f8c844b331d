/*
 * Places, shapes and paints two borderless windows whose outline is a rounded body merged with an
 * arrow. A positioning call settles the size and the side first; shapePath() then derives the
 * outline from them, and the same path serves as window mask and as painted area. The attached
 * window is positioned once, in its constructor, while the read-out can be moved again at will.
 * Closing the attached window ends in closeEvent(), which reports to the owner unless dismiss()
 * was used.
 */
#include "panels/fxauto/AttachedPopUpWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace prasket {

namespace {

// The label and its margins make a body of 54 by 24. The arrow adds 6 to the height (54 by 30) or
// to the width (60 by 24), depending on the side.
constexpr int kReadoutMargin = 3;
constexpr int kReadoutArrowBase = 12;
constexpr int kReadoutArrowHeight = 6;
constexpr int kReadoutLabelWidth = 48;
constexpr int kReadoutLabelHeight = 18;

QRect availableScreen(const QPoint& spot)
{
    // No screen is found for a spot outside all of them, so the primary one stands in, and a fixed
    // rectangle when there is no screen at all.
    const QScreen* screen = QGuiApplication::screenAt(spot);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// A rounded body with a triangle on one side whose tip is at `tip`.
QPainterPath bodyWithArrow(const QRectF& body, double radius, const QPointF& tip, const QPointF& baseA,
                           const QPointF& baseB)
{
    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    QPainterPath arrow;
    arrow.moveTo(baseA);
    arrow.lineTo(tip);
    arrow.lineTo(baseB);
    arrow.closeSubpath();
    // The callers put the arrow's base half a pixel inside the body, so the two shapes overlap and
    // merge into one outline without a seam.
    return path.united(arrow);
}

}  // namespace

// `content` must not be null and must already have its final size, because the window is measured
// from it. Without an anchor, `attachPoint` is taken as a global position.
AttachedPopUpWindow::AttachedPopUpWindow(QWidget* content, QWidget* anchor, const QPoint& attachPoint, const Look& look)
    : QWidget(anchor ? anchor->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint), _content(content), _look(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing merely hides the window, so the owner still has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const int margin = _look.viewMargin;
    // With the default look, content of 100 by 50 gives 100 + 8 + 8 + 8 = 124 by 50 + 8 = 58. This
    // has to come before place(), which reads the size.
    resize(content->width() + 2 * margin + _look.arrowHeight + _look.distance, content->height() + 2 * margin);
    // Changing the parent hides a widget and moves it to the corner, so place() positions it
    // afterwards and show() is called at the end.
    content->setParent(this);
    place(anchor ? anchor->mapToGlobal(attachPoint) : attachPoint);
    content->show();
}

AttachedPopUpWindow::~AttachedPopUpWindow() = default;

void AttachedPopUpWindow::place(const QPoint& spot)
{
    const QRect screen = availableScreen(spot);
    // The right side wins when the window fits there, and also when it fits on neither side. On a
    // screen from 0 to 1919 with a width of 124, a spot at 1700 opens to the right (1824), and one
    // at 1850 opens to the left (1974 is too far).
    _toTheRight = spot.x() + width() <= screen.right() || spot.x() - width() < screen.left();
    const int margin = _look.viewMargin;
    const int side = _look.arrowHeight + _look.distance;
    const int x = _toTheRight ? spot.x() : spot.x() - width();
    // Centred on the spot, then kept on the screen. The inner maximum keeps the upper bound from
    // falling below the lower one, so a window taller than the screen starts at its top.
    const int y = std::clamp(spot.y() - height() / 2, screen.top(), std::max(screen.top(), screen.bottom() - height()));
    move(x, y);
    // When the screen edge has shifted the window, the arrow still follows the spot, but stays
    // clear of the corners: with the default look at least 12 from the top and bottom. This needs
    // a window at least 24 high. The mask set below depends on this value and on the side.
    _arrowY = std::clamp(spot.y() - y, _look.arrowBaseWidth / 2 + 4, height() - _look.arrowBaseWidth / 2 - 4);
    _content->move(_toTheRight ? side + margin : margin, margin);
    // The window is its shape: without a compositor nothing shows around it, and a click
    // beside the arrow counts as outside.
    setMask(QRegion(shapePath().toFillPolygon().toPolygon()));
}

void AttachedPopUpWindow::dismiss()
{
    // Set before close(), because closeEvent() runs inside that call and reads it.
    _dismissed = true;
    close();
}

// With a width of 124, the default look and the window on the right, the body spans 16 to 124, the
// arrow's base lies at 16.5 and its tip at 8. The 8 pixels before the tip stay empty as the
// distance to the spot. On the left it is mirrored: body 0 to 108, base 107.5, tip 116.
QPainterPath AttachedPopUpWindow::shapePath() const
{
    const double side = _look.arrowHeight + _look.distance;
    const double halfBase = _look.arrowBaseWidth / 2.0;
    const QRectF body =
        _toTheRight ? QRectF(side, 0, width() - side, height()) : QRectF(0, 0, width() - side, height());
    const double baseX = _toTheRight ? side + 0.5 : width() - side - 0.5;
    const double tipX = _toTheRight ? _look.distance : width() - _look.distance;
    return bodyWithArrow(body, _look.cornerRadius, QPointF(tipX, _arrowY), QPointF(baseX, _arrowY - halfBase),
                         QPointF(baseX, _arrowY + halfBase));
}

void AttachedPopUpWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shapePath(), _look.background);
}

void AttachedPopUpWindow::mousePressEvent(QMouseEvent* event)
{
    // A press outside the pop-up's shape closes it (also beside the arrow, inside the window's
    // rectangle); its time tells the owner which click that was.
    if (!mask().contains(event->position().toPoint())) {
        // Stored before close(), since closeEvent() hands it on during that call.
        _resignTime = event->timestamp();
        close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AttachedPopUpWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Any close other than dismiss() is reported. If no outside press was recorded, the time
    // passed on is still 0.
    if (_dismissed || !_resignAction) return;
    ResignAction action = std::move(_resignAction);
    // Emptied before the call, so a further close from within the action cannot report a second
    // time.
    _resignAction = nullptr;
    action(_resignTime);
}

// The size, side and mask come from moveTo(), which therefore has to run before the first show.
// The window has no parent, so its creator has to delete it.
ReadoutWindow::ReadoutWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      _label(new CustomLabel(QRect(0, 0, kReadoutLabelWidth, kReadoutLabelHeight), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _label->setTextAlignment(2);
}

void ReadoutWindow::moveTo(const QPoint& spot, Side side)
{
    // The side and the size have to be set before the mask, because shapePath() reads both.
    _side = side;
    const int bodyW = kReadoutLabelWidth + 2 * kReadoutMargin, bodyH = kReadoutLabelHeight + 2 * kReadoutMargin;
    const bool vertical = side == Side::Bottom || side == Side::Top;
    resize(vertical ? bodyW : bodyW + kReadoutArrowHeight, vertical ? bodyH + kReadoutArrowHeight : bodyH);
    switch (side) {
        case Side::Bottom:  // below the spot, arrow up
            // For a spot at (100, 200) the 54 by 30 window goes to (73, 200), and the arrow's tip
            // at (27, 0) lands on the spot.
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
    setMask(QRegion(shapePath().toFillPolygon().toPolygon()));
    // Going from Bottom to Top keeps the size but turns the arrow, so a repaint is asked for
    // explicitly.
    update();
}

QPainterPath ReadoutWindow::shapePath() const
{
    const double a = kReadoutArrowHeight, half = kReadoutArrowBase / 2.0, w = width(), h = height();
    switch (_side) {
        case Side::Bottom:
            return bodyWithArrow(QRectF(0, a, w, h - a), 3.0, {w / 2, 0}, {w / 2 - half, a + 0.5},
                                 {w / 2 + half, a + 0.5});
        case Side::Top:
            return bodyWithArrow(QRectF(0, 0, w, h - a), 3.0, {w / 2, h}, {w / 2 - half, h - a - 0.5},
                                 {w / 2 + half, h - a - 0.5});
        case Side::Right:
            return bodyWithArrow(QRectF(a, 0, w - a, h), 3.0, {0, h / 2}, {a + 0.5, h / 2 - half},
                                 {a + 0.5, h / 2 + half});
        // Left is handled by the return after the switch, so the function has a path for any
        // value.
        case Side::Left:
            break;
    }
    return bodyWithArrow(QRectF(0, 0, w - a, h), 3.0, {w, h / 2}, {w - a - 0.5, h / 2 - half},
                         {w - a - 0.5, h / 2 + half});
}

void ReadoutWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shapePath(), QColor::fromRgbF(0.125, 0.125, 0.125));
}

}  // namespace prasket
