/*
 * Supplies the dark theme's colours, fonts and images and the small drawing steps its controls are
 * put together from. The constructors settle the images once, and the steps here only read them.
 * Colours come from fixed greys or from themeColor, which is virtual, so a variant that overrides
 * it recolours the steps that use it. The triangle and pencil steps take their colour from the
 * painter's brush, so a caller has to set the brush first, as drawIcon does. Steps that clip save
 * and restore the painter, while drawIcon leaves its pen and brush set.
 */
#include "ui/UIRetroDarkTheme.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/StandardPaths.h"
#include "ui/RoundedBezierPath.h"
#include "ui/RoundedButtonGroup.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIFonts.h"

namespace prasket {

using namespace theme_detail;

namespace {

// The vector from the screen's centre to the view's centre, y up; nothing when the view is on
// no screen.
std::optional<QPointF> offsetFromScreenCentre(const QWidget& view)
{
    // A widget whose native window has not been created yet has no window handle, so both pointers
    // here may be null.
    const QWindow* window = view.window()->windowHandle();
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) return std::nullopt;
    const QPointF viewCentre = view.mapToGlobal(QRectF(view.rect()).center());
    const QPointF screenCentre = QRectF(screen->geometry()).center();
    // Global coordinates grow downward; the direction is measured with y up.
    return QPointF(viewCentre.x() - screenCentre.x(), viewCentre.y() - screenCentre.y());
}

QImage loadNoiseImage()
{
    QImage image(QString::fromStdString(platform::resourcesFolder() + "/noise64_hi.png"));
    return image;  // a null image when the resource is missing: the noise layer is left out
}

}  // namespace

UIRetroDarkTheme::UIRetroDarkTheme()
    : _noiseImage(loadNoiseImage()), _windowNoiseImage(loadNoiseImage()), _metalImage(computeMetalImage())
{
}

// Leaves all three images null, the state in which drawRoundMetal draws nothing; the radius, title
// height and colour table keep their defaults.
UIRetroDarkTheme::UIRetroDarkTheme(WithoutImages) {}

bool UIRetroDarkTheme::drawsIcons(const RoundedButtonGroup& group) const
{
    return group.drawsIcons();
}

QFont UIRetroDarkTheme::defaultFontOfSize(double size) const
{
    return interfaceFont(QStringLiteral("Helvetica"), size);
}

QFont UIRetroDarkTheme::defaultBoldFontOfSize(double size) const
{
    return interfaceFont(QStringLiteral("Helvetica-Bold"), size);
}

QColor UIRetroDarkTheme::themeColor(ColorID index) const
{
    // An index that the table does not hold comes out as plain red, so callers always get a valid
    // colour.
    return _colorManager.colorForID(index).value_or(QColor(255, 0, 0));
}

QColor UIRetroDarkTheme::panelBackground() const
{
    return themeColor(0);
}

QPalette UIRetroDarkTheme::standardPalette() const
{
    // All colours but the white highlighted text go through panelBackground or themeColor, both
    // virtual, so a variant's overrides reach the standard widgets as well.
    StandardColours colours;
    colours.window = panelBackground();
    colours.windowText = themeColor(15);
    colours.base = themeColor(6);
    colours.text = themeColor(15);
    colours.button = blendColor(themeColor(0), themeColor(1), 0.5);
    colours.highlight = themeColor(8);
    colours.highlightedText = grey(1.0);
    return standardPaletteFrom(colours);
}

QImage UIRetroDarkTheme::computeMetalImage()
{
    QImage image(kMetalImageSize, kMetalImageSize, QImage::Format_Grayscale8);
    // A failed allocation gives a null image, which has no lines to write to; it is returned as it
    // is, and drawRoundMetal checks for it.
    if (image.isNull()) return image;
    for (int row = 0; row < kMetalImageSize; ++row) {
        uchar* line = image.scanLine(row);
        const double y = row - 64;
        for (int column = 0; column < kMetalImageSize; ++column) {
            double x = column - 64;
            if (x == 0) x = 0.001;  // the centre column: no division by zero
            // The one-argument arctangent: opposite sectors repeat, which gives the cone.
            const double t = std::atan(y / x);
            // Over one half turn t runs through pi, so 2t makes one full cosine cycle: one bright
            // and one dark sector per half, with no seam where the arctangent jumps from pi/2 to
            // -pi/2.
            const double v = std::cos(2 * t + 0.666 * std::numbers::pi);
            // Maps v from -1..1 to 79..255, which fits a byte. Straight right of the centre t is
            // 0, v is about -0.498 and the pixel becomes 123.
            line[column] = static_cast<uchar>(((v + 1) * 0.5) * 176 + 79);
        }
    }
    return image;
}

