#include "ui/MappingFaces.h"

#include <QPainter>

#include "ui/UIThemeManager.h"

namespace prasket {

MiniFX::MiniFX(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void MiniFX::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawFXMapper(painter, *this);
}

MixerFXMiniFX::MixerFXMiniFX(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setGeometry(frame);
}

void MixerFXMiniFX::setType(int type)
{
    if (type == _type) return;
    _type = type;
    update();
}

void MixerFXMiniFX::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (UITheme* theme = UIThemeManager::theme()) theme->drawMixerFXMapper(painter, *this);
}

}  // namespace prasket
