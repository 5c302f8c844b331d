/*
 * Gives the dark theme a light look by replacing its fonts, colours and some of its drawing steps.
 * Functions that take a QPainter wrap it in a ViewPainter of the control's size and build the
 * control from smaller steps; those that take a ViewPainter draw into a view the caller has
 * already set up. Knob values become angles on one 270-degree track, which the arcs and the cap
 * share. Nothing is stored in the theme while drawing, so a picture depends on the control passed
 * in and the shared colour table.
 */
#include "ui/UIRetroLightTheme.h"

#include <QPen>

#include <cmath>
#include <numbers>

#include "ui/CustomLabel.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBezierPath.h"
#include "ui/RoundedBox.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIFonts.h"

namespace prasket {

using namespace theme_detail;

// The tag picks the base constructor that goes without textures.
UIRetroLightTheme::UIRetroLightTheme() : UIRetroDarkTheme(WithoutImages{}) {}

QFont UIRetroLightTheme::defaultFontOfSize(double size) const
{
    return interfaceFont(QStringLiteral("Menlo"), size);
}

QFont UIRetroLightTheme::defaultBoldFontOfSize(double size) const
{
    return interfaceFont(QStringLiteral("Menlo-Bold"), size);
}

QColor UIRetroLightTheme::themeColor(ColorID index) const
{
    return ColorManager::getColor(index);
}

QColor UIRetroLightTheme::panelBackground() const
{
    return grey(0.78);
}

// Only the highlight follows the colour table; the other greys are fixed here. standardPaletteFrom
// derives the remaining roles, such as disabled text and bevels, and since this window is lighter
// than 0.5 it picks black for BrightText.
QPalette UIRetroLightTheme::standardPalette() const
{
    StandardColours colours;
    colours.window = panelBackground();
    colours.windowText = grey(0.0);
    colours.base = grey(0.96);
    colours.text = grey(0.0);
    colours.button = grey(0.86);
    colours.highlight = themeColor(8);
    colours.highlightedText = grey(1.0);
    return standardPaletteFrom(colours);
}

void UIRetroLightTheme::drawScreenShine(ViewPainter& view, const QRectF& rect, bool isFlipped) const
{
    QRectF band = rect;
    // In an unflipped view y grows upwards, so the upper three quarters start a quarter of the way
    // up: a rect over 0..40 gives the band 10..40, a flipped one 0..30. The gradient angle below
    // changes sign for the same reason, keeping the fade the same way round on screen.
    if (!isFlipped) band.translate(0, rect.height() / 4);
    band.setHeight(0.75 * rect.height());
    QPainter& painter = view.painter();
    painter.save();
    // Intersecting keeps a clip the caller has set in force, and the save and restore around it
    // stop this one from reaching later drawing.
    painter.setClipRect(band, Qt::IntersectClip);
    view.fillGradient(rectPath(band), grey(1.0, 0.2), grey(1.0, 0.0), isFlipped ? 90 : -90);
    painter.restore();
}

// The ring is centred on 0.4 of the width and 0.1 thick, so it covers 0.35 to 0.45.
// drawKnobProgress uses the same numbers so that the value lies exactly over the track; change
// both together. Flat caps end the arcs at the given angles, where round ones would run past them.
void UIRetroLightTheme::drawKnobProgressBackground(ViewPainter& view, const QRectF& rect, double startAngle,
                                                   double endAngle) const
{
    const double w = rect.width();
    view.painter().strokePath(arcPath(rect.center(), 0.4 * w, startAngle, endAngle),
                              QPen(grey(0.0, 0.125), 0.1 * w, Qt::SolidLine, Qt::FlatCap));
}

void UIRetroLightTheme::drawKnobProgress(ViewPainter& view, const QRectF& rect, double startAngle, double endAngle,
                                         int /*style*/) const
{
    const double w = rect.width();
    view.painter().strokePath(arcPath(rect.center(), 0.4 * w, startAngle, endAngle),
                              QPen(grey(0.0, 0.666), 0.1 * w, Qt::SolidLine, Qt::FlatCap));
}

void UIRetroLightTheme::drawKnobBackground(ViewPainter& view, const QRectF& rect, double value, int style,
                                           double /*angle*/) const
{
    drawKnobProgressBackground(view, rect, 135, 405);
    if (style == 0) {
        // The segment's middle travels 240 degrees, not 270, because 15 degrees are needed on
        // either side. Value 0 gives 135..165, 0.5 gives 255..285 and 1 gives 375..405, so it
        // never leaves the track for values from 0 to 1.
        const double middle = 150 + 240 * value;
        drawKnobProgress(view, rect, middle - 15, middle + 15, style);
    } else {
        // Value 0.5 fills 135 to 270, half of the track.
        drawKnobProgress(view, rect, 135, 135 + 270 * value, style);
    }
}

// Alternates 15-degree lobes on the outer circle with hollows cut by small circles whose centres
// lie outside it. Each small circle must pass through the ends of the two neighbouring lobes, and
// beta and distance are solved from that.
QPainterPath UIRetroLightTheme::twelveLobePath(const QPointF& centre, double radius, double pointerAngle)
{
    const double notchRadius = 0.175 * radius;
    const double halfGap = radians(7.5);
    // Half the gap's chord is radius * sin(7.5°), about 0.131 of the radius, and the notch radius
    // is 0.175 of it, so beta is about 48 degrees. The notch radius must not fall below that half
    // chord, or asin has no result.
    const double beta = std::asin(radius * std::sin(halfGap) / notchRadius) * 180.0 / std::numbers::pi;
    // About 1.108 times the radius, so the hollow's deepest point lies at 1.108 - 0.175, or 0.933
    // of the radius.
    const double distance = notchRadius * std::cos(radians(beta)) + radius * std::cos(halfGap);
    QPainterPath path;
    const double first = pointerAngle - 7.5;
    for (int k = 0; k < 12; ++k) {
        const double s = first + 30.0 * k;
        appendArc(path, centre, radius, s, s + 15, true);
        const double middle = s + 22.5;
        // Runs backwards, over the side of the small circle that faces the cap's centre, from the
        // end of this lobe to the start of the next. Twelve steps of 30 degrees bring the outline
        // back to its first point.
        appendArc(path, pointAtAngle(centre, distance, middle), notchRadius, middle - 180 + beta, middle - 180 - beta,
                  false);
    }
    path.closeSubpath();
    return path;
}

void UIRetroLightTheme::drawStyledKnob(ViewPainter& view, const QRectF& rect, double value, double angle,
                                       int /*style*/) const
{
    const double w = rect.width();
    const double radius = 0.3 * w;
    const QPointF c = rect.center();
    // The same mapping as the value arc's, so the pointer meets the arc's end. The lobes are built
    // from this angle too, which makes the whole cap turn with the value.
    const double pointer = 135 + 270 * value;
    view.fill(circlePath(c + QPointF(0, 0.1 * w), radius), grey(0.0, 0.125));
    view.fillGradient(twelveLobePath(c, radius, pointer), grey(1.0), grey(0.3), angle);
    // An inset of a quarter leaves a disc of radius 0.25 of the width, inside the hollows at about
    // 0.28. The pointer, from 0.23 to 0.05, stays on this disc.
    view.fillGradient(ovalPath(inset(rect, w / 4, w / 4)), grey(1.0), grey(0.9), angle);
    view.painter().setPen(QPen(grey(0.0, 0.8), 0.05 * w, Qt::SolidLine, Qt::FlatCap));
    view.painter().drawLine(pointAtAngle(c, 0.23 * w, pointer), pointAtAngle(c, 0.05 * w, pointer));
}

UIRetroDarkTheme::ButtonColours UIRetroLightTheme::buttonBackgroundColours(const NSCustomButton& button) const
{
    ButtonColours colours{{grey(0.2), grey(0.125)}, {grey(0.5), grey(0.3)}, {grey(0.45), grey(0.35)}};
    // Tested before the state, so a disabled button that is on looks disabled and not blue.
    if (!button.isEnabled()) {
        colours.outer = {grey(0.25), grey(0.25)};
        colours.middle = {grey(0.4), grey(0.3)};
    } else if (button.state() == 1) {
        colours.middle = blueButtonMiddle(button.CBType());
        colours.inner = blueButtonInner(button.CBType());
    }
    return colours;
}

// Level 2 lies half way between two table colours and level 1 is the plain selection colour. Other
// levels get white at 0.8 opacity for even rows and 0.9 for odd ones. colorForScreenText turns
// light for the same two levels, so the pair must stay in step for text to be readable.
QColor UIRetroLightTheme::colorForAlternatingScreenButton(int index, int selectionLevel) const
{
    if (selectionLevel == 2) return blendColor(themeColor(9), themeColor(8), 0.5);
    if (selectionLevel == 1) return themeColor(8);
    return grey(1.0, index % 2 ? 0.9 : 0.8);
}

QColor UIRetroLightTheme::colorForScreenText(int /*index*/, int selectionLevel) const
{
    return selectionLevel == 1 || selectionLevel == 2 ? grey(1.0, 0.9) : grey(0.0, 0.9);
}

QFont UIRetroLightTheme::popUpTitleFont(const NSCustomPopUpButton& popUp) const
{
    return popUp.titleFont(defaultFontOfSize(10));
}

void UIRetroLightTheme::drawPopUpButton(QPainter& painter, const NSCustomPopUpButton& popUp)
{
    ViewPainter view(painter, popUp.bounds().size(), NSCustomPopUpButton::isFlipped());
    const QRectF r = popUp.bounds();
    QRectF textRect = r;
    textRect.setWidth(textRect.width() - 4);
    const QRectF arrowBox = popUpArrowBox(r, 3);
    const auto drawArrows = [&](const QRectF& box, const QColor& color) { drawPopUpArrows(view, box, color); };
    const QString title = popUp.displayTitle();
    // A recessed button has no face: title and arrows are drawn twice, a lighter copy shifted by
    // one unit and the dark one over it, which gives an engraved edge. The early return leaves out
    // background and shine.
    if (popUp.cell().isRecessed()) {
        const QFont font = defaultBoldFontOfSize(10);
        drawText(view, title, textRect.translated(0, 1), font, grey(0.4), TextAlignment::Left, true);
        drawArrows(arrowBox.translated(0, 1), grey(0.4));
        drawText(view, title, textRect, font, grey(0.125), TextAlignment::Left, true);
        drawArrows(arrowBox, grey(0.125));
        return;
    }
    drawScreenBackground(view, r, false);
    const QColor textColor = popUp.isEnabled() ? grey(0.9) : grey(0.4);
    // A disabled button shows dashes in place of its title.
    drawText(view, popUp.isEnabled() ? title : QStringLiteral("--"), inset(textRect, 4, 0), popUpTitleFont(popUp),
             textColor, TextAlignment::Left, true);
    drawArrows(arrowBox, textColor);
    drawScreenShine(view, inset(r, 1, 1), false);
}

void UIRetroLightTheme::drawBox(QPainter& painter, const RoundedBox& box)
{
    ViewPainter view(painter, box.bounds().size(), RoundedBox::isFlipped());
    const QRectF r = box.bounds();
    const double t = masterTitleHeight(), radius = masterRadius();
    const QColor top = grey(0.925), bottom = grey(0.95);
    if (box.title().isEmpty()) {
        drawGradientInRoundedRect(view, r, radius, top, bottom, RoundedBox::isFlipped());
        return;
    }
    // A box no taller than its title bar has no body, and a rectangle of zero or negative height
    // must not be filled.
    if (r.height() - t > 0) {
        view.fillGradient(
            bezierPathWithRoundedRect(QRectF(0, 0, r.width(), r.height() - t), radius, {false, false, true, true}), top,
            bottom, 90);
    }
    const QRectF title = box.titleRect();
    // Title and body normally round two corners each and meet in a straight seam. With no body to
    // meet, the title rounds all four.
    const bool roundBottom = r.height() <= t;
    view.fill(bezierPathWithRoundedRect(title, radius, {true, true, roundBottom, roundBottom}), bottom);
    const auto rule = [&](double y, const QColor& color) {
        QPainterPath line;
        line.moveTo(title.left() + 4, y);
        line.lineTo(title.right() - 4, y);
        view.painter().strokePath(line, QPen(color, 1));
    };
    // Half-unit offsets put the two one-unit lines side by side, on either side of the title's
    // edge at y, instead of overlapping.
    rule(title.y() - 0.5, grey(1.0));
    rule(title.y() + 0.5, grey(0.0, 0.25));
    drawText(view, box.title().toUpper(), inset(title, 4, 0), defaultBoldFontOfSize(10), grey(0.0, 0.8),
             TextAlignment::Centre, true);
    if (box.canEditTitle()) {
        view.painter().setBrush(grey(0.125));
        drawEditIcon(view, box.editIconRect());
    }
}

void UIRetroLightTheme::drawTabs(QPainter& painter, const RoundedTabs& tabs)
{
    ViewPainter view(painter, tabs.bounds().size(), RoundedTabs::isFlipped());
    for (int i = 0; i < static_cast<int>(tabs.numTabs()); ++i) {
        QRectF r = tabs.tabRect(i);
        // Without a current view no tab counts as selected, whatever index currentTab returns.
        const bool selected = tabs.currentView() && static_cast<uint32_t>(i) == tabs.currentTab();
        // Unselected tabs are one unit narrower, which leaves a thin gap at their right edge.
        if (!selected) r.setWidth(r.width() - 1);
        const QPainterPath path = bezierPathWithRoundedRect(r, 2, {false, true, true, false});
        if (selected) {
            view.fillGradient(path, grey(0.4, 0.75), grey(0.3, 0.75), 90);
        } else {
            view.fillGradient(path, grey(0.2, 0.75), grey(0.25, 0.75), 90);
            // A shadow over the first tenth of the tab's width, fading out sideways, sets
            // unselected tabs back.
            view.fillGradient(rectPath(QRectF(r.x(), r.y(), 0.1 * r.width(), r.height())), grey(0.0, 0.125),
                              grey(0.0, 0.0), 0);
        }
        // Without its label a tab is a blank grey square: which one shows the transport and
        // which the effect could not be told.
        if (const std::optional<QString> label = tabs.labelForTab(i)) {
            drawText(view, label->toUpper(), r, defaultBoldFontOfSize(8), selected ? grey(1.0) : grey(0.75),
                     TextAlignment::Centre, false);
        }
    }
}

QColor UIRetroLightTheme::colorForButtonIcon(const ButtonIconState& cell) const
{
    // An inset button's title stands beside its lamp with no face behind it: on a light window it
    // takes the labels' dark text (the light text of the dark theme would vanish there).
    if (cell.type == kInsetButtonType && cell.groundLightness >= 0.5) return grey(0.0, cell.enabled ? 0.8 : 0.2);
    return UIRetroDarkTheme::colorForButtonIcon(cell);
}

void UIRetroLightTheme::drawLabel(QPainter& painter, const CustomLabel& label)
{
    ViewPainter view(painter, label.bounds().size(), CustomLabel::isFlipped());
    if (label.string().isEmpty()) return;
    // A label's own colour wins even when it is disabled; the dimming applies to the default black
    // alone.
    const QColor color = label.textColor().value_or(grey(0.0, label.isEnabled() ? 0.8 : 0.2));
    drawText(view, label.string().toUpper(), label.bounds(), defaultFontOfSize(9), color,
             static_cast<TextAlignment>(std::min<uint32_t>(label.textAlignment(), 2)), false);
}

// The image's proportions are ignored: the picture is given the whole content area.
QRectF UIRetroLightTheme::dropAreaImageRect(const QImage& /*image*/, const QRectF& content) const
{
    return content;
}

UIRetroDarkTheme::WindowColours UIRetroLightTheme::windowColours() const
{
    return {grey(0.8), grey(0.7), grey(0.0, 0.75)};
}

}  // namespace prasket