void UIRetroDarkTheme::drawIcon(ViewPainter& view, int icon, const QRectF& rect, const QColor& color) const
{
    if (icon < 0 || icon > 2) return;
    view.painter().setPen(color);
    view.painter().setBrush(color);
    const double side = std::min(rect.width(), rect.height());
    // The icon is laid out in a centred square on the shorter side, so a wide button does not
    // stretch it.
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // For a side of 20 the triangle's box is 8 by 12, the bar 3 wide and the shift 1.5. The shift
    // is half the bar's width, which keeps triangle and bar together centred in the square.
    const QRectF iconBox = inset(square, 0.3 * side, 0.2 * side);
    const QRectF bar(iconBox.right(), iconBox.y(), 0.15 * side, iconBox.height());
    const double shift = 0.075 * side;
    switch (icon) {
        case 0:
            drawHorizontalTriangle(view, iconBox, false);
            break;
        case 1:
            drawHorizontalTriangle(view, iconBox.translated(shift, 0), true);
            // The bar starts out at the box's right edge and must cross the box to reach the tip
            // of the left-pointing triangle. With a side of 20 it moves by -9.5, so its right edge
            // touches the tip, itself moved right by 1.5.
            view.fill(bar.translated(-(shift + iconBox.width()), 0), color);
            break;
        case 2:
            drawHorizontalTriangle(view, iconBox.translated(-shift, 0), false);
            view.fill(bar.translated(-shift, 0), color);
            break;
    }
}

void UIRetroDarkTheme::drawEditIcon(ViewPainter& view, const QRectF& r)
{
    QPainter& painter = view.painter();
    const QColor color = painter.brush().color();
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // The shaft is a diagonal band between the corners at low x, low y and high x, high y. Its
    // offsets are fixed points and do not scale, so the shaft has length only in a rectangle
    // larger than 7.5 on a side.
    view.fill(polygonPath({{x + w - 5.5, y + h - 2}, {x + w - 2, y + h - 5.5}, {x + 5.5, y + 2}, {x + 2, y + 5.5}}),
              color);
    QPainterPath corner;
    corner.moveTo(x + 5.5, y + 2);
    corner.lineTo(x + 2, y + 2);
    corner.lineTo(x + 2, y + 5.5);
    painter.strokePath(corner, QPen(color, 1.0));
}

void UIRetroDarkTheme::drawGradientInRoundedRect(ViewPainter& view, const QRectF& rect, double cornerRadius,
                                                 const QColor& start, const QColor& end, bool isFlipped) const
{
    view.fillGradient(bezierPathWithRoundedRect(rect, cornerRadius), start, end,
                      ViewPainter::flipAwareVerticalAngle(isFlipped));
}

void UIRetroDarkTheme::drawText(ViewPainter& view, const QString& text, const QRectF& rect, const QFont& font,
                                const QColor& color, TextAlignment alignment, bool truncate)
{
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text);
    const double textHeight = metrics.height();
    double x = rect.x();
    if (alignment == TextAlignment::Centre) {
        // Text wider than the rectangle stays at the left edge, so its beginning remains in view.
        // The offset is cut to whole points: a text 41 wide in a width of 100 starts at 29, not
        // 29.5.
        if (textWidth <= rect.width()) x += std::trunc(rect.width() / 2 - textWidth / 2);
    } else if (alignment == TextAlignment::Right) {
        x += std::trunc(rect.width() - textWidth);
    }
    const double y = rect.y() + std::trunc(rect.height() / 2 - textHeight / 2);
    // Text that fits gets a box of exactly its own width, so the elision below cuts only text that
    // is wider than the rectangle.
    const double boxWidth = std::min(rect.width(), textWidth);
    const QString shown = truncate ? metrics.elidedText(text, Qt::ElideRight, boxWidth) : text;
    view.drawTextUpright(shown, QRectF(x, y, boxWidth, textHeight), font, color);
}

void UIRetroDarkTheme::drawTextLines(ViewPainter& view, const QString& text, const QRectF& rect, QFont font,
                                     const QColor& color)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto widest = [&](const QFont& candidate) {
        const QFontMetricsF metrics(candidate);
        double width = 0.0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    // The font is this function's own copy, so shrinking it does not affect the caller. At 7
    // pixels the loop stops even if a line is still too wide. A font sized in points reports a
    // pixel size of -1 and is never shrunk.
    while (font.pixelSize() > 7 && widest(font) > rect.width())
        font.setPixelSize(font.pixelSize() - 1);
    // Measured after the shrinking, because the line positions must match the final font.
    const double lineHeight = QFontMetricsF(font).height();
    // y grows upward here: the first line is the highest.
    const double top = rect.center().y() + lineHeight * lines.size() / 2;
    // Each rectangle's origin is its lower edge, hence i + 1. Three lines of height 12 around a
    // centre of 50 have their top at 68 and their origins at 56, 44 and 32.
    for (qsizetype i = 0; i < lines.size(); ++i)
        drawText(view, lines[i], QRectF(rect.x(), top - lineHeight * double(i + 1), rect.width(), lineHeight), font,
                 color, TextAlignment::Centre, false);
}

