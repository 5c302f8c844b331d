// The dark theme's drawing of boxes, tab strips, button groups and beat lamps.
#include <QBrush>
#include <QFontMetricsF>
#include <QLineEdit>

#include "ui/BeatView.h"
#include "ui/RoundedBezierPath.h"
#include "ui/RoundedBox.h"
#include "ui/RoundedButtonGroup.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

// Paints the dark theme's framed surfaces: titled boxes, tab strips, button groups, drop areas,
// the window background and the four beat lamps. The methods that take a QPainter wrap it in a
// ViewPainter built from the view's size and a flipped flag, then paint back to front, so the
// order of the fills matters. Boxes and tabs get a noise texture through fillWithNoise, which does
// nothing while its image is null and so leaves the plain gradients. The window background uses a
// noise image of its own in the same way.
void UIRetroDarkTheme::fillWithNoise(ViewPainter& view, const QPainterPath& path) const
{
    if (_noiseImage.isNull()) return;
    view.painter().fillPath(path, QBrush(_noiseImage));
}

// A titled box is painted as a body and a title bar, an untitled one as a single rounded gradient.
// The noise goes on last in both cases, so it also covers the title text and the edit icon.
void UIRetroDarkTheme::drawBox(QPainter& painter, const RoundedBox& box)
{
    ViewPainter view(painter, box.bounds().size(), RoundedBox::isFlipped());
    const QRectF r = box.bounds();
    const double t = RoundedBox::titleHeight();
    if (!box.title().isEmpty()) {
        // A box no taller than its title has no body to paint. The body's upper corners stay
        // square so that it meets the title bar without a notch.
        if (r.height() - t > 0) {
            const QRectF body(0, 0, r.width(), r.height() - t);
            view.fillGradient(bezierPathWithRoundedRect(body, 2, {false, false, true, true}), grey(0.24), grey(0.32),
                              90);
        }
        const QRectF title = box.titleRect();
        // With no body beneath it the title bar must round its lower corners itself. For a title
        // height of 20, a box 20 high gets four round corners and one 60 high only the upper two.
        const bool roundBottom = r.height() <= t;
        view.fill(bezierPathWithRoundedRect(title, 2, {true, true, roundBottom, roundBottom}), grey(0.32));
        QPainterPath line;
        line.moveTo(title.left() + 4, title.top());
        line.lineTo(title.right() - 4, title.top());
        view.painter().strokePath(line, QPen(grey(0.666, 0.25), 2));
        drawText(view, box.title().toUpper(), inset(title, 4, 0), defaultBoldFontOfSize(10), grey(0.666),
                 TextAlignment::Centre, true);
        if (box.canEditTitle()) {
            view.painter().setBrush(grey(0.125));
            drawEditIcon(view, box.editIconRect());
        }
    } else {
        drawGradientInRoundedRect(view, r, 2, grey(0.24), grey(0.32), RoundedBox::isFlipped());
    }
    fillWithNoise(view, bezierPathWithRoundedRect(r, 2));
}

void UIRetroDarkTheme::drawTabs(QPainter& painter, const RoundedTabs& tabs)
{
    ViewPainter view(painter, tabs.bounds().size(), RoundedTabs::isFlipped());
    const QRectF bounds = tabs.bounds();
    const QWidget* currentView = tabs.currentView();
    for (int i = 0; i < static_cast<int>(tabs.numTabs()); ++i) {
        QRectF r = tabs.tabRect(i);
        // With no current view no tab counts as selected, which also keeps the null pointer away
        // from the height() call below.
        const bool selected = currentView && static_cast<uint32_t>(i) == tabs.currentTab();
        QColor start, end;
        if (selected) {
            // The selected tab continues the shading of the box beneath it.
            const double m = bounds.height() / currentView->height();
            // The blend amounts at the tab's two ends fall from m at the strip's smallest y to 0
            // at its far end. With a strip of 200 and a view of 400, m is 0.5; a tab at offset 100
            // and 50 high gets s = 0.5 * 0.5 = 0.25 and e = 0.25 * 0.5 = 0.125.
            const double s = (1 - (r.y() - bounds.y()) / bounds.height()) * m;
            const double e = (1 - (r.y() + r.height() - bounds.y()) / bounds.height()) * m;
            start = blendColor(grey(0.32), grey(0.24), s);
            end = blendColor(grey(0.32), grey(0.24), e);
        } else {
            // An unselected tab stops one unit short on the right, while the selected one keeps
            // its full width.
            r.setWidth(r.width() - 1);
            start = grey(0.2, 0.75);
            end = grey(0.25, 0.75);
        }
        const QPainterPath path = bezierPathWithRoundedRect(r, 2, {false, true, true, false});
        view.fillGradient(path, start, end, 90);
        fillWithNoise(view, path);
        if (!selected) {
            // A shadow over the first tenth of the width, fading from one eighth black to clear.
            view.fillGradient(rectPath(QRectF(r.x(), r.y(), 0.1 * r.width(), r.height())), grey(0.0, 0.125),
                              grey(0.0, 0.0), 0);
        }
        if (const std::optional<QString> label = tabs.labelForTab(i)) {
            drawText(view, label->toUpper(), r, defaultBoldFontOfSize(8), selected ? grey(0.1225) : grey(0.4),
                     TextAlignment::Centre, false);
        }
    }
}

