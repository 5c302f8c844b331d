// The flat theme's drawing of boxes, tabs, faders, wells, beat lamps, labels, button rows,
// lines, lamps, the sampler's pads and window backgrounds.
#include <QFontMetricsF>

#include "ui/BeatView.h"
#include "ui/CustomLabel.h"
#include "ui/DropViews.h"
#include "ui/PanelWindow.h"
#include "ui/RoundedBezierPath.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"
#include "ui/RoundedSlider.h"
#include "ui/SamplerFaces.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

namespace {

// Reads the shared static table, not the private table of defaults behind
// UIRetroDarkTheme::themeColor.
QColor named(ColorID index)
{
    return ColorManager::getColor(index);
}

}  // namespace

void UIPrasket12Theme::drawBox(QPainter& painter, const RoundedBox& box)
{
    ViewPainter view(painter, box.bounds().size(), RoundedBox::isFlipped());
    const QRectF r = box.bounds();
    const double radius = _masterRadius / 2, t = _masterTitleHeight;
    if (box.title().isEmpty()) {
        // Colour 0 fills the whole rectangle first, so it is what shows in the four corners that
        // the rounded face leaves out.
        view.fill(r, named(0));
        view.fill(bezierPathWithRoundedRect(r, radius), named(1));
        return;
    }
    // The body takes the height below the title and rounds only its bottom corners, the last two
    // flags, so that it meets the title without a gap. A box no taller than the title has no body
    // at all.
    if (r.height() - t > 0)
        view.fill(
            bezierPathWithRoundedRect(QRectF(0, 0, r.width(), r.height() - t), radius, {false, false, true, true}),
            named(1));
    const QRectF title = box.titleRect();
    // Without a body under it the title is the whole box, so it has to round its bottom corners
    // too.
    const bool roundBottom = r.height() <= t;
    view.fill(bezierPathWithRoundedRect(title, radius, {true, true, roundBottom, roundBottom}),
              blendColor(named(1), named(0), 0.5));
    drawFittedText(view, box.title(), title, named(3));
    if (box.canEditTitle()) {
        // drawEditIcon has no colour parameter: it takes the painter's brush colour, so the brush
        // must be set before the call.
        view.painter().setBrush(named(6));
        UIRetroDarkTheme::drawEditIcon(view, box.editIconRect());
    }
}

void UIPrasket12Theme::drawTabs(QPainter& painter, const RoundedTabs& tabs)
{
    ViewPainter view(painter, tabs.bounds().size(), RoundedTabs::isFlipped());
    for (uint32_t i = 0; i < tabs.numTabs(); ++i) {
        // The tab index counts only while there is a current view; without one, no tab is drawn as
        // selected.
        const bool current = tabs.currentView() && i == tabs.currentTab();
        const QRectF r = tabs.tabRect(int(i));
        const QColor face = current ? selectedTabColor() : tabColor();
        // The corner flags run clockwise from the top left, so a tab is rounded on its right side
        // and square on its left.
        view.fill(bezierPathWithRoundedRect(r, _masterRadius, {false, true, true, false}), face);
        // The label tells the tabs apart (a plain square each otherwise); the others' is dimmer.
        if (const std::optional<QString> label = tabs.labelForTab(int(i))) {
            const QColor text = current ? named(16) : blendColor(named(15), face, 0.35);
            UIRetroDarkTheme::drawText(view, *label, r, defaultFontOfSize(8), text, TextAlignment::Centre, false);
        }
    }
}

void UIPrasket12Theme::drawFader(QPainter& painter, const RoundedSlider& fader)
{
    ViewPainter view(painter, fader.bounds().size(), RoundedSlider::isFlipped());
    view.fill(bezierPathWithRoundedRect(fader.bounds(), _masterRadius), named(6));
    const QRectF track = fader.knobTrackRect();
    const double s = RoundedSlider::sliderSize();
    // The two halves of s cancel out, which leaves the middle of the track's width whatever the
    // knob size.
    const double middle = track.x() + s / 2 + (track.width() - s) / 2;
    const double v = fader.normalisedValue();
    // A horizontal fader's bar grows from the middle, a vertical one's from the track's low y end.
    // With a track distance of 100, a horizontal value of 0.75 gives a width of 25 and 0.25 gives
    // -25; at 0.5 the bar is empty. The negative width is why the bar is normalized before it is
    // filled.
    const QRectF bar = fader.isHorizontal()
                           ? QRectF(middle, track.y() + track.height() / 2 - 1, (v - 0.5) * fader.trackDistance(), 2)
                           : QRectF(middle - 1, track.y(), 2, v * fader.trackDistance());
    view.fill(bar.normalized(), named(10));
    view.fill(bezierPathWithRoundedRect(fader.knobRect(), _masterRadius), named(19));
}

