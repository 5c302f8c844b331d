#include "ui/CustomLabel.h"

#include <QPainter>

#include "ui/UIThemeManager.h"

namespace prasket {

CustomLabel::CustomLabel(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void CustomLabel::setString(const QString& text)
{
    if (text == _text && text.isNull() == _text.isNull()) return;
    _text = text;
    update();
}

void CustomLabel::setEnabled(bool enabled)
{
    if (enabled == _enabled) return;
    _enabled = enabled;
    update();
}

void CustomLabel::setTextColor(std::optional<QColor> color)
{
    if (color == _textColor) return;
    _textColor = color;
    update();
}

void CustomLabel::setTextAlignment(uint32_t alignment)
{
    if (alignment == _textAlignment) return;
    _textAlignment = alignment;
    update();
}

void CustomLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawLabel(painter, *this);
}

CustomLine::CustomLine(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void CustomLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawLine(painter, *this);
}

}  // namespace prasket
