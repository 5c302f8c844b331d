// The flat theme's faces of the effect-mapping buttons: both kinds look the same, a flat face
// that lights up while the editor is open, the title and a down triangle.
#include <QPainter>

#include "ui/MappingFaces.h"
#include "ui/RoundedBezierPath.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

void UIPrasket12Theme::drawMapperFace(QPainter& painter, const QWidget& mapper, const QString& title,
                                      bool editing) const
{
    ViewPainter view(painter, mapper.size(), false);
    const QRectF r(0, 0, mapper.width(), mapper.height());
    const QColor background = ColorManager::getColor(editing ? 8 : 6);
    view.fill(bezierPathWithRoundedRect(r, _masterRadius), background);
    QRectF titleRect = r;
    titleRect.setWidth(r.width() - 4);
    if (!title.isEmpty())
        UIRetroDarkTheme::drawText(view, title, inset(titleRect, 4, 0), defaultFontOfSize(10),
                                   ColorManager::getColor(15), TextAlignment::Centre, true);
    const double h = r.height();
    const QRectF box = inset(QRectF(r.x() + r.width() - h, r.y(), h, h), 52.0 / 9.0, 20.0 / 3.0).translated(2, 0);
    painter.setBrush(blendColor(ColorManager::getColor(editing ? 16 : 15), background, 0.5));
    UIRetroDarkTheme::drawTriangle(view, box, true);
}

void UIPrasket12Theme::drawFXMapper(QPainter& painter, const MiniFX& mapper)
{
    drawMapperFace(painter, mapper, mapper.title(), mapper.isEditing());
}

void UIPrasket12Theme::drawMixerFXMapper(QPainter& painter, const MixerFXMiniFX& mapper)
{
    drawMapperFace(painter, mapper, mapper.title(), mapper.isEditing());
}

}  // namespace prasket
