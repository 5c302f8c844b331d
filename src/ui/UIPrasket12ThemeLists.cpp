// The flat theme's preset list and bank strip: plain cells in the named colours, touching each
// other and the edges, with centred names.
#include <QString>

#include "ui/ColorManager.h"
#include "ui/PresetListFaces.h"
#include "ui/RoundedBezierPath.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"

namespace prasket {

namespace {

// Named colours of the shared table.
constexpr ColorID kControlBackground = 6, kControlBackgroundAlternate = 7, kControlBackgroundHighlight = 8,
                  kControlInner = 15, kControlInnerHighlight = 16;

QColor cellColor(int index, bool selected)
{
    if (selected) return ColorManager::getColor(kControlBackgroundHighlight);
    return ColorManager::getColor(index % 2 ? kControlBackground : kControlBackgroundAlternate);
}

QColor textColor(bool selected)
{
    return ColorManager::getColor(selected ? kControlInnerHighlight : kControlInner);
}

}  // namespace

void UIPrasket12Theme::drawList(QPainter& painter, const PresetListFace& list)
{
    ViewPainter view(painter, list.bounds().size(), PresetListFace::isFlipped());
    const unsigned count = list.numPresets();
    const unsigned selected = list.selectedPresetIndex();
    for (unsigned i = 0; i < count; ++i) {
        // The first row (at the top) rounds its upper corners, the last its lower ones.
        const bool first = i == 0, last = i + 1 == count;
        view.fill(bezierPathWithRoundedRect(list.presetRect(i), first || last ? 4 : 0, {first, first, last, last}),
                  cellColor(int(i), i == selected));
    }
    if (!list.hasBank()) return;
    // The names after all the cells: a name as tall as its row is not cut by the next cell.
    for (unsigned i = 0; i < count; ++i)
        if (const std::optional<QString> name = list.presetDisplayName(i))
            UIRetroDarkTheme::drawText(view, *name, list.presetRect(i), defaultFontOfSize(10), textColor(i == selected),
                                       TextAlignment::Centre, true);
}

void UIPrasket12Theme::drawBankList(QPainter& painter, const PresetBankListFace& bankList)
{
    ViewPainter view(painter, bankList.bounds().size(), PresetBankListFace::isFlipped());
    view.fill(bankList.bounds(), ColorManager::getColor(kControlBackground));
    for (int i = 0; i < bankList.numBanks(); ++i) {
        const bool selected = i == bankList.selectedBank();
        const QRectF cell = bankList.buttonDisplayRect(i);
        view.fill(cell, cellColor(i, selected));
        UIRetroDarkTheme::drawText(view, QString::number(i + 1), cell, defaultFontOfSize(10), textColor(selected),
                                   TextAlignment::Centre, true);
    }
}

}  // namespace prasket