void UIRetroDarkTheme::drawScreenBackground(ViewPainter& view, const QRectF& rect, bool isFlipped) const
{
    view.fillGradient(bezierPathWithRoundedRect(rect, 2), grey(0.0), grey(0.1),
                      ViewPainter::flipAwareVerticalAngle(isFlipped));
    // Covers all but the outermost point of the gradient, which is left showing as the rim.
    view.fill(bezierPathWithRoundedRect(inset(rect, 1, 1), 2), grey(0.125));
}

void UIRetroDarkTheme::drawScreenShine(ViewPainter& view, const QRectF& rect, bool isFlipped) const
{
    const double x = rect.x(), w = rect.width();
    // QRectF::top() is the smaller y. That is the visual top in a flipped view, while in an
    // unflipped one the visual top is bottom().
    const double top = isFlipped ? rect.top() : rect.bottom();
    const double bottom = isFlipped ? rect.bottom() : rect.top();
    QPainterPath clip;
    if (w <= 64) {
        clip = polygonPath({{x, bottom}, {x, top}, {x + w, top}});
    } else {
        // The slanted edge always spans 64 points. A width of 164 gives a lead of 50, so the gloss
        // reaches 114 along the top and 50 along the bottom. At 64 the lead would be 0, which is
        // the triangle of the other branch, so the shape does not jump.
        const double lead = (w - 64) / 2;
        clip = polygonPath({{x, bottom}, {x, top}, {x + lead + 64, top}, {x + lead, bottom}});
    }
    QPainter& painter = view.painter();
    painter.save();
    // Intersecting keeps a clip the caller has already set, and the restore below brings it back
    // unchanged.
    painter.setClipPath(clip, Qt::IntersectClip);
    view.fillGradient(bezierPathWithRoundedRect(rect, 2), grey(1.0, 0.0), grey(1.0, 0.1),
                      ViewPainter::flipAwareVerticalAngle(isFlipped));
    painter.restore();
}

void UIRetroDarkTheme::drawListShine(ViewPainter& view, const QRectF& rect) const
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    QPainter& painter = view.painter();
    painter.save();
    painter.setClipPath(bezierPathWithRoundedRect(inset(rect, 1, 1), 2), Qt::IntersectClip);
    // Takes y + h as the top edge and has a fixed gradient angle, so it has no flipped form like
    // drawScreenShine. The band is 35% of the height deep at the left and 20% at the right.
    view.fillGradient(polygonPath({{x, y + h}, {x + w, y + h}, {x + w, y + 0.8 * h}, {x, y + 0.65 * h}}),
                      grey(1.0, 0.0), grey(1.0, 0.1), 90);
    painter.restore();
}

void UIRetroDarkTheme::drawTriangle(ViewPainter& view, const QRectF& r, bool invert)
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QColor color = view.painter().brush().color();
    if (invert) {
        view.fill(polygonPath({{x + w, y + h}, {x, y + h}, {x + w / 2, y}}), color);
    } else {
        view.fill(polygonPath({{x, y}, {x + w, y}, {x + w / 2, y + h}}), color);
    }
}

void UIRetroDarkTheme::drawHorizontalTriangle(ViewPainter& view, const QRectF& r, bool invert) const
{
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const QColor color = view.painter().brush().color();
    if (invert) {
        view.fill(polygonPath({{x + w, y}, {x + w, y + h}, {x, y + h / 2}}), color);
    } else {
        view.fill(polygonPath({{x, y}, {x, y + h}, {x + w, y + h / 2}}), color);
    }
}

void UIRetroDarkTheme::drawDisabledSquareBackground(ViewPainter& view, const QRectF& rect) const
{
    view.fillGradient(bezierPathWithRoundedRect(rect, 2),
                      GradientStops{{grey(0.4), 0.0}, {grey(0.2), 0.2}, {grey(0.175), 0.9}, {grey(0.1), 1.0}}, -90);
    view.fillGradient(bezierPathWithRoundedRect(inset(rect, 1, 1), 2), grey(0.2), grey(0.225), 90);
}

