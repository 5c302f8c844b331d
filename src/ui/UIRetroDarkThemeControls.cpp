// The dark theme's drawing of knobs, faders, labels, lines and lamps.
#include <QFontMetricsF>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/CustomLabel.h"
#include "ui/NSCustomIndicator.h"
#include "ui/NSCustomKnob.h"
#include "ui/RoundedBezierPath.h"
#include "ui/RoundedSlider.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

namespace {

// Paints the dark theme's knobs, faders, labels, lines and indicator lamps. Knobs and faders take
// a normalised value: a knob turns it into an angle shared by its arc and its pointer, a fader
// into the length of a bar. Both are built in two steps, a background that shows the value and
// then the cap on top. Sizes are mostly fractions of the control's own width or thickness, so the
// drawings scale with it.
const QColor kBlue = QColor::fromRgbF(0.0, 0.5, 1.0);

// Maps 0 to 135 degrees, 0.5 to 270 and 1 to 405, which leaves a quarter turn free between the two
// ends. The fixed angles in drawKnobBackground rely on these numbers.
double knobAngle(double value)
{
    return value * 270.0 + 135.0;
}

// The mixer FX's dead zones: a unipolar value acts above 1/127, a bipolar one outside
// 62/127 .. 65/127.
bool isUnipolarActive(double value)
{
    // The comparison is strict, so exactly 1/127 is still inactive and 2/127 is active.
    return value > 1.0 / 127.0;
}

bool isBipolarActive(double value)
{
    // Both limits belong to the dead zone: 62/127 to 65/127 inclusive is at rest, and with it the
    // middle, 0.5 or 63.5/127.
    return value < 62.0 / 127.0 || value > 65.0 / 127.0;
}

}  // namespace

// The style passed in is not always the knob's own: drawKnobBackground asks for 5 or 6 just to get
// pink or yellow. Styles without a case are blue.
QColor UIRetroDarkTheme::knobArcColor(int style)
{
    switch (style) {
        case 2:
            return QColor::fromRgbF(0.25, 1.0, 0.25);
        case 5:
            return QColor::fromRgbF(1.0, 0.0, 0.6);
        case 6:
            return QColor::fromRgbF(1.0, 1.0, 0.0);
        default:
            return QColor::fromRgbF(0.0, 0.6, 1.0);
    }
}

// Strokes the same arc twice, a wide half-transparent glow and then a narrower solid line. At a
// width of 40 the radius is 16 and the strokes are 5 and 3.2, so 0.9 of glow shows on each side.
// The round caps reach a little past the given angles.
void UIRetroDarkTheme::drawKnobProgress(ViewPainter& view, const QRectF& rect, double startAngle, double endAngle,
                                        int style) const
{
    const double w = rect.width();
    const QPainterPath arc = arcPath(rect.center(), 0.4 * w, startAngle, endAngle);
    QColor color = knobArcColor(style);
    color.setAlphaF(0.5);
    view.painter().strokePath(arc, QPen(color, 0.125 * w, Qt::SolidLine, Qt::RoundCap));
    color.setAlphaF(1.0);
    view.painter().strokePath(arc, QPen(color, 0.08 * w, Qt::SolidLine, Qt::RoundCap));
}

void UIRetroDarkTheme::drawKnobProgressBackground(ViewPainter& view, const QRectF& rect, double startAngle,
                                                  double endAngle) const
{
    // Radius and line width match the solid stroke in drawKnobProgress; if they drift apart, the
    // value arc no longer covers its track.
    const double w = rect.width();
    view.painter().strokePath(arcPath(rect.center(), 0.4 * w, startAngle, endAngle),
                              QPen(grey(1.0, 0.125), 0.08 * w, Qt::SolidLine, Qt::RoundCap));
}

