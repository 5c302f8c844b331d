#include "ui/NSCustomButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/ColorManager.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIThemeManager.h"

namespace prasket {

bool NSCustomButtonCell::setCBType(uint32_t type)
{
    if (type == _cbType) return false;
    _cbType = type;
    return true;
}

void NSCustomButtonCell::setCornerFill(bool tl, bool tr, bool bl, bool br)
{
    _fillTL = tl;
    _fillTR = tr;
    _fillBL = bl;
    _fillBR = br;
}

// The frame is set before the helper is made, so the helper gets the button's frame.
NSCustomButton::NSCustomButton(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

NSCustomButton::~NSCustomButton() = default;

void NSCustomButton::setCBType(uint32_t type)
{
    if (_cell.setCBType(type)) update();
}

void NSCustomButton::setState(int state)
{
    if (state == _cell.state()) return;
    _cell.setState(state);
    update();
}

void NSCustomButton::setEnabled(bool enabled)
{
    if (enabled == _cell.isEnabled()) return;
    _cell.setEnabled(enabled);
    update();
}

void NSCustomButton::setTitle(const QString& title)
{
    _cell.setTitle(title);
    update();
}

void NSCustomButton::setImage(const QImage& image)
{
    _cell.setImage(image);
    update();
}

void NSCustomButton::setControlKey(const std::string& key)
{
    mappable_.setControlKey(key);
    update();
}

void NSCustomButton::syncState()
{
    if (ControlMapHelper* helper = controlMapHelper()) helper->syncWithBoolean(state() == 1);
}

bool NSCustomButton::sendAction()
{
    syncState();
    if (!_action) return false;
    _action->performActionWithObject(this);
    return true;
}

void NSCustomButton::nextState()
{
    setState(state() == 1 ? 0 : 1);
}

void NSCustomButton::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    if (!isEnabled() || event->button() != Qt::LeftButton) return;
    if (_isInstantaneous) {
        nextState();
        sendAction();
        return;
    }
    _tracking = true;
}

void NSCustomButton::mouseMoveEvent(QMouseEvent*)
{
    mappable_.offerMouseDragged();
}

void NSCustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseUp()) return;
    if (_isInstantaneous) {
        // Back to off without a second action: the control keeps the value of the press.
        if (state() == 1) nextState();
        return;
    }
    if (!_tracking) return;
    _tracking = false;
    if (!rect().contains(event->position().toPoint())) return;
    nextState();
    sendAction();
}

void NSCustomButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawButton(painter, *this);
    mappable_.drawControlState(painter);
}

NSCustomBackgroundView::NSCustomBackgroundView(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void NSCustomBackgroundView::frameWindow(QWidget* view)
{
    if (_frameWindowArray.add(view)) update();
}

void NSCustomBackgroundView::paintEvent(QPaintEvent* event)
{
    if (_frameWindowArray.empty()) return;
    QPainter painter(this);
    _frameWindowArray.draw(painter, *this, ColorManager::getColor(11), event->region());
}

}  // namespace prasket
