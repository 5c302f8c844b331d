/*
 * Draws buttons, pop-ups and knobs as flat fills, taking colours by index from the shared table
 * and mixing some shades halfway between two entries. drawButton, drawPopUpButton and drawKnob
 * each wrap the painter in a ViewPainter sized to the control, fill the background and then put
 * the glyph, text or value on top. The order matters, because later fills cover earlier ones.
 * State is read from the control on each call, and drawing changes nothing in the theme.
 */
#include "ui/UIPrasket12Theme.h"

#include <QFontMetricsF>

#include <cmath>

#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBezierPath.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIFonts.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

namespace {

QColor named(ColorID index)
{
    return ColorManager::getColor(index);
}

QColor half(const QColor& a, const QColor& b)
{
    return blendColor(a, b, 0.5);
}

}  // namespace

QFont UIPrasket12Theme::defaultFontOfSize(double size) const
{
    return interfaceFont(QStringLiteral("Lucida Grande"), size);
}

QFont UIPrasket12Theme::defaultBoldFontOfSize(double size) const
{
    return interfaceFont(QStringLiteral("Lucida Grande-Bold"), size);
}

QPointF UIPrasket12Theme::getPointFor(double angle, double radius, const QRectF& rect)
{
    return pointAtAngle(rect.center(), radius, angle);
}

// Runs along the outer arc, round the end cap, back along the inner arc and round the start cap.
// Radii 20 and 14 give caps of radius 3 centred on radius 17. The caps reach past both angles, so
// the visible shape is longer than the given span. The span must stay below 360 degrees, since
// appendArc reduces a full turn to zero.
QPainterPath UIPrasket12Theme::wormPath(const QPointF& centre, double outerRadius, double innerRadius,
                                        double startAngle, double endAngle)
{
    const double capRadius = (outerRadius - innerRadius) / 2;
    const double middleRadius = (outerRadius + innerRadius) / 2;
    QPainterPath path;
    appendArc(path, centre, outerRadius, startAngle, endAngle, true);
    appendArc(path, pointAtAngle(centre, middleRadius, endAngle), capRadius, endAngle, endAngle + 180, true);
    appendArc(path, centre, innerRadius, endAngle, startAngle, false);
    // The decreasing direction makes this cap bulge out before startAngle; an increasing one would
    // turn it into the ring.
    appendArc(path, pointAtAngle(centre, middleRadius, startAngle), capRadius, startAngle, startAngle + 180, false);
    path.closeSubpath();
    return path;
}

QColor UIPrasket12Theme::colorForButtonIcon(const NSCustomButton& button) const
{
    const bool enabled = button.isEnabled();
    // The order of the tests decides: the inset type ignores state and sub-type, and sub-type 1 in
    // state 0 takes entry 5 whether enabled or not. A disabled button in state 1 falls through to
    // 18.
    if (button.CBType() == UIRetroDarkTheme::kInsetButtonType) return named(enabled ? 16 : 18);
    if (enabled && button.state() == 1) return named(16);
    if (button.CBSubType() == 1 && button.state() == 0) return named(5);
    return named(enabled ? 17 : 18);
}

QColor UIPrasket12Theme::backColorFor(int index, int selectionLevel)
{
    if (selectionLevel == 2) return half(named(9), named(8));
    if (selectionLevel == 1) return named(8);
    return named(index % 2 ? 6 : 7);
}

QColor UIPrasket12Theme::textColorFor(int /*index*/, int selectionLevel)
{
    // A secondary selection keeps the ordinary text colour and shows only in its cell background.
    return named(selectionLevel == 1 ? 16 : 15);
}

QColor UIPrasket12Theme::selectedTabColor()
{
    return named(1);
}

QColor UIPrasket12Theme::tabColor()
{
    return half(selectedTabColor(), named(0));
}