// Draws the dish, the full track and then an arc that depends on the style. The arc's ends must be
// passed in rising order, which is why the branches for style 3 swap them.
void UIRetroDarkTheme::drawKnobBackground(ViewPainter& view, const QRectF& rect, double value, int style,
                                          double angle) const
{
    // Style 7 has no dish or arc; drawTinyStyledKnob paints its whole face.
    if (style == 7) return;
    view.fillGradient(ovalPath(rect), GradientStops{{grey(0.4), 0.0}, {grey(0.2), 0.2}, {grey(0.0), 1.0}}, angle);
    drawKnobProgressBackground(view, rect, 135, 405);
    const double valueAngle = knobAngle(value);
    switch (style) {
        case 4:
            // An active value draws a yellow arc from the start. In the dead zone a blue stub of
            // 20 degrees marks the resting position instead.
            if (isUnipolarActive(value)) {
                drawKnobProgress(view, rect, 135, valueAngle, 6);
            } else {
                drawKnobProgress(view, rect, 135, 155, 4);
            }
            break;
        case 0:
            // A marker 20 degrees long that moves with the value. The factor is 250 rather than
            // 270 so that its far end stops at 405: a value of 1 gives 385 to 405, and 0.5 gives
            // 260 to 280.
            drawKnobProgress(view, rect, value * 250 + 135, value * 250 + 155, 0);
            break;
        case 3:
            // Grows from the middle, 270 degrees: 0.25 draws pink from 202.5 to 270, and 0.75
            // draws yellow from 270 to 337.5. The dead zone shows a short blue mark across the
            // centre.
            if (!isBipolarActive(value)) {
                drawKnobProgress(view, rect, 260, 280, 3);
            } else if (value < 0.5) {
                drawKnobProgress(view, rect, valueAngle, 270, 5);
            } else {
                drawKnobProgress(view, rect, 270, valueAngle, 6);
            }
            break;
        default:
            drawKnobProgress(view, rect, 135, valueAngle, style);
            break;
    }
}

// Builds a closed outline of six lobes, each an arc on the cap's circle followed by a notch
// curving inwards. One lobe points at the value, so the whole outline turns with the knob.
QPainterPath UIRetroDarkTheme::knurledCapPath(const QPointF& centre, double radius, double valueAngle)
{
    // The golden-section split of each 60-degree lobe: the outer arc takes 0.382 of it and
    // the notch the rest; the offset centres a lobe's outer arc on the value.
    constexpr double kArcShare = 0.381966011728;
    constexpr double kNotchShare = 0.618033988272;
    // Steps back by half an outer arc, about 11.5 degrees, so that the first arc is centred on
    // valueAngle.
    const double first = valueAngle - kArcShare * 60.0 / 2.0;
    QPainterPath path;
    for (int i = 1; i <= 6; ++i) {
        const double a0 = first + (i - 1) * 60.0;
        const double a1 = first + i * 60.0;
        const double am = a0 + kArcShare * (a1 - a0);
        appendArc(path, centre, radius, a0, am, true);
        // Half of the notch's angle: 60 * 0.618 / 2, about 18.5 degrees.
        const double halfNotch = radians((a1 - a0) * kNotchShare * 0.5);
        const double b = std::asin(std::sin(halfNotch)) * 180.0 / std::numbers::pi;
        const double middle = (am + a1) / 2.0;
        // The notch is cut by a circle of the same radius. Its centre is the cap's centre mirrored
        // across the chord between the notch's ends, hence 2 * radius * cos(halfNotch), about 1.9
        // radii out. The notch therefore goes in to about 0.9 of the radius.
        const QPointF notchCentre = pointAtAngle(centre, 2.0 * radius * std::cos(halfNotch), middle);
        // Runs opposite to the outer arc, from the point where that arc ended to the start of the
        // next lobe. Swapping the two angles would make the outline cross itself.
        appendArc(path, notchCentre, radius, middle - 180.0 + b, middle - 180.0 - b, false);
    }
    path.closeSubpath();
    return path;
}

