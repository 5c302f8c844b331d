// The dark theme's drawing of buttons.
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "ui/AttachedPopUpWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedBezierPath.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

namespace {

// Paints the dark theme's push buttons, on/off sliders and pop-up buttons. drawButton sends the
// switch type to the slider and gives other types a background followed by the cell's icon or
// text; the background is three nested fills whose colours depend on enabled state, on/off state
// and type. drawPopUpButton has two looks, an engraved one without a background and a screen-like
// one, which share the arrow drawing. Later fills cover earlier ones throughout, so the order of
// the calls is part of the look.
QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(r, g, b);
}

// A radial gradient from the middle of the path's lower-y edge, reaching its farthest corner.
void fillRadialFromLowerEdge(ViewPainter& view, const QPainterPath& path, const UIRetroDarkTheme::TwoColours& colours)
{
    const QRectF box = path.boundingRect();
    // An empty path has nothing to fill and would give a gradient with no useful radius.
    if (box.isEmpty()) return;
    const QPointF centre(box.center().x(), box.top());
    // The distance to a far corner: for a box 30 wide and 20 high it is hypot(15, 20) = 25, so the
    // end colour is reached just at that corner.
    QRadialGradient gradient(centre, std::hypot(box.width() / 2, box.height()));
    gradient.setColorAt(0, colours.start);
    gradient.setColorAt(1, colours.end);
    view.painter().fillPath(path, gradient);
}

}  // namespace

// Starts from the colours of an enabled button that is off and replaces only what differs. Being
// disabled is tested before the state, so a disabled button that is on shows no colour. Only state
// 1 counts as on, and types without a case of their own turn blue.
UIRetroDarkTheme::ButtonColours UIRetroDarkTheme::buttonBackgroundColours(const NSCustomButton& button) const
{
    ButtonColours colours{{grey(0.2), grey(0.125)}, {grey(0.5), grey(0.3)}, {grey(0.45), grey(0.35)}};
    const uint32_t type = button.CBType();
    if (!button.isEnabled()) {
        colours.outer = {grey(0.25), grey(0.25)};
        colours.middle = {grey(0.4), grey(0.3)};
    } else if (button.state() == 1) {
        if (type == kGreenType) {
            colours.middle = {rgb(0.33, 1.0, 0.33), rgb(0.0, 0.66, 0.0)};
            colours.inner = {rgb(0.0, 0.9, 0.0), rgb(0.0, 0.75, 0.0)};
        } else if (type == kPinkType) {
            colours.middle = {rgb(1.0, 0.33, 0.66), rgb(0.66, 0.0, 0.2)};
            colours.inner = {rgb(0.9, 0.0, 0.6), rgb(0.75, 0.0, 0.4)};
        } else if (type == kYellowType) {
            colours.middle = {rgb(1.0, 1.0, 0.0), rgb(0.66, 0.66, 0.0)};
            colours.inner = {rgb(0.85, 0.85, 0.0), rgb(0.66, 0.66, 0.0)};
        } else {
            colours.middle = blueButtonMiddle(type);
            colours.inner = blueButtonInner(type);
        }
    }
    return colours;
}

UIRetroDarkTheme::TwoColours UIRetroDarkTheme::blueButtonMiddle(uint32_t type)
{
    const TwoColours blue{rgb(0.33, 0.66, 1.0), rgb(0.0, 0.4, 0.8)};
    // The muted type mixes the blue with 0.5 and 0.3, the same greys that buttonBackgroundColours
    // uses for the middle of an unlit button, so a change to one belongs in both.
    if (type != kMutedStepType) return blue;
    return {blendColor(blue.start, grey(0.5), 0.666), blendColor(blue.end, grey(0.3), 0.666)};
}

UIRetroDarkTheme::TwoColours UIRetroDarkTheme::blueButtonInner(uint32_t type)
{
    const TwoColours blue{rgb(0.0, 0.66, 1.0), rgb(0.0, 0.45, 0.9)};
    if (type != kMutedStepType) return blue;
    // These greys match the unlit inner colours in buttonBackgroundColours, as in
    // blueButtonMiddle.
    return {blendColor(blue.start, grey(0.45), 0.666), blendColor(blue.end, grey(0.35), 0.666)};
}

