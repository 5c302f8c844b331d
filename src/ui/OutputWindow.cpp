#include "ui/OutputWindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QVBoxLayout>

#include "platform/RootGLContext.h"

namespace prasket {

OutputMixSurface::OutputMixSurface(QWidget* mouseTarget) : mouseTarget_(mouseTarget)
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(platform::RootGLContext::defaultFormat());
}

void OutputMixSurface::forward(QMouseEvent* event)
{
    // Positions are re-expressed in the target's coordinates; the content view works with
    // global positions anyway.
    const QPointF local = mouseTarget_->mapFromGlobal(event->globalPosition());
    QMouseEvent copy(event->type(), local, event->globalPosition(), event->button(), event->buttons(),
                     event->modifiers());
    QCoreApplication::sendEvent(mouseTarget_, &copy);
}

void OutputMixSurface::mousePressEvent(QMouseEvent* event)
{
    auto* window = dynamic_cast<OutputWindow*>(mouseTarget_->window());
    if (event->button() == Qt::RightButton) {
        if (window) window->showContextMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() == Qt::LeftButton && isSecondClick(*event)) {
        if (window) window->doubleClicked();
        return;
    }
    forward(event);
}

// Qt's own double-click detection sees the presses this surface forwards as presses of the same
// pointer and never reports the second click, so the surface counts its clicks itself.
bool OutputMixSurface::isSecondClick(const QMouseEvent& press)
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPointF moved = press.globalPosition() - lastPressPosition_;
    const bool second = lastPressTime_ && press.timestamp() >= *lastPressTime_ &&
                        press.timestamp() - *lastPressTime_ <= quint64(hints->mouseDoubleClickInterval()) &&
                        moved.manhattanLength() <= hints->mouseDoubleClickDistance();
    // A third click starts a new pair.
    lastPressTime_ = second ? std::nullopt : std::optional<quint64>(press.timestamp());
    lastPressPosition_ = press.globalPosition();
    return second;
}

void OutputMixSurface::mouseMoveEvent(QMouseEvent* event)
{
    forward(event);
}

void OutputMixSurface::mouseReleaseEvent(QMouseEvent* event)
{
    forward(event);
}

void OutputMixSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press already counted as the double click.
    event->accept();
}

OutputWindow::OutputWindow(const QRect& contentRect)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setGeometry(contentRect);

    contentView_ = new CustomNSContentView(this);
    contentView_->setResizable(true);
    contentView_->setDrawsGrowBox(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentView_);

    surface_ = new OutputMixSurface(contentView_);
    // A native child window asks for the keyboard when clicked unless told not to.
    surface_->setFlag(Qt::WindowDoesNotAcceptFocus);
    QWidget* container = QWidget::createWindowContainer(surface_, contentView_);
    container->setFocusPolicy(Qt::NoFocus);
    auto* contentLayout = new QVBoxLayout(contentView_);
    // The grip corner stays free so that the content view sees presses there.
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(container);
}

void OutputWindow::doubleClicked()
{
    if (doubleClick_) doubleClick_();
}

void OutputWindow::showContextMenu(const QPoint& globalPosition)
{
    if (contextMenu_) contextMenu_->popup(globalPosition);
}

void OutputWindow::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(event->globalPos());
}

void OutputWindow::closeEvent(QCloseEvent* event)
{
    if (shouldClose_ && !shouldClose_())
        event->ignore();
    else
        event->accept();
}

}  // namespace prasket