void UIPrasket12Theme::drawButtonBackground(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const
{
    const uint32_t type = button.CBType();
    const bool on = button.state() == 1;
    QColor color;
    if (!button.isEnabled())
        color = named(9);
    else if (on)
        color = named(8);
    else
        color = named(button.CBSubType() != 0 ? 4 : 6);
    // Muted steps use their own pair of colours and ignore both the enabled state and the
    // sub-type, so the colour chosen above does not apply to them.
    if (type == kMutedStepType) {
        view.fill(rect, on ? half(named(9), named(8)) : named(9));
        return;
    }
    if (type == kPlainButtonType) {
        view.fill(rect, color);
        return;
    }
    // With the master radius of 4, the inset type gets 2, a non-zero sub-type 3 and the others 4.
    // Plain buttons have already returned with square corners.
    const double radius = type == UIRetroDarkTheme::kInsetButtonType ? 2.0
                          : button.CBSubType() != 0                  ? _masterRadius - 1
                                                                     : _masterRadius;
    view.fill(bezierPathWithRoundedRect(rect, radius), color);
}

void UIPrasket12Theme::drawOnOffSlider(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const
{
    UIRetroDarkTheme::drawText(view, QStringLiteral("Enable"), rect.translated(0, 1), defaultFontOfSize(10),
                               named(button.state() == 1 ? 16 : 17), TextAlignment::Centre, true);
}

void UIPrasket12Theme::drawButton(QPainter& painter, const NSCustomButton& button)
{
    ViewPainter view(painter, button.bounds().size(), NSCustomButton::isFlipped());
    const QRectF r = button.bounds();
    const uint32_t type = button.CBType();
    // Only the inset type's background shrinks, by 2 at the sides and 4 at top and bottom; its
    // glyph is still laid out in the full bounds.
    drawButtonBackground(view, type == UIRetroDarkTheme::kInsetButtonType ? inset(r, 2, 4) : r, button);
    if (type == kSwitchType) {
        drawOnOffSlider(view, r, button);
        return;
    }
    NSCustomButtonCell::drawButtonInner(view, r, false, colorForButtonIcon(button), button.cell(), false);
}

void UIPrasket12Theme::drawFittedText(ViewPainter& view, const QString& text, const QRectF& box, const QColor& color,
                                      const QFont& font) const
{
    const QFontMetricsF metrics(font);
    const double free = box.width() - 8;
    const double textWidth = metrics.horizontalAdvance(text), textHeight = metrics.height();
    // In a box 100 wide, 92 are free, so a text 61 wide starts at 4 + trunc(15.5) = 19. A text too
    // wide starts at 4 and is elided to 92.
    const double x = box.x() + 4 + (textWidth <= free ? std::trunc((free - textWidth) / 2) : 0);
    const double y = box.y() + std::trunc((box.height() - textHeight) / 2) + 1;
    // A box narrower than 8 makes the free width negative, so the width is held at 0.
    const double width = std::max(0.0, std::min(textWidth, free));
    view.drawTextUpright(metrics.elidedText(text, Qt::ElideRight, width), QRectF(x, y, width, textHeight), font, color);
}

QFont UIPrasket12Theme::popUpTitleFont(const NSCustomPopUpButton& popUp) const
{
    return popUp.titleFont(defaultFontOfSize(10));
}

void UIPrasket12Theme::drawPopUpButton(QPainter& painter, const NSCustomPopUpButton& popUp)
{
    ViewPainter view(painter, popUp.bounds().size(), NSCustomPopUpButton::isFlipped());
    const QRectF r = popUp.bounds();
    const bool enabled = popUp.isEnabled();
    const QColor background = named(enabled ? 6 : 9);
    // A recessed cell gets no face, yet the arrows below still blend with the background colour.
    if (!popUp.cell().isRecessed()) view.fill(bezierPathWithRoundedRect(r, _masterRadius), background);
    const QColor textColor = named(enabled ? 15 : 18);
    QRectF textBox = r;
    textBox.setWidth(r.width() - 4);
    drawFittedText(view, popUp.displayTitle(), textBox, textColor, popUpTitleFont(popUp));
    UIRetroDarkTheme::drawPopUpArrows(view, UIRetroDarkTheme::popUpArrowBox(r, 4), half(textColor, background));
}

void UIPrasket12Theme::drawKnob(QPainter& painter, const NSCustomKnob& knob)
{
    ViewPainter view(painter, knob.bounds().size(), NSCustomKnob::isFlipped());
    const QRectF r = knob.bounds();
    const double w = r.width();
    const QPointF c = r.center();
    const double outer = (w - 1) / 2;
    // Sets the ring's thickness: 5 for a normal knob, 6 for a big one, and about a sixth of the
    // width for a huge one, which is tested first. A normal knob 31 wide has radii 15 and 10.
    const double innerR = knob.isHuge() ? (w - 0.333 * w) / 2 : knob.isBig() ? (w - 13) / 2 : (w - 11) / 2;
    // The track covers 270 degrees and leaves a gap from 45 to 135. A disabled knob shows this
    // track alone.
    view.fill(wormPath(c, outer, innerR, 135, 405), named(knob.isEnabled() ? 6 : 9));
    if (!knob.isEnabled()) return;
    const double v = knob.normalisedDoubleValue();
    if (knob.knobStyle() != 0) {
        // The value grows from the track's start, so 0.5 ends at 270 degrees. At 0 the two caps
        // still form a dot.
        view.fill(wormPath(c, outer - 1, innerR + 1, 135, 135 + 270 * v), named(10));
    } else {
        // The marker spans 8 degrees, so its middle travels 262 instead of 270: from 139 at value
        // 0 to 401 at value 1, which keeps both ends within 135 to 405.
        const double middle = 139 + 262 * v;
        view.fill(wormPath(c, outer - 0.75, innerR + 0.75, middle - 4, middle + 4), named(10));
    }
}

}  // namespace prasket
