// The dark theme's preset list and bank strip (the light theme draws them the same way, with its
// own colours and font and without the target marks).
#include <QString>

#include "ui/PresetListFaces.h"
#include "ui/RoundedBezierPath.h"
#include "ui/ThemeDrawingUtils.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

using namespace theme_detail;

namespace {

// The letter of a target mark; none for a preset without a target of its own.
std::optional<QString> targetLetter(uint32_t target)
{
    switch (target) {
        case 0:
            return QStringLiteral("A");
        case 1:
            return QStringLiteral("B");
        case 2:
            return QStringLiteral("M");
        default:
            return std::nullopt;
    }
}

// The square at the right end of `row`, inset by 2: where a row's target mark sits.
QRectF targetMarkBox(const QRectF& row)
{
    QRectF box = inset(row, 2, 2);
    // Moving the left edge keeps the right edge in place, so the box becomes a square as wide as
    // the inset row is high. A row 100 wide and 16 high from x 0 is inset to 2..98 with height 12,
    // and the mark then spans 86..98.
    box.setLeft(box.right() - box.height());
    return box;
}

}  // namespace

// Paints in layers, each over the one before: frame, body, row faces, the selected row, names with
// their marks, and the shine last. The row faces are drawn even when there is no bank; names and
// marks need one.
void UIRetroDarkTheme::drawList(QPainter& painter, const PresetListFace& list)
{
    const QRectF r = list.bounds();
    ViewPainter view(painter, r.size(), PresetListFace::isFlipped());
    drawGradientInRoundedRect(view, r, 2, grey(0.0), grey(0.1), PresetListFace::isFlipped());
    view.fill(bezierPathWithRoundedRect(inset(r, 1, 1), 2), grey(0.1));
    const unsigned count = list.numPresets();
    for (unsigned i = 0; i < count; ++i)
        view.fill(bezierPathWithRoundedRect(list.presetRect(i), 2), colorForAlternatingScreenButton(int(i), 0));
    const unsigned selected = list.selectedPresetIndex();
    // Covers the alternating face the loop above gave this row, so it must come after that loop
    // and before the names.
    view.fill(bezierPathWithRoundedRect(list.presetRect(selected), 2), themeColor(8));
    if (list.hasBank()) {
        for (unsigned i = 0; i < count; ++i) {
            const std::optional<QString> name = list.presetDisplayName(i);
            // A row without a name gets no target mark either.
            if (!name) continue;
            const bool isSelected = i == selected;
            const QRectF row = list.presetRect(i);
            const QColor text = colorForScreenText(int(i), isSelected ? 1 : 0);
            drawText(view, *name, inset(row, 4, 0), isSelected ? defaultBoldFontOfSize(10) : defaultFontOfSize(10),
                     text, TextAlignment::Left, true);
            // The light theme returns false from drawsListTargets, which is how this same function
            // leaves the marks out there.
            if (!drawsListTargets() || !list.displaysTarget()) continue;
            const std::optional<QString> letter = targetLetter(list.presetTarget(i));
            if (!letter) continue;
            const QRectF box = targetMarkBox(row);
            QColor mark = text;
            // The mark is the row's text colour thinned to a quarter, or to three quarters on the
            // selected row. Its letter below takes a row face colour instead, because letter and
            // mark would otherwise share one hue.
            mark.setAlphaF(isSelected ? 0.75 : 0.25);
            view.fill(bezierPathWithRoundedRect(box, 2), mark);
            drawText(view, *letter, box, defaultBoldFontOfSize(10),
                     colorForAlternatingScreenButton(int(i), isSelected ? 1 : 0), TextAlignment::Centre, true);
        }
    }
    drawListShine(view, inset(r, 1, 1));
}

void UIRetroDarkTheme::drawBankList(QPainter& painter, const PresetBankListFace& bankList)
{
    const QRectF r = bankList.bounds();
    ViewPainter view(painter, r.size(), PresetBankListFace::isFlipped());
    drawGradientInRoundedRect(view, r, 2, grey(0.0), grey(0.1), PresetBankListFace::isFlipped());
    view.fill(bezierPathWithRoundedRect(inset(r, 1, 1), 2), grey(0.125));
    const int selected = bankList.selectedBank();
    // The highlight is chosen by comparing indices, so a selected bank that matches no button
    // leaves them all in their plain alternating faces.
    for (int i = 0; i < bankList.numBanks(); ++i)
        view.fill(bezierPathWithRoundedRect(bankList.buttonDisplayRect(i), 1),
                  colorForAlternatingScreenButton(i, i == selected ? 1 : 0));
    for (int i = 0; i < bankList.numBanks(); ++i) {
        const bool isSelected = i == selected;
        // Banks count from 0 inside and from 1 on screen: bank 0 shows "1".
        drawText(view, QString::number(i + 1), bankList.buttonDisplayRect(i),
                 isSelected ? defaultBoldFontOfSize(9) : defaultFontOfSize(9),
                 colorForScreenText(i, isSelected ? 1 : 0), TextAlignment::Centre, true);
    }
    drawScreenShine(view, inset(r, 1, 1), PresetBankListFace::isFlipped());
}

}  // namespace prasket