// Painted from the outside in: each fill is one unit smaller per side than the last and leaves it
// visible as a thin rim.
void UIRetroDarkTheme::drawButtonBackground(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const
{
    const ButtonColours colours = buttonBackgroundColours(button);
    view.fillGradient(bezierPathWithRoundedRect(rect, 2), colours.outer.start, colours.outer.end, 90);
    view.fillGradient(bezierPathWithRoundedRect(inset(rect, 1, 1), 2), colours.middle.start, colours.middle.end, 90);
    fillRadialFromLowerEdge(view, bezierPathWithRoundedRect(inset(rect, 2, 2), 2), colours.inner);
}

void UIRetroDarkTheme::drawOnOffSlider(ViewPainter& view, const QRectF& rect, const NSCustomButton& button) const
{
    const bool on = button.state() == 1;
    const bool enabled = button.isEnabled();
    const QRectF track = inset(rect, 1, 1);
    // The thumb is a square at the left end and the text takes the rest. For a 40 by 20 rect the
    // track is 38 by 18 from x 1, the thumb covers 1 to 19 and the text 19 to 39.
    QRectF thumb(track.x(), track.y(), track.height(), track.height());
    QRectF text(track.x() + thumb.width(), track.y(), track.width() - thumb.width(), track.height());
    if (on) {
        // Switched on, the two trade places: in the same rect the thumb moves by 20 to cover 21 to
        // 39 and the text moves back by 18 to cover 1 to 21.
        thumb.translate(rect.width() - rect.height(), 0);
        text.translate(-thumb.width(), 0);
    }
    using TwoColours = UIRetroDarkTheme::TwoColours;
    TwoColours outer{grey(0.15), grey(0.1)};
    TwoColours trackColours =
        on ? TwoColours{rgb(0.25, 0.65, 1.0), rgb(0.125, 0.575, 1.0)} : TwoColours{grey(0.125), grey(0.125)};
    // Replaces the colours of both states, so on a disabled slider the blue track is gone and the
    // word carries the state.
    if (!enabled) {
        outer = {grey(0.25), grey(0.25)};
        trackColours = {grey(0.4), grey(0.3)};
    }
    view.fillGradient(bezierPathWithRoundedRect(rect, 2), outer.start, outer.end, 90);
    view.fillGradient(bezierPathWithRoundedRect(track, 2), trackColours.start, trackColours.end, 90);
    // The shadow sits one unit to the left of the thumb and is painted first, so only a narrow
    // strip shows beside an enabled one.
    if (on) view.fill(bezierPathWithRoundedRect(thumb.translated(-1, 0), 2), grey(0.0, 0.5));
    if (enabled) view.fillGradient(bezierPathWithRoundedRect(thumb, 2), grey(0.4), grey(0.3), 90);
    if (on) {
        drawText(view, QStringLiteral("ON"), text, defaultBoldFontOfSize(9), grey(0.125), TextAlignment::Centre, false);
    } else {
        drawText(view, QStringLiteral("OFF"), text, defaultFontOfSize(9), grey(0.3), TextAlignment::Centre, false);
    }
}

namespace {

// A pop-up draws its own colour behind its controls; any other window is its palette's.
double groundLightness(const QWidget& widget)
{
    // window() gives the top-level widget, and the cast is null unless that is a pop-up window.
    // The result runs from 0 for black to 1 for white.
    if (const auto* popUp = dynamic_cast<const AttachedPopUpWindow*>(widget.window()))
        return popUp->look().background.lightnessF();
    return widget.palette().color(QPalette::Window).lightnessF();
}

}  // namespace

void UIRetroDarkTheme::drawButton(QPainter& painter, const NSCustomButton& button)
{
    ViewPainter view(painter, button.bounds().size(), NSCustomButton::isFlipped());
    const QRectF r = button.bounds();
    const NSCustomButtonCell& cell = button.cell();
    const uint32_t type = button.CBType();
    if (type == kSwitchType) {
        drawOnOffSlider(view, r, button);
        return;
    }
    QColor color =
        colorForButtonIcon({cell.isEnabled(), type, cell.CBSubType(), cell.state(), groundLightness(button)});
    // Tested before the enabled state, so a disabled inset button keeps its small square and takes
    // its disabled colours from buttonBackgroundColours. In bounds 24 high the square is 16 by 16,
    // at (2, 4).
    if (type == kInsetButtonType) {
        drawButtonBackground(view, QRectF(r.x() + 2, r.y() + 4, r.height() - 8, r.height() - 8), button);
    } else if (!button.isEnabled()) {
        drawDisabledSquareBackground(view, r);
        // Replaces the colour worked out above with a barely visible white.
        color = grey(1.0, 0.05);
    } else {
        drawButtonBackground(view, r, button);
    }
    NSCustomButtonCell::drawButtonInner(view, r, false, color, cell, true);
}

QRectF UIRetroDarkTheme::popUpArrowBox(const QRectF& r, double shift)
{
    // Takes the square at the right end and shrinks it. For a 100 by 20 rect it covers x 80 to
    // 100, the insets leave a box 7 by 5 at x 86.5, and a shift of 3 moves that to 89.5. The
    // insets use up 15 of the height, so r must be taller than that.
    return inset(QRectF(r.x() + r.width() - r.height(), r.y(), r.height(), r.height()), 6.5, 7.5).translated(shift, 0);
}

void UIRetroDarkTheme::drawPopUpArrows(ViewPainter& view, const QRectF& box, const QColor& color)
{
    // drawTriangle takes no colour, so the brush must be set first. With a box 5 high the two
    // shifts of 2.5 make the triangles' boxes meet at its middle.
    view.painter().setBrush(color);
    drawTriangle(view, box.translated(0, 2.5), false);
    drawTriangle(view, box.translated(0, -2.5), true);
}

QFont UIRetroDarkTheme::popUpTitleFont(const NSCustomPopUpButton& popUp) const
{
    return popUp.titleFont(defaultFontOfSize(popUp.cell().displayOnlyTitle() ? 9 : 10));
}

void UIRetroDarkTheme::drawPopUpButton(QPainter& painter, const NSCustomPopUpButton& popUp)
{
    ViewPainter view(painter, popUp.bounds().size(), NSCustomPopUpButton::isFlipped());
    const QRectF r = popUp.bounds();
    const NSCustomPopUpButtonCell& cell = popUp.cell();
    const QString title = popUp.displayTitle();
    QRectF textRect = r;
    // With arrows the text area runs from 4 to 8 short of the right edge, counting the inset
    // applied later. A title alone keeps 4 on both sides and so stays centred.
    if (!cell.displayOnlyTitle()) textRect.setWidth(textRect.width() - 4);
    const QRectF arrowBox = popUpArrowBox(r, 3);
    const auto drawArrows = [&](const QRectF& box, const QColor& color) { drawPopUpArrows(view, box, color); };
    // The recessed look returns before any screen background or shine is drawn, and shows the
    // title whether or not the pop-up is enabled.
    if (cell.isRecessed()) {
        // Engraved: a light copy one point lower, then the dark text and arrows in place.
        const QFont font = defaultBoldFontOfSize(10);
        drawText(view, title, r.translated(0, -1), font, grey(0.4), TextAlignment::Left, true);
        drawArrows(arrowBox.translated(0, -1), grey(0.4));
        drawText(view, title, r, font, grey(0.125), TextAlignment::Left, true);
        drawArrows(arrowBox, grey(0.125));
        return;
    }
    drawScreenBackground(view, r, false);
    const QColor textColor = popUp.isEnabled() ? grey(0.9) : grey(0.4);
    // A disabled pop-up hides its title behind dashes in both screen layouts.
    const QString shown = popUp.isEnabled() ? title : QStringLiteral("--");
    if (cell.displayOnlyTitle()) {
        drawText(view, shown, inset(textRect, 4, 0), popUpTitleFont(popUp), textColor, TextAlignment::Centre, true);
    } else {
        drawText(view, shown, inset(textRect, 4, 0), popUpTitleFont(popUp), textColor, TextAlignment::Left, true);
        drawArrows(arrowBox, textColor);
    }
    // Goes on last so that the shine lies over the text and arrows as well.
    drawScreenShine(view, inset(r, 1, 1), false);
}

}  // namespace prasket
