/*
 * Adds small tool buttons to the shared HUD window and paints their icons in code. The constructor
 * adds the close button; the pin button exists only after addPinWidget. A click on close runs the
 * owner's action or hides the window, while a click on the pin flips the floating state and stores
 * it. That state has no field of its own: it is read from the window flags, so it cannot drift
 * from them.
 */
#include "HUDWindow.h"

#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include "platform/UserDefaults.h"
#include "ui/CustomNSContentView.h"

namespace prasket::tarnlet {

namespace {

constexpr int kImageSize = 13;

// The close widget's image: a grey disc with a dark cross.
QIcon closeImage()
{
    QPixmap pixmap(kImageSize, kImageSize);
    // A new pixmap holds undefined pixels; without the fill they would show around the disc.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(160, 160, 160));
    painter.drawEllipse(QRectF(0.5, 0.5, kImageSize - 1, kImageSize - 1));
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    painter.drawLine(QPointF(4, 4), QPointF(9, 9));
    painter.drawLine(QPointF(9, 4), QPointF(4, 9));
    return QIcon(pixmap);
}

// The pin widget's image: a pin head on a short needle.
QIcon pinImage()
{
    QPixmap pixmap(kImageSize, kImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(160, 160, 160), 1.5));
    painter.drawLine(QPointF(6.5, 6), QPointF(6.5, 12));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(160, 160, 160));
    // Spans 2.5 to 10.5 across, centred on the needle at 6.5, and reaches down to 7, so it covers
    // the needle's top at 6.
    painter.drawEllipse(QRectF(2.5, 1, 8, 6));
    return QIcon(pixmap);
}

}  // namespace

HUDWindow::HUDWindow(const QSize& contentSize, platform::UserDefaults& defaults, QWidget* parent)
    : prasket::HUDWindow(contentSize, {QColor(0, 0, 0), QColor(64, 64, 64), QColor(255, 255, 255), Qt::AlignHCenter},
                         false, parent),
      defaults_(defaults)
{
    contentView()->setDrawsGrowBox(false);
    addCloseWidget();
}

QToolButton* HUDWindow::makeWidget(const QIcon& icon, const QRect& frame)
{
    auto* button = new QToolButton(contentView());
    button->setIcon(icon);
    button->setIconSize(QSize(kImageSize, kImageSize));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet("QToolButton { border: none; padding: 0; background: transparent; }");
    button->setGeometry(frame);
    return button;
}

void HUDWindow::addCloseWidget()
{
    if (_closeButton) return;
    _closeButton = makeWidget(closeImage(), closeFrame());
    QObject::connect(_closeButton, &QToolButton::clicked, this, [this] {
        // Tested at each click, so setCloseAction takes effect even though the button already
        // exists.
        if (closeAction_) {
            closeAction_();
        } else {
            hide();
        }
    });
}

void HUDWindow::addPinWidget()
{
    if (_pinButton) return;
    _pinButton = makeWidget(pinImage(), pinFrame());
    QObject::connect(_pinButton, &QToolButton::clicked, this, [this] { onPin(); });
}

void HUDWindow::onPin()
{
    const bool floating = !isFloating();
    setFloating(floating);
    // setFloating stores nothing, so code that sets the level directly leaves the saved choice
    // alone.
    defaults_.setBool(floating, "mainWindowFloats");
}

bool HUDWindow::isFloating() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void HUDWindow::setFloating(bool floating)
{
    if (floating == isFloating()) return;
    // Changing the flags re-creates the native window, which hides it.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, floating);
    if (wasVisible) show();
}

void HUDWindow::resizeEvent(QResizeEvent* event)
{
    prasket::HUDWindow::resizeEvent(event);
    // Null until addPinWidget is called, and a resize can come before that.
    if (_pinButton) _pinButton->setGeometry(pinFrame());  // stays at the top right
}

}  // namespace prasket::tarnlet