// Stacks the cap from back to front: rim, knurled cap, dark disc, metal centre and pointer dot. At
// a width of 40 the rim's radius is 12.6, the cap's 12 and the disc's 8.4, and the dot of radius 2
// sits 4 from the centre. The rim stays inside the glow of the value arc, which begins at 13.5.
void UIRetroDarkTheme::drawStyledKnob(ViewPainter& view, const QRectF& rect, double value, double angle,
                                      int style) const
{
    if (style == 7) {
        drawTinyStyledKnob(view, rect, value, angle);
        return;
    }
    const double w = rect.width();
    const double r = 0.3 * w;
    const QPointF c = rect.center();
    view.fillGradient(circlePath(c, 1.05 * r), GradientStops{{grey(0.75), 0.0}, {grey(0.2), 0.3}, {grey(0.0), 1.0}},
                      90);
    view.fillGradient(knurledCapPath(c, r, knobAngle(value)), grey(0.4), grey(0.06125), angle);
    view.fillGradient(ovalPath(inset(rect, 0.29 * w, 0.29 * w)), grey(0.125), grey(0.06125), angle);
    drawRoundMetal(view, rect, 0.18 * w);
    view.fillGradient(circlePath(pointAtAngle(c, 0.1 * w, knobAngle(value)), 0.05 * w), grey(0.0), grey(0.0, 0.5),
                      angle);
}

void UIRetroDarkTheme::drawTinyStyledKnob(ViewPainter& view, const QRectF& rect, double value, double angle) const
{
    const double w = rect.width();
    const QPointF c = rect.center();
    // The outer circle is only 0.75 larger than the next and remains as a thin dark edge.
    view.fillGradient(circlePath(c, w / 2 - 0.25), GradientStops{{grey(0.15), 0.0}, {grey(0.0), 1.0}}, angle);
    view.fillGradient(circlePath(c, w / 2 - 1), grey(0.666), grey(0.125), angle);
    view.fillGradient(ovalPath(inset(rect, 0.166 * w, 0.166 * w)), grey(0.3), grey(0.125), angle);
    // FlatCap ends the pointer exactly at the centre and at 0.26 of the width, with no rounding
    // beyond.
    view.painter().setPen(QPen(grey(1.0), 0.08 * w, Qt::SolidLine, Qt::FlatCap));
    view.painter().drawLine(pointAtAngle(c, 0.26 * w, knobAngle(value)), c);
}

void UIRetroDarkTheme::drawTinyStyledKnob2(ViewPainter& view, const QRectF& rect, double value, double angle) const
{
    const double w = rect.width();
    const QPointF c = rect.center();
    view.fillGradient(circlePath(c, w / 2 - 0.25), GradientStops{{grey(0.15), 0.0}, {grey(0.0), 1.0}}, angle);
    view.fillGradient(circlePath(c, w / 2 - 1), grey(0.3), grey(0.06125), angle);
    drawRoundMetal(view, rect, 0.33 * w);
    view.painter().setPen(QPen(grey(0.0), 0.125 * w, Qt::SolidLine, Qt::FlatCap));
    // Drawn after the metal face, which would otherwise cover the pointer.
    view.painter().drawLine(pointAtAngle(c, 0.3 * w, knobAngle(value)), c);
}

void UIRetroDarkTheme::drawKnob(QPainter& painter, const NSCustomKnob& knob)
{
    ViewPainter view(painter, knob.bounds().size(), NSCustomKnob::isFlipped());
    // The largest square at the bounds' origin; the knob is not centred in wider bounds.
    const double side = std::min(knob.bounds().width(), knob.bounds().height());
    const QRectF square(knob.bounds().topLeft(), QSizeF(side, side));
    // A disabled knob shows neither arc nor cap, so its value can't be read.
    if (!knob.isEnabled()) {
        drawDisabledRoundBackground(view, square);
        return;
    }
    const double value = knob.normalisedDoubleValue();
    // The background must come first, as the cap is painted over the middle of the dish.
    drawKnobBackground(view, square, value, knob.knobStyle(), 90);
    drawStyledKnob(view, square, value, 90, knob.knobStyle());
}