void UIPrasket12Theme::drawDropArea(QPainter& painter, const MediaSourceView& well)
{
    const QRectF r(QPointF(), QSizeF(well.size()));
    ViewPainter view(painter, r.size(), false);
    view.fill(bezierPathWithRoundedRect(r, _masterRadius), named(6));
    if (!well.image().isNull()) {
        // The picture gets the whole inset rectangle here, without the aspect ratio step of
        // fitSize that the sampler pads can use.
        view.drawImageUpright(well.image(), inset(r, 4, 4));
        return;
    }
    QColor text = named(15);
    text.setAlphaF(0.25);
    // Without a picture the tool tip serves as the well's faint caption. drawTextLines stacks its
    // lines downward from the highest y, so it needs the unflipped view set up above.
    UIRetroDarkTheme::drawTextLines(view, well.toolTip(), inset(r, 4, 4), defaultFontOfSize(10), text);
}

void UIPrasket12Theme::drawBeatIndicator(QPainter& painter, const BeatView& beatView)
{
    ViewPainter view(painter, beatView.bounds().size(), false);
    const QRectF r = beatView.bounds();
    view.fill(r, named(6));
    if (!beatView.isEnabled()) return;
    const double w = r.width() / 2, h = r.height() / 2;
    // The lit quarter moves clockwise with y up: beat 0 is upper left, 1 upper right, 2 lower
    // right. This starting corner, the lower left, stays for 3 and for every other value.
    QPointF corner(r.x(), r.y());
    switch (beatView.beat()) {
        case 0:
            corner = {r.x(), r.y() + h};
            break;
        case 1:
            corner = {r.x() + w, r.y() + h};
            break;
        case 2:
            corner = {r.x() + w, r.y()};
            break;
        default:
            break;
    }
    view.fill(QRectF(corner, QSizeF(w, h)), named(10));
}

void UIPrasket12Theme::drawLabel(QPainter& painter, const CustomLabel& label)
{
    ViewPainter view(painter, label.bounds().size(), CustomLabel::isFlipped());
    if (label.string().isEmpty()) return;
    // The label's own colour wins over colour 15. The alignment number is capped at 2 before the
    // cast because TextAlignment ends there, so a 4 is drawn as Centre.
    UIRetroDarkTheme::drawText(view, label.string(), label.bounds(), defaultFontOfSize(10),
                               label.textColor().value_or(named(15)),
                               static_cast<TextAlignment>(std::min<uint32_t>(label.textAlignment(), 2)), false);
}

void UIPrasket12Theme::drawButtonGroup(QPainter& painter, const RoundedButtonGroup& group)
{
    ViewPainter view(painter, group.bounds().size(), RoundedButtonGroup::isFlipped());
    view.fill(bezierPathWithRoundedRect(inset(group.bounds(), _masterRadius, 0), _masterRadius), named(6));
    const uint32_t count = group.numButtons();
    for (uint32_t i = 0; i < count; ++i) {
        // Level 0 is unselected, 1 primary and 2 secondary. The primary test comes first, so a
        // button that is both selections gets level 1. The same level picks the face and the text
        // colour, which keeps the two matched.
        int level = 0;
        if (i == group.primarySelection())
            level = 1;
        else if (group.displaysSecondarySelection() && i == group.secondarySelection())
            level = 2;
        const bool first = i == 0, last = i + 1 == count;
        const QRectF cell = group.buttonDisplayRect(i);
        // Only the outer ends of the row are rounded: the first button on its left, the last on
        // its right. A single button is both first and last and gets all four corners; those in
        // between use radius 0.
        view.fill(bezierPathWithRoundedRect(cell, first || last ? _masterRadius : 0, {first, last, last, first}),
                  backColorFor(int(i), level));
        if (const std::optional<QString> title = group.buttonTitle(i))
            UIRetroDarkTheme::drawText(view, *title, cell, defaultFontOfSize(10), textColorFor(int(i), level),
                                       TextAlignment::Centre, true);
    }
}

