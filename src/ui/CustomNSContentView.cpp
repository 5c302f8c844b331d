/*
 * Turns left-button drags on a window's background into moves or resizes of that window. The press
 * records the window's frame and the pointer's global position and picks one of the two modes;
 * each move works out a whole new frame from those records, and the release clears them. Painting
 * draws the outlines registered through frameWindow first and the grow box over them.
 */
#include "ui/CustomNSContentView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "ui/ColorManager.h"

namespace prasket {

CustomNSContentView::CustomNSContentView(QWidget* parent) : QWidget(parent) {}

void CustomNSContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _startWindowFrame = window()->geometry();
    _startLocation = event->globalPosition();
    // In a view of 200 x 100 the grip covers x 184 to 199 and y 84 to 99.
    const QRect grip(width() - kGripSize, height() - kGripSize, kGripSize, kGripSize);
    if (_isResizable && grip.contains(event->position().toPoint())) {
        _isResizing = true;
    } else {
        _isDragging = true;
    }
    event->accept();
}

void CustomNSContentView::mouseMoveEvent(QMouseEvent* event)
{
    if (!isChanging()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Measured from the press rather than from the last move, so rounding does not add up. Global
    // coordinates are needed because the view moves along with its window during the drag.
    const QPointF offset = event->globalPosition() - _startLocation;
    const QRect frame = _isResizing ? resizedFrame(offset) : _startWindowFrame.translated(offset.toPoint());
    if (frame != window()->geometry()) {
        if (auto* framed = dynamic_cast<FrameSettingWindow*>(window()))
            framed->setFrame(frame);
        else
            window()->setGeometry(frame);
    }
    event->accept();
}

void CustomNSContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isChanging()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _startWindowFrame = QRect();
    _startLocation = QPointF();
    if (_isResizing) {
        _isResizing = false;
    } else {
        _isDragging = false;
    }
    event->accept();
}

// The top-left corner stays where it was; the window's own size limits apply, so a window
// held at its minimum height does not creep downwards.
QRect CustomNSContentView::resizedFrame(const QPointF& offset) const
{
    const QWidget* target = window();
    const QSize minimum = target->minimumSize();
    const QSize maximum = target->maximumSize();
    int newWidth = _startWindowFrame.width() + qRound(offset.x());
    int newHeight = _startWindowFrame.height() + qRound(offset.y());
    // A window 300 wide at the press, with a minimum of 200, dragged 150 to the left would become
    // 150 wide and is held at 200.
    if (minimum.width() > 0 && newWidth < minimum.width()) newWidth = minimum.width();
    if (maximum.width() > 0 && newWidth > maximum.width()) newWidth = maximum.width();
    if (minimum.height() > 0 && newHeight < minimum.height()) newHeight = minimum.height();
    if (maximum.height() > 0 && newHeight > maximum.height()) newHeight = maximum.height();
    return QRect(_startWindowFrame.topLeft(), QSize(newWidth, newHeight));
}

void CustomNSContentView::frameWindow(QWidget* view)
{
    if (_frameWindowArray.add(view)) update();
}

void CustomNSContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    _frameWindowArray.draw(painter, *this, ColorManager::getColor(ColorManager::getColorIDForName("PreviewFrame")),
                           event->region());
    // The drawn box is 8 x 8, half the grip's size each way.
    const QRect growBox(width() - 8, height() - 8, 8, 8);
    if (!_isResizable || !_drawsGrowBox || !event->region().intersects(growBox)) return;
    // Two quarter circles around the point 8 up from the bottom, at the window's corner.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ColorManager::getColor(ColorManager::getColorIDForName("TitleControlBackground")), 1.0));
    const QPointF centre(width() - 8, height() - 8);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, so each arc runs
    // from six o'clock to three o'clock, the quarter facing the corner.
    for (const double radius : {6.0, 3.0})
        painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -90 * 16, 90 * 16);
}

}  // namespace prasket