QRectF UIRetroDarkTheme::faderValueBar(const QRectF& rect, const RoundedSlider& fader)
{
    const QRectF trackRect = fader.knobTrackRect();
    const QRectF track(trackRect.x() + RoundedSlider::sliderSize() / 2, trackRect.y(),
                       trackRect.width() - RoundedSlider::sliderSize(), trackRect.height());
    const double cx = track.center().x();
    const double value = fader.normalisedValue();
    // A horizontal fader measures from its centre. With a travel of 100, a value of 0.25 gives a
    // width of -25, which normalized() turns into a bar of 25 that ends at the centre; 0.5 gives
    // no width at all.
    if (fader.isHorizontal()) {
        const double height = 0.1 * rect.height();
        return QRectF(cx, track.center().y() - height / 2, (value - 0.5) * fader.trackDistance(), height).normalized();
    }
    const double width = 0.1 * rect.width();
    // A vertical fader fills from its low-y end, so a value of 0 gives a bar without height.
    return QRectF(cx - width / 2, track.y() + 4, width, value * fader.trackDistance());
}

void UIRetroDarkTheme::drawFaderBackground(ViewPainter& view, const QRectF& rect, const RoundedSlider& fader) const
{
    const bool horizontal = fader.isHorizontal();
    // The thickness across the direction of travel; the border, the corners and the glow scale
    // with it.
    const double t = horizontal ? rect.height() : rect.width();
    view.fill(rect, grey(0.1));
    view.fillGradient(rectPath(inset(rect, 0.05 * t, 0.05 * t)), grey(0.125), grey(0.175), 90);
    const QSizeF grooveSize = horizontal ? QSizeF(0.85 * rect.width(), 0.2 * rect.height())
                                         : QSizeF(0.2 * rect.width(), 0.85 * rect.height());
    const QRectF groove(rect.center().x() - grooveSize.width() / 2, rect.center().y() - grooveSize.height() / 2,
                        grooveSize.width(), grooveSize.height());
    view.fillGradient(bezierPathWithRoundedRect(groove, 0.05 * t), grey(0.125), grey(0.0), 90);
    const QRectF bar = faderValueBar(rect, fader);
    QColor glow = kBlue;
    glow.setAlphaF(0.25);
    // The negative inset enlarges the bar on all sides. For a vertical fader 30 wide, the bar is 3
    // wide and its glow 9, and at value 0 a glow 6 high remains.
    view.fill(inset(bar, -0.1 * t, -0.1 * t), glow);
    view.fill(bar, kBlue);
}

void UIRetroDarkTheme::drawFaderKnob(ViewPainter& view, const QRectF& rect, const RoundedSlider& fader) const
{
    const bool horizontal = fader.isHorizontal();
    const double t = horizontal ? rect.height() : rect.width();
    const QRectF knobRect = fader.knobRect();
    const double side = horizontal ? knobRect.height() : knobRect.width();
    const QRectF k = inset(knobRect, 0.05 * side, 0.05 * side);
    const double kSide = horizontal ? k.height() : k.width();
    // The shadow is painted before the clip is set, as the clip to the knob's shape would cut off
    // the part that shows.
    view.fill(k.translated(0, -0.1 * t), grey(0.0, 0.5));

    QPainter& painter = view.painter();
    // Keeps the clip and the pen from reaching later drawing; the matching restore() closes the
    // method.
    painter.save();
    // The gradient and the bands are plain rectangles, and it is this clip that gives them the
    // knob's rounded corners.
    painter.setClipPath(bezierPathWithRoundedRect(k, 0.05 * kSide), Qt::IntersectClip);
    view.fillGradient(rectPath(k), grey(0.4), grey(0.55), 90);
    // Bands across the direction of travel: a dark leading edge, a lighter middle, a darker
    // trailing edge.
    const double length = horizontal ? k.width() : k.height();
    // Start and end as fractions of the knob's length along the travel: at 40 the bands are 0 to
    // 5, 5 to 35 and 35 to 40. Each is black at the matching alpha over the gradient.
    const double bands[][2] = {{0.0, 0.125}, {0.125, 0.875}, {0.875, 1.0}};
    const double alphas[] = {0.4, 0.2, 0.5};
    for (int i = 0; i < 3; ++i) {
        const double from = bands[i][0] * length, to = bands[i][1] * length;
        const QRectF band = horizontal ? QRectF(k.x() + from, k.y(), to - from, k.height())
                                       : QRectF(k.x(), k.y() + from, k.width(), to - from);
        view.fill(band, grey(0.0, alphas[i]));
    }
    // The white mark lies across the travel at the knob's middle. Its margins come from the
    // fader's thickness, not the knob's.
    painter.setPen(QPen(grey(1.0), 1.5, Qt::SolidLine, Qt::FlatCap));
    if (horizontal) {
        painter.drawLine(QPointF(k.center().x(), k.y() + 0.1 * rect.height()),
                         QPointF(k.center().x(), k.bottom() - 0.1 * rect.height()));
    } else {
        painter.drawLine(QPointF(k.x() + 0.1 * rect.width(), k.center().y()),
                         QPointF(k.right() - 0.1 * rect.width(), k.center().y()));
    }
    painter.restore();
}