void UIRetroDarkTheme::drawDisabledRoundBackground(ViewPainter& view, const QRectF& rect) const
{
    view.fillGradient(ovalPath(rect), grey(0.0), grey(0.3), 90);
    view.fillGradient(ovalPath(inset(rect, 1, 1)), grey(0.2), grey(0.25), 90);
}

void UIRetroDarkTheme::drawRoundMetal(ViewPainter& view, const QRectF& rect, double radius) const
{
    if (_metalImage.isNull()) return;
    const QPointF centre = rect.center();
    // The image is sized by the radius alone; the given rectangle only supplies the centre, so the
    // metal may be smaller or larger than it.
    const QRectF square(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainter& painter = view.painter();
    painter.save();
    painter.setClipPath(ovalPath(square), Qt::IntersectClip);
    view.drawImageUpright(_metalImage, square);
    painter.restore();
}

QRectF UIRetroDarkTheme::fitSize(const QSizeF& size, const QRectF& rect)
{
    QRectF fitted = rect;
    // These sizes would divide by zero or give no usable ratio, so the rectangle is returned
    // unchanged.
    if (size.width() <= 0 || size.height() <= 0 || rect.width() <= 0) return fitted;
    const double aspect = size.height() / size.width();
    const double rectAspect = rect.height() / rect.width();
    if (rectAspect > aspect) {
        // Adding 0.5 before rounding takes the next whole point up, even from a whole number. A
        // 200 by 100 image in a 100 by 100 rectangle gets height 51 and starts at y 25.
        const double height = std::round(aspect * rect.width() + 0.5);
        // setY moves the top edge and keeps the bottom, which changes the height, so setHeight has
        // to follow it. The same holds for setX and setWidth below.
        fitted.setY(rect.y() + std::round((rect.height() - height) * 0.5 + 0.5));
        fitted.setHeight(height);
    } else if (rectAspect < aspect) {
        const double width = std::round(rect.height() / aspect + 0.5);
        fitted.setX(rect.x() + std::round((rect.width() - width) * 0.5 + 0.5));
        fitted.setWidth(width);
    }
    return fitted;
}

double UIRetroDarkTheme::angleOnScreen(const QWidget& view)
{
    const std::optional<QPointF> offset = offsetFromScreenCentre(view);
    if (!offset) return 90.0;
    return std::atan2(offset->y(), offset->x()) * 180.0 / std::numbers::pi;
}

void UIRetroDarkTheme::shadowView(ViewPainter& painter, const QWidget& view) const
{
    const std::optional<QPointF> offset = offsetFromScreenCentre(view);
    if (!offset) return;
    const double direction = std::atan2(offset->y(), offset->x());
    const QRectF bounds(0, 0, view.width(), view.height());
    // Half the longer side sets both the inset and the shift. In a 100 by 100 view it is 50, so
    // the disc is 60 across and its centre lies 10 from the view's centre.
    const double half = std::max(bounds.width(), bounds.height()) / 2;
    const QRectF disc = inset(bounds, 0.4 * half, 0.4 * half)
                            .translated(0.2 * half * std::cos(direction), -0.2 * half * std::sin(direction));
    // The platform's purple, at a quarter strength.
    painter.fill(ovalPath(disc), QColor::fromRgbF(0.5, 0.0, 0.5, 0.25));
}

QColor UIRetroDarkTheme::colorForAlternatingScreenButton(int index, int selectionLevel) const
{
    if (selectionLevel == 2) {
        return blendColor(themeColor(9), themeColor(8), 0.5);
    }
    if (selectionLevel == 1) return themeColor(8);
    // Unselected buttons alternate by index, the even ones slightly lighter; a selected button
    // ignores its index.
    return index % 2 ? grey(0.125) : grey(0.166);
}

QColor UIRetroDarkTheme::colorForScreenText(int /*index*/, int selectionLevel) const
{
    // Dark text for both selection levels, since colorForAlternatingScreenButton gives those faces
    // theme colours in place of its dark greys.
    if (selectionLevel == 1 || selectionLevel == 2) return grey(0.1);
    return themeColor(15);
}

QColor UIRetroDarkTheme::colorForButtonIcon(const ButtonIconState& cell) const
{
    if (cell.type == kInsetButtonType) return cell.enabled ? themeColor(16) : themeColor(18);
    // Tested before the enabled flag, so a sub-type 1 button that is off has colour 5 even when
    // disabled. The inset type is settled earlier still and ignores sub-type and state. The ground
    // lightness plays no part in this choice.
    if (cell.subType == 1 && cell.state == 0) return themeColor(5);
    return cell.enabled ? grey(1.0) : themeColor(18);
}

}  // namespace prasket