void UIPrasket12Theme::drawLine(QPainter& painter, const CustomLine& line)
{
    ViewPainter view(painter, line.bounds().size(), false);
    QColor color = named(0);
    color.setAlphaF(0.5);
    view.fill(line.bounds(), color);
}

void UIPrasket12Theme::drawIndicator(QPainter& painter, const NSCustomIndicator& indicator)
{
    UIRetroDarkTheme::drawIndicatorLamp(painter, indicator);
}

void UIPrasket12Theme::drawWindow(QPainter& painter, const HUDWindowHorizontal& window)
{
    const QSizeF size(window.size());
    ViewPainter view(painter, size, false);
    const double t = _masterTitleHeight, w = size.width(), h = size.height();
    const QColor background = named(0);
    // The body starts right of the title strip, even when that strip is not drawn. With a width of
    // 200 and t of 20 it covers 20 to 200 for a square right side; otherwise it stops at 180 and
    // the rounded bar below fills the last 20.
    view.fill(QRectF(t, 0, window.hasSquareRight() ? w - t : w - 2 * t, h), background);
    if (!window.hasSquareRight())
        view.fill(bezierPathWithRoundedRect(QRectF(w - t, 0, t, h), _masterRadius, {false, true, true, false}),
                  background);
    // Returning here leaves the left strip of width t unpainted.
    if (!window.titleBarVisible()) return;
    view.fill(bezierPathWithRoundedRect(QRectF(0, 0, t, h), _masterRadius, {true, false, false, true}), background);
    const QString title = window.windowTitle();
    if (title.isEmpty()) return;
    // The system font at its small control size.
    const QFont font = defaultFontOfSize(11);
    const double textHeight = QFontMetricsF(font).height();
    // Half of what the text height leaves of the bar's width. In the turned coordinates of
    // drawSideTitle x runs up the window, so the box's width, h - 18, is the room for the title's
    // length.
    const double l = (t - textHeight) / 2;
    UIRetroDarkTheme::drawSideTitle(view, QRectF(4, l, h - 18, t - l), font, named(3), title);
}

void UIPrasket12Theme::drawSamplerMiniSettingsView(QPainter& painter, const SamplerMiniSettingsFace& face)
{
    const QRectF r = face.bounds();
    ViewPainter view(painter, r.size(), SamplerMiniSettingsFace::isFlipped());
    view.fill(bezierPathWithRoundedRect(r, _masterRadius), named(6));
    view.painter().setBrush(named(15));
    // The pencil sits in a square as wide as the face is high, at the right end: a face of 100 by
    // 20 gives the square from 80 to 100, and the inset leaves 82.5 to 97.5.
    UIRetroDarkTheme::drawEditIcon(
        view, inset(QRectF(r.x() + r.width() - r.height(), r.y(), r.height(), r.height()), 2.5, 2.5));
}

void UIPrasket12Theme::drawSamplerSlotView(QPainter& painter, const SamplerSlotFace& face)
{
    const QRectF r = face.bounds();
    ViewPainter view(painter, r.size(), SamplerSlotFace::isFlipped());
    view.fill(bezierPathWithRoundedRect(r, _masterRadius), named(6));
    const QImage& image = face.mediaImage();
    if (!image.isNull()) {
        QRectF target = inset(r, 1, 1);
        // Only an image that asks for scaling keeps its aspect ratio; any other is given the full
        // inset area.
        if (face.imageNeedScaling()) target = UIRetroDarkTheme::fitSize(QSizeF(image.size()), target);
        view.drawImageUpright(image, target);
    }
    // The playing tint goes on last and is translucent, so the picture stays visible through it.
    // The one-point inset keeps the rim of the pad in its normal colour.
    if (face.isPlaying()) {
        QColor playing = named(8);
        playing.setAlphaF(0.8f);
        view.fill(inset(r, 1, 1), playing);
    }
}

}  // namespace prasket
