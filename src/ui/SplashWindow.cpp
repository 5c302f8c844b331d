#include "ui/SplashWindow.h"

#include <QPainter>

namespace prasket {

SplashWindow::SplashWindow(const QRect& contentRect, const QString& imagePath)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setGeometry(contentRect);
    setWindowOpacity(1.0);
    image_.load(imagePath);
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    if (image_.isNull()) return;
    // The image keeps its own scale from the bottom-left corner: a larger image is cropped,
    // a smaller one leaves the rest transparent.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(0, height() - image_.height(), image_);
}

void SplashWindow::orderOut()
{
    if (_fadeOutTimer) return;
    _fadeOutTimer = new QTimer(this);
    _fadeOutTimer->setTimerType(Qt::PreciseTimer);
    _fadeOutTimer->setInterval(50);
    QObject::connect(_fadeOutTimer, &QTimer::timeout, this, [this] { fadedOrderOut(); });
    _fadeOutTimer->start();
}

void SplashWindow::fadedOrderOut()
{
    const double alpha = windowOpacity();
    // Qt stores opacity in 1/255 steps, so compare with a margin rather than against 0 exactly.
    if (alpha > 0.01) {
        setWindowOpacity(alpha - 0.1);
        return;
    }
    hide();
    if (_fadeOutTimer) {
        _fadeOutTimer->stop();
        _fadeOutTimer->deleteLater();
        _fadeOutTimer = nullptr;
    }
}

}  // namespace prasket
