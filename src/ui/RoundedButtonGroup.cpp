/*
 * Holds the titles and selection of a row of buttons and turns mouse presses into a new selection.
 * A press is offered to the mapping helper first; if that declines it, the point is converted to
 * view coordinates and matched against the button rectangles. The new index is stored before the
 * control is written and the action sent, since both steps work from the stored selection. The
 * selection setters only store and repaint, so an owner can move the selection without triggering
 * its own action.
 */
#include "ui/RoundedButtonGroup.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/UIThemeManager.h"
#include "ui/ViewPainter.h"

namespace prasket {

// The frame is set before the helper is made, so the helper gets the group's frame.
RoundedButtonGroup::RoundedButtonGroup(const QRect& frame, QWidget* parent)
    : QWidget(parent), mappable_((setGeometry(frame), this))
{
}

RoundedButtonGroup::~RoundedButtonGroup() = default;

void RoundedButtonGroup::addButton(const QString& title)
{
    _buttonTitles.append(title);
    ++_numButtons;
    update();
}

std::optional<QString> RoundedButtonGroup::buttonTitle(uint32_t index) const
{
    // The selection setters accept any number, so an index taken from them may lie past the
    // titles; it yields nullopt here instead of an out-of-range access.
    if (index >= static_cast<uint32_t>(_buttonTitles.size())) return std::nullopt;
    return _buttonTitles[static_cast<qsizetype>(index)];
}

void RoundedButtonGroup::setPrimarySelection(uint32_t index)
{
    if (index == _primarySelectedButton) return;
    _primarySelectedButton = index;
    update();
}

void RoundedButtonGroup::setSecondarySelection(uint32_t index)
{
    if (index == _secondarySelectedButton) return;
    _secondarySelectedButton = index;
    update();
}

void RoundedButtonGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

double RoundedButtonGroup::normalisedValue() const
{
    return std::min(1.0, _primarySelectedButton / (_numButtons - 0.01));
}

int RoundedButtonGroup::indexFromNormalisedValue(double value) const
{
    // With four buttons, 1.0 gives floor(3.99) = 3, where a plain factor of 4 would give 4, one
    // past the end. The result is not limited: with no buttons the factor is negative and 1.0
    // gives -1.
    return static_cast<int>(std::floor((_numButtons - 0.01) * value));
}

bool RoundedButtonGroup::sendAction()
{
    if (ControlMapHelper* helper = controlMapHelper()) {
        // Divided in single precision: five buttons write exactly 0, 0.2, 0.4, 0.6, 0.8 as floats.
        const float value =
            _numButtons ? static_cast<float>(_primarySelectedButton) / static_cast<float>(_numButtons) : 0.0f;
        helper->syncWithDouble(value);
    }
    return doAction();
}

bool RoundedButtonGroup::doAction()
{
    if (!_action) return false;
    _action->performActionWithObject(this);
    return true;
}

QRectF RoundedButtonGroup::buttonRect(uint32_t index) const
{
    const QRectF b = bounds();
    if (_numButtons == 0) return b;
    // Edges are rounded to whole points: three buttons over a width of 100 cover 0 to 33, 33 to 67
    // and 67 to 100.
    const double x0 = std::round(static_cast<float>(index) * static_cast<float>(b.width()) / _numButtons);
    const double x1 = std::round((index + 1.0) * b.width() / _numButtons);
    return QRectF(b.x() + x0, b.y(), x1 - x0, b.height());
}

QRectF RoundedButtonGroup::buttonDisplayRect(uint32_t index) const
{
    const double insetBy = themeBankListInset();
    const double spacing = themeBankListSpacing();
    const QRectF r = bounds().adjusted(insetBy, insetBy, -insetBy, -insetBy);
    if (_numButtons == 0) return r;
    // The gaps are taken off before dividing. For example, width 100, inset 2, spacing 3 and three
    // buttons give w = (96 - 6) / 3 = 30, with buttons starting at 2, 35 and 68.
    const double w = (r.width() - (_numButtons - 1) * spacing) / _numButtons;
    return QRectF(r.x() + index * spacing + index * w, r.y(), w, r.height());
}

void RoundedButtonGroup::mousePressEvent(QMouseEvent* event)
{
    if (mappable_.offerMouseDown(*event)) return;
    const QPointF point = ViewCoordinates(size(), isFlipped()).fromDevice(event->position());
    for (uint32_t i = 0; i < _numButtons; ++i) {
        if (buttonRect(i).contains(point) && i != _primarySelectedButton) {
            setPrimarySelection(i);
            sendAction();
        }
    }
}

void RoundedButtonGroup::mouseMoveEvent(QMouseEvent*)
{
    mappable_.offerMouseDragged();
}

void RoundedButtonGroup::mouseReleaseEvent(QMouseEvent*)
{
    mappable_.offerMouseUp();
}

void RoundedButtonGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawButtonGroup(painter, *this);
    mappable_.drawControlState(painter);
}

}  // namespace prasket