void UIRetroDarkTheme::drawButtonGroup(QPainter& painter, const RoundedButtonGroup& group)
{
    ViewPainter view(painter, group.bounds().size(), RoundedButtonGroup::isFlipped());
    const QRectF r = group.bounds();
    drawScreenBackground(view, r, RoundedButtonGroup::isFlipped());
    // The primary selection is tested first, so a button that is both primary and secondary gets
    // level 1.
    const auto levelOf = [&](uint32_t i) {
        if (i == group.primarySelection()) return 1;
        if (group.displaysSecondarySelection() && i == group.secondarySelection()) return 2;
        return 0;
    };
    for (uint32_t i = 0; i < group.numButtons(); ++i) {
        // Every cell is filled, odd unselected ones too: in this theme their colour is the screen
        // face's anyway, but the light theme gives them a colour of their own.
        view.fill(bezierPathWithRoundedRect(group.buttonDisplayRect(i), 1),
                  colorForAlternatingScreenButton(static_cast<int>(i), levelOf(i)));
    }
    // Titles wait for a second pass so that no cell's fill can cover a neighbour's text or icon.
    for (uint32_t i = 0; i < group.numButtons(); ++i) {
        const std::optional<QString> title = group.buttonTitle(i);
        if (!title) continue;
        const int level = levelOf(i);
        const QColor color = colorForScreenText(static_cast<int>(i), level);
        if (drawsIcons(group)) {
            // In an icon group the title holds the icon's number as text; toInt() yields 0 if it
            // doesn't parse.
            drawIcon(view, title->toInt(), group.buttonDisplayRect(i), color);
        } else {
            const QFont font = level != 0 ? defaultBoldFontOfSize(9) : defaultFontOfSize(9);
            drawText(view, *title, group.buttonDisplayRect(i), font, color, TextAlignment::Centre, false);
        }
    }
    drawScreenShine(view, inset(r, 1, 1), RoundedButtonGroup::isFlipped());
}

// An image takes precedence over the tool tip, and with neither the face stays blank.
void UIRetroDarkTheme::drawDropAreaFace(ViewPainter& view, const QRectF& r, bool isFlipped, const QImage& image,
                                        const QString& toolTip) const
{
    view.fillGradient(bezierPathWithRoundedRect(r, 2),
                      GradientStops{{grey(0.4), 0.0}, {grey(0.2), 0.05}, {grey(0.175), 0.9}, {grey(0.125), 1.0}}, 90);
    // Inset by one, this leaves the first gradient showing as a thin rim.
    drawGradientInRoundedRect(view, inset(r, 1, 1), 2, grey(0.175), grey(0.15), isFlipped);
    const QRectF content = inset(r, 4, 4);
    if (!image.isNull()) {
        view.drawImageUpright(image, dropAreaImageRect(image, content));
        return;
    }
    if (toolTip.isEmpty()) return;
    const QString text = toolTip.toUpper();
    const QFont font = defaultBoldFontOfSize(9);
    // The lighter copy lies one unit lower in y and goes first, so the black text on top keeps a
    // lit edge.
    drawTextLines(view, text, content.translated(0, -1), font, grey(0.25));
    drawTextLines(view, text, content, font, grey(0.0));
}

