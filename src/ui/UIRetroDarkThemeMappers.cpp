// The dark and light themes' faces of the effect-mapping buttons: the FX sequencer's row
// editors and the mixer FX's binding buttons.
#include <QFontMetricsF>
#include <QPainter>

#include "ui/MappingFaces.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"

namespace prasket {

using namespace theme_detail;

QRectF UIRetroDarkTheme::drawMapperFace(ViewPainter& view, const QRectF& r, const QString& title) const
{
    drawScreenBackground(view, r, false);
    const double h = r.height();
    const QRectF glyph = inset(QRectF(r.x() + r.width() - h, r.y(), h, h), 6.5, 4.5).translated(2, 0);
    // The title keeps clear of the glyph and shrinks (down to 7 points) to show itself whole
    // in the narrow mixer rows; only a title too long even then is cut.
    QRectF titleRect = inset(r, 4, 0);
    titleRect.setRight(glyph.left() - 1);
    QFont font = defaultFontOfSize(10);
    for (double size = 10; size > 7 && QFontMetricsF(font).horizontalAdvance(title) > titleRect.width(); size -= 0.5)
        font = defaultFontOfSize(size - 0.5);
    drawText(view, title, titleRect, font, grey(0.9), TextAlignment::Left, true);
    return glyph;
}

void UIRetroDarkTheme::drawMapperListGlyph(ViewPainter& view, const QRectF& box)
{
    const QColor bar(64, 64, 64);
    for (const double offset : {0.0, 0.4, 0.8})
        view.fill(QRectF(box.x(), box.y() + offset * box.height(), box.width(), 0.2 * box.height()), bar);
}

void UIRetroDarkTheme::drawFXMapper(QPainter& painter, const MiniFX& mapper)
{
    ViewPainter view(painter, mapper.bounds().size(), MiniFX::isFlipped());
    const QRectF r = mapper.bounds();
    drawMapperListGlyph(view, drawMapperFace(view, r, mapper.title()));
    drawScreenShine(view, inset(r, 1, 1), false);
}

void UIRetroDarkTheme::drawMixerFXMapper(QPainter& painter, const MixerFXMiniFX& mapper)
{
    ViewPainter view(painter, mapper.bounds().size(), MixerFXMiniFX::isFlipped());
    const QRectF r = mapper.bounds();
    const QRectF glyphBox = drawMapperFace(view, r, mapper.title());
    // Yellow and pink are the clockwise and counter-clockwise halves of a bipolar mixer knob.
    QColor mark = mapper.type() == MixerFXMiniFX::kTypeCW    ? QColor::fromRgbF(1.0, 1.0, 0.0)
                  : mapper.type() == MixerFXMiniFX::kTypeCCW ? QColor::fromRgbF(1.0, 0.0, 0.6)
                                                             : grey(0.5);
    mark.setAlphaF(mapper.hasActiveMapping() ? 1.0 : 0.5);
    view.fill(glyphBox, mark);
    drawScreenShine(view, inset(r, 1, 1), false);
}

void UIRetroLightTheme::drawMixerFXMapper(QPainter& painter, const MixerFXMiniFX& mapper)
{
    ViewPainter view(painter, mapper.bounds().size(), MixerFXMiniFX::isFlipped());
    const QRectF r = mapper.bounds();
    drawMapperListGlyph(view, drawMapperFace(view, r, mapper.title()));
    drawScreenShine(view, inset(r, 1, 1), false);
}

}  // namespace prasket
