/*
 * Wraps a content widget in a frameless window with a drawn arrow. The constructor fixes the size;
 * showAttached() then picks the side and stores _arrowOnTop and _arrowX, which paintEvent() needs
 * to draw the matching outline. A press outside leaves its time in _closeTime, and hideEvent()
 * passes that on.
 */
#include "panels/sampler/SamplerPopUpWindow.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

#include "ui/ColorManager.h"

namespace prasket {

namespace {

constexpr double kCornerRadius = 4.0;

}  // namespace

SamplerPopUpWindow::SamplerPopUpWindow(QWidget* content, QWidget* anchor, std::function<void(uint64_t)> closed)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      _content(content),
      _anchor(anchor),
      _closed(std::move(closed))
{
    // Leaves the corners and the strip beside the arrow see-through, as paintEvent() fills only
    // the outline.
    setAttribute(Qt::WA_TranslucentBackground);
    // The window deletes itself, and its content with it, so holders need a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    _content->setParent(this);
    resize(_content->width() + 2 * kMargin, _content->height() + 2 * kMargin + kArrowHeight);
}

void SamplerPopUpWindow::showAttached()
{
    QPoint tip(0, 0);
    QRect screenArea(0, 0, 1 << 16, 1 << 16);
    if (_anchor) {
        const QPoint centre = _anchor->mapToGlobal(_anchor->rect().center());
        if (QScreen* screen = _anchor->screen()) screenArea = screen->availableGeometry();
        const int below = screenArea.bottom() - (centre.y() + kDistance);
        const int above = centre.y() - kDistance - screenArea.top();
        // Below wins when the window fits there or has at least as much room as above: with height
        // 300, 200 below and 150 above, it still goes below.
        _arrowOnTop = below >= height() || below >= above;
        tip = QPoint(centre.x(), _arrowOnTop ? centre.y() + kDistance : centre.y() - kDistance);
    }
    // The inner max keeps the upper bound from falling under the lower one when the window is
    // wider than the screen, which std::clamp does not allow.
    const int left =
        std::clamp(tip.x() - width() / 2, screenArea.left(), std::max(screenArea.left(), screenArea.right() - width()));
    const int top = _arrowOnTop ? tip.y() : tip.y() - height();
    // When the screen edge has shifted the window, the arrow still follows the anchor, but stays
    // at least 12 pixels from either side.
    _arrowX = std::clamp(tip.x() - left, kMargin + kArrowWidth / 2, width() - kMargin - kArrowWidth / 2);
    _content->move(kMargin, kMargin + (_arrowOnTop ? kArrowHeight : 0));
    move(left, top);
    show();
    raise();
    activateWindow();
}

void SamplerPopUpWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face(0, _arrowOnTop ? kArrowHeight : 0, width(), height() - kArrowHeight);
    QPainterPath path;
    path.addRoundedRect(face, kCornerRadius, kCornerRadius);
    QPainterPath arrow;
    const double base = _arrowOnTop ? face.top() : face.bottom();
    const double tipY = _arrowOnTop ? 0.0 : height();
    arrow.moveTo(_arrowX - kArrowWidth / 2.0, base);
    arrow.lineTo(_arrowX, tipY);
    arrow.lineTo(_arrowX + kArrowWidth / 2.0, base);
    arrow.closeSubpath();
    path = path.united(arrow);
    painter.fillPath(path, ColorManager::getColor(ColorManager::getColorIDForName("Background")));
}

void SamplerPopUpWindow::mousePressEvent(QMouseEvent* event)
{
    // Stored before the base class runs, because that closes a pop-up on an outside press and so
    // leads to hideEvent().
    if (!rect().contains(event->position().toPoint())) _closeTime = event->timestamp();
    QWidget::mousePressEvent(event);
}

void SamplerPopUpWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Emptied before the call, so the callback runs at most once even if the window hides again.
    if (auto closed = std::exchange(_closed, nullptr)) closed(_closeTime);
}

}  // namespace prasket
