#include "ui/NSCustomMessageWindow.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/ColorManager.h"
#include "ui/RoundedBezierPath.h"

namespace prasket {

namespace {

constexpr Qt::WindowFlags kMessageWindowFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                                                Qt::NoDropShadowWindowHint;

void makeMessageWindow(QWidget& window, const QRect& frame)
{
    window.setWindowFlags(kMessageWindowFlags);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_TransparentForMouseEvents);
    window.setFocusPolicy(Qt::NoFocus);
    window.setGeometry(frame);
    window.setWindowOpacity(0.0);
}

}  // namespace

NSCustomMessageWindowBkgrnd::NSCustomMessageWindowBkgrnd(const QRect& frame)
{
    makeMessageWindow(*this, frame);
    QColor plate = ColorManager::getColor(0);
    plate.setAlphaF(0.75f);
    setOverlayColor(plate);
}

void NSCustomMessageWindowBkgrnd::setOverlayColor(const QColor& color)
{
    if (color == _overlayColor && !_background.isNull()) return;
    _overlayColor = color;
    _background = backgroundAsImage();
    update();
}

QImage NSCustomMessageWindowBkgrnd::backgroundAsImage() const
{
    return plateImage(size(), _cornerRadius, _overlayColor);
}

QImage NSCustomMessageWindowBkgrnd::plateImage(QSize size, float cornerRadius, const QColor& color)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double w = size.width();
    const double h = size.height();
    // The middle points are whole numbers, so an odd width starts the outline half a point left.
    const double mx = size.width() / 2;
    const double my = size.height() / 2;
    QPainterPath path;
    path.moveTo(mx, 0);
    appendArcFromPointToPoint(path, QPointF(w, 0), QPointF(w, my), cornerRadius);
    appendArcFromPointToPoint(path, QPointF(w, h), QPointF(mx, h), cornerRadius);
    appendArcFromPointToPoint(path, QPointF(0, h), QPointF(0, my), cornerRadius);
    appendArcFromPointToPoint(path, QPointF(0, 0), QPointF(mx, 0), cornerRadius);
    path.closeSubpath();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    return image;
}

void NSCustomMessageWindowBkgrnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, _background);
}

void NSCustomMessageWindowBkgrnd::resizeEvent(QResizeEvent*)
{
    _background = backgroundAsImage();
}

NSCustomMessageWindow::NSCustomMessageWindow(const QRect& frame)
{
    makeMessageWindow(*this, frame);
    _bkgrndWindow = new NSCustomMessageWindowBkgrnd(frame);
    _overlayColor = _bkgrndWindow->overlayColor();
    _fadeOutTimer.setInterval(kFadeIntervalMs);
    QObject::connect(&_fadeOutTimer, &QTimer::timeout, this, [this] { fadedOrderOut(); });
}

NSCustomMessageWindow::~NSCustomMessageWindow()
{
    _fadeOutTimer.stop();
    delete _bkgrndWindow;
}

void NSCustomMessageWindow::setOverlayColor(const QColor& color)
{
    if (color == _overlayColor) return;
    _overlayColor = color;
    _bkgrndWindow->setOverlayColor(color);
}

void NSCustomMessageWindow::setBothOpacities(double opacity)
{
    setWindowOpacity(opacity);
    _bkgrndWindow->setWindowOpacity(windowOpacity());
}

void NSCustomMessageWindow::orderFront()
{
    _fadeOutTimer.stop();
    _fadingOut = false;
    // A hidden window gets its move and resize events only when shown; the plate takes the
    // frame now so that both appear together.
    _bkgrndWindow->setGeometry(geometry());
    _bkgrndWindow->show();
    _bkgrndWindow->raise();
    show();
    raise();
    setBothOpacities(1.0);
}

void NSCustomMessageWindow::orderOut()
{
    if (_fadingOut || windowOpacity() <= 0.0) return;
    _fadingOut = true;
    _fadeOutTimer.start();
}

void NSCustomMessageWindow::fadedOrderOut()
{
    const double opacity = windowOpacity();
    if (opacity > 0.0) {
        setBothOpacities(std::max(0.0, opacity - kFadeStep));
        return;
    }
    _bkgrndWindow->hide();
    hide();
    _fadeOutTimer.stop();
    _fadingOut = false;
}

void NSCustomMessageWindow::forceOrderOut()
{
    _fadeOutTimer.stop();
    _fadingOut = false;
    _bkgrndWindow->hide();
    hide();
    setBothOpacities(0.0);
}

void NSCustomMessageWindow::moveEvent(QMoveEvent*)
{
    _bkgrndWindow->setGeometry(geometry());
}

void NSCustomMessageWindow::resizeEvent(QResizeEvent*)
{
    _bkgrndWindow->setGeometry(geometry());
}

}  // namespace prasket
