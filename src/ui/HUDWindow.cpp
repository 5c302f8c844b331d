/*
 * Draws the window's body, title bar and title into one cached image, which painting then only
 * copies. The image is made anew when the size or title changes or refreshBackground() is called,
 * so a paint costs no text or path work. The content view is kept at the window's full size, title
 * bar included.
 */
#include "ui/HUDWindow.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "ui/CustomNSContentView.h"

namespace prasket {

namespace {

// A rectangle with only its top two or only its bottom two corners rounded.
QPainterPath halfRoundedRect(const QRectF& rect, qreal radius, bool roundTop)
{
    // Rounds all four corners, then unites the shape with a plain rectangle over the half that
    // should stay square. For the 19-point bar the rectangle starts at 9.5, below the 6-point
    // curves it must leave alone.
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    const qreal half = rect.height() / 2;
    QRectF square = roundTop ? rect.adjusted(0, half, 0, 0) : rect.adjusted(0, 0, 0, -half);
    QPainterPath squareHalf;
    squareHalf.addRect(square);
    return path.united(squareHalf).simplified();
}

QFont titleFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

}  // namespace

HUDWindow::HUDWindow(const QSize& contentSize, const HUDWindowLook& look, bool resizable, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), look_(look)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A content height of 100 makes a window 119 high. The window is still hidden, so Qt holds
    // back the resize event until it is shown; by then the content view that resizeEvent() uses
    // exists.
    resize(contentSize.width(), contentSize.height() + kTitleBarHeight);
    _customContentView = new CustomNSContentView(this);
    _customContentView->setResizable(resizable);
    _customContentView->setGeometry(rect());
    background_ = sizedHUDBackground();
}

HUDWindow::~HUDWindow() = default;

QRect HUDWindow::contentRect() const
{
    return QRect(0, kTitleBarHeight, width(), height() - kTitleBarHeight);
}

QRect HUDWindow::closeFrame() const
{
    return QRect(3, 3, kWidgetSize, kWidgetSize);
}

QRect HUDWindow::pinFrame() const
{
    // The 16 is the widget's 13 plus the same margin of 3 that closeFrame() keeps on the left.
    return QRect(width() - 16, 3, kWidgetSize, kWidgetSize);
}

void HUDWindow::setTitle(const QString& title)
{
    // Must come before the redraw, which reads the title back through windowTitle().
    setWindowTitle(title);
    refreshBackground();
}

void HUDWindow::refreshBackground()
{
    background_ = sizedHUDBackground();
    update();
}

QImage HUDWindow::sizedHUDBackground() const
{
    const QSize size = this->size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // An empty size gives a null image, which a QPainter cannot draw on.
    if (size.isEmpty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    // In a window lower than the title bar the bar takes the whole height, so the body's height
    // never falls below zero.
    const qreal bar = qMin<qreal>(kTitleBarHeight, h);
    painter.fillPath(halfRoundedRect(QRectF(0, bar, w, h - bar), kCornerRadius, false), look_.body);
    painter.fillPath(halfRoundedRect(QRectF(0, 0, w, bar), kCornerRadius, true), look_.titleBar);

    const QFont font = titleFont();
    const QFontMetrics metrics(font);
    // The inset of 19 at each side keeps the title clear of the close and pin frames, which reach
    // 16 points in.
    const QRectF titleArea = QRectF(0, 0, w, kTitleBarHeight)
                                 .adjusted(kTitleBarHeight, (kTitleBarHeight - metrics.height()) / 2.0,
                                           -kTitleBarHeight, -(kTitleBarHeight - metrics.height()) / 2.0);
    // A window narrower than 38 leaves a negative width, taken as 0 here.
    const QString title = metrics.elidedText(windowTitle(), Qt::ElideRight, qMax(0, int(titleArea.width())));
    painter.setFont(font);
    painter.setPen(look_.titleText);
    painter.drawText(titleArea, int(look_.titleAlignment | Qt::AlignVCenter), title);
    return image;
}

void HUDWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Source replaces the pixels, alpha included, instead of blending over what is there, so the
    // corners stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, background_);
}

void HUDWindow::resizeEvent(QResizeEvent* event)
{
    _customContentView->setGeometry(rect());
    background_ = sizedHUDBackground();
    QWidget::resizeEvent(event);
}

void HUDWindow::keyPressEvent(QKeyEvent* event)
{
    if (!_keyForwarder.keyPressed(*event)) QWidget::keyPressEvent(event);
}

}  // namespace prasket
