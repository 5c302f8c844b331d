// The dark theme's drawing of the sampler's pads and their settings buttons.
#include "ui/RoundedBezierPath.h"
#include "ui/SamplerFaces.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

void UIRetroDarkTheme::drawSamplerMiniSettingsView(QPainter& painter, const SamplerMiniSettingsFace& face)
{
    const QRectF r = face.bounds();
    ViewPainter view(painter, r.size(), SamplerMiniSettingsFace::isFlipped());
    drawScreenBackground(view, r, SamplerMiniSettingsFace::isFlipped());
    // drawEditIcon takes no colour, so the brush is set on the painter before the call.
    view.painter().setBrush(grey(0.5));
    // The icon sits in a square at the right end, as wide as the view is high. A view 40 by 15
    // gives a square from x 25, inset to 10 by 10 at (27.5, 2.5).
    drawEditIcon(view, inset(QRectF(r.x() + r.width() - r.height(), r.y(), r.height(), r.height()), 2.5, 2.5));
    drawScreenShine(view, inset(r, 1, 1), SamplerMiniSettingsFace::isFlipped());
}

void UIRetroDarkTheme::drawSamplerSlotView(QPainter& painter, const SamplerSlotFace& face)
{
    const QRectF r = face.bounds();
    ViewPainter view(painter, r.size(), SamplerSlotFace::isFlipped());
    drawGradientInRoundedRect(view, r, 2, grey(0.0), grey(0.05), SamplerSlotFace::isFlipped());
    const QImage& image = face.mediaImage();
    if (!image.isNull()) {
        QRectF target = inset(r, 1, 1);
        // Without the scaling flag the target stays the whole inset area, whatever the image's
        // proportions.
        if (face.imageNeedScaling()) target = fitSize(QSizeF(image.size()), target);
        view.drawImageUpright(image, target);
    }
    // Drawn after the image at 80 percent opacity, so a playing pad turns blue with its picture
    // still faintly visible.
    if (face.isPlaying()) view.fill(inset(r, 1, 1), QColor::fromRgbF(0.0, 0.6, 1.0, 0.8));
}

}  // namespace prasket