void UIRetroDarkTheme::drawFader(QPainter& painter, const RoundedSlider& fader)
{
    ViewPainter view(painter, fader.bounds().size(), RoundedSlider::isFlipped());
    // The value bar goes first, so the knob hides the part beneath it.
    drawFaderBackground(view, fader.bounds(), fader);
    drawFaderKnob(view, fader.bounds(), fader);
}

void UIRetroDarkTheme::drawLabel(QPainter& painter, const CustomLabel& label)
{
    ViewPainter view(painter, label.bounds().size(), CustomLabel::isFlipped());
    QRectF textRect = label.bounds();
    if (label.isEditable()) {
        // Cuts a square off the right end for the edit icon: a 100 by 16 label keeps 84 for text
        // and its icon box is 11 by 11. The next line relies on the shortened rect, as it starts
        // the square at its right edge.
        textRect.setWidth(textRect.width() - textRect.height());
        const QRectF iconSquare(textRect.right(), textRect.y(), textRect.height(), textRect.height());
        view.painter().setBrush(grey(0.125));
        drawEditIcon(view, inset(iconSquare, 2.5, 2.5));
    }
    // Comes after the icon, so an empty editable label can still be seen as editable.
    if (label.string().isEmpty()) return;
    // A text colour set on the label is used as it is, even when disabled; only the default white
    // dims.
    const QColor color = label.textColor().value_or(grey(1.0, label.isEnabled() ? 0.666 : 0.2));
    drawText(view, label.string().toUpper(), textRect, defaultFontOfSize(9), color,
             static_cast<TextAlignment>(std::min<uint32_t>(label.textAlignment(), 2)), false);
}

void UIRetroDarkTheme::drawLine(QPainter& painter, const CustomLine& line)
{
    ViewPainter view(painter, line.bounds().size(), false);
    // The bounds are filled completely, so they alone set the line's direction and thickness.
    view.fill(line.bounds(), grey(1.0, 0.1));
}

void UIRetroDarkTheme::drawIndicator(QPainter& painter, const NSCustomIndicator& indicator)
{
    drawIndicatorLamp(painter, indicator);
}

void UIRetroDarkTheme::drawIndicatorLamp(QPainter& painter, const NSCustomIndicator& indicator)
{
    ViewPainter view(painter, indicator.bounds().size(), false);
    // The platform's system green, orange and red.
    static const QColor kStateColors[] = {QColor(52, 199, 89), QColor(255, 149, 0), QColor(255, 59, 48)};
    const int state = indicator.indicatorState();
    // The range test guards the array index; a state outside 0 to 2 gives a black lamp.
    view.fill(ovalPath(inset(indicator.bounds(), 0.5, 0.5)),
              state >= 0 && state <= 2 ? kStateColors[state] : Qt::black);
}

}  // namespace prasket