QRectF UIRetroDarkTheme::dropAreaImageRect(const QImage& image, const QRectF& content) const
{
    return fitSize(QSizeF(image.size()), content);
}

UIRetroDarkTheme::WindowColours UIRetroDarkTheme::windowColours() const
{
    return {grey(0.125), grey(0.175), grey(1.0, 0.5)};
}

// The window is filled in up to three parts of equal height: the middle, a rounded right strip and
// the left title bar. With a width of 500 and a title height of 20, the middle covers 20 to 480
// and the strip 480 to 500; a square right edge lets the middle run on to 500. With the title bar
// hidden, the first 20 units are left unpainted.
void UIRetroDarkTheme::drawWindowBackground(ViewPainter& view, const QSizeF& size, bool hasSquareRight,
                                            bool titleBarVisible, const QString& title) const
{
    const double t = _masterTitleHeight, w = size.width(), h = size.height();
    const WindowColours colours = windowColours();
    const auto fillPart = [&](const QPainterPath& path) {
        view.fillGradient(path, colours.start, colours.end, 90);
        if (!_windowNoiseImage.isNull()) view.painter().fillPath(path, QBrush(_windowNoiseImage));
    };
    fillPart(rectPath(QRectF(t, 0, hasSquareRight ? w - t : w - 2 * t, h)));
    if (!hasSquareRight) fillPart(bezierPathWithRoundedRect(QRectF(w - t, 0, t, h), 2, {false, true, true, false}));
    if (!titleBarVisible) return;
    fillPart(bezierPathWithRoundedRect(QRectF(0, 0, t, h), 2, {true, false, false, true}));
    if (title.isEmpty()) return;
    const QFont font = defaultBoldFontOfSize(10);
    const double textHeight = QFontMetricsF(font).height();
    // Centres the text across the bar: a height of 14 in a bar of 20 gives l = 3, hence a box at y
    // 2 that is 17 high.
    const double l = (t - textHeight) / 2;
    drawSideTitle(view, QRectF(4, l - 1, h - 18, t - l), font, colours.title, title.toUpper());
}

void UIRetroDarkTheme::drawSideTitle(ViewPainter& view, const QRectF& box, const QFont& font, const QColor& color,
                                     const QString& title)
{
    // Turned by 90 degrees after moving by (0, -20): the text runs up the left bar.
    QPainter& painter = view.painter();
    // Painter transforms act on points in reverse order of the calls, so reordering them moves the
    // text. For a box at (4, 2) and 17 high, the text's origin goes to (4, 19), then (4, -1), and
    // the turn puts it at (1, 4).
    painter.save();
    painter.rotate(90);
    painter.translate(0, -20);
    // Text is laid out with y down: flip about the box's visual top.
    painter.translate(box.x(), box.y() + box.height());
    painter.scale(1, -1);
    // Set after the transforms, so the clip is in text coordinates and cuts a long title at the
    // end of the box.
    painter.setClipRect(QRectF(0, 0, box.width(), box.height()), Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, box.width(), box.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, title);
    painter.restore();
}

void UIRetroDarkTheme::drawBeatIndicator(QPainter& painter, const BeatView& beatView)
{
    ViewPainter view(painter, beatView.bounds().size(), false);
    const QRectF r = beatView.bounds();
    view.fill(r, grey(0.1));
    view.fill(inset(r, 1, 1), grey(0.15));
    const QRectF area = inset(r, 2, 2);
    // Two units are kept free between lamps: bounds of 30 by 30 give an area of 26 and lamps of
    // 12, at 2 and 16.
    const double w = (area.width() - 2) / 2, h = (area.height() - 2) / 2;
    const double left = area.x(), right = area.x() + w + 2;
    const double bottom = area.y(), top = area.y() + h + 2;
    // Clockwise from the top left (y up).
    const QPointF lamps[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const QColor blue = QColor::fromRgbF(0.0, 0.5, 1.0);
    for (uint32_t i = 0; i < 4; ++i) {
        // A disabled view, or a beat above 3, lights no lamp.
        const bool lit = beatView.isEnabled() && beatView.beat() == i;
        view.fill(QRectF(lamps[i], QSizeF(w, h)), lit ? blue : grey(0.2));
    }
}

}  // namespace prasket
