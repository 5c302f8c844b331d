// The preset list and the bank strip as each theme draws them: the rows and cells in their
// colours, top to bottom in the y-up view, the selection highlighted, a name or number in each
// filled row or cell and nothing in the empty ones, and the target marks of the dark theme.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/ColorManager.h"
#include "ui/PresetListFaces.h"
#include "ui/UIPrasket12Theme.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIRetroLightTheme.h"

namespace prasket {
namespace {

constexpr int kRows = 12, kRowHeight = 16, kListWidth = 120, kListHeight = kRows * kRowHeight;
constexpr int kBanks = 8, kCellWidth = 20, kStripWidth = kBanks * kCellWidth, kStripHeight = 20;

// Twelve rows of 16 points from the top (y up); names in rows 0 to 3, row 2 selected; targets A
// (row 0), none (row 1), the output (the others).
class ListFace : public PresetListFace {
public:
    QRectF bounds() const override { return {0, 0, kListWidth, kListHeight}; }
    bool hasBank() const override { return true; }
    unsigned numPresets() const override { return kRows; }
    std::optional<QString> presetDisplayName(unsigned index) const override
    {
        static const char* const names[] = {"Alpha", "Beta", "Gamma", "Delta"};
        if (index < 4) return QString::fromLatin1(names[index]);
        return std::nullopt;
    }
    QRectF presetRect(unsigned index) const override
    {
        return {0, double(kListHeight - int(index + 1) * kRowHeight), kListWidth, kRowHeight};
    }
    unsigned selectedPresetIndex() const override { return 2; }
    bool displaysTarget() const override { return true; }
    uint32_t presetTarget(unsigned index) const override { return index == 0 ? 0 : index == 1 ? 7 : 2; }
};

// Eight cells of 18 points with a 1-point margin, bank 3 selected.
class StripFace : public PresetBankListFace {
public:
    QRectF bounds() const override { return {0, 0, kStripWidth, kStripHeight}; }
    int numBanks() const override { return kBanks; }
    int selectedBank() const override { return 3; }
    QRectF buttonDisplayRect(int index) const override { return {index * kCellWidth + 1.0, 1, 18, 18}; }
};

// The named colours the dark and light themes keep to themselves.
template <class Theme>
struct Probe : Theme {
    using Theme::themeColor;
};

struct ThemeCase {
    const char* name;
    std::shared_ptr<UITheme> theme;
    std::function<QColor(int row, bool selected)> rowColour;    // the fill of a row
    std::function<QColor(int cell, bool selected)> cellColour;  // the fill of a bank cell
    bool marksTargets;
    int tolerance;  // the dark themes' shine lies over the fills
};

std::vector<ThemeCase> themes()
{
    auto dark = std::make_shared<Probe<UIRetroDarkTheme>>();
    auto light = std::make_shared<Probe<UIRetroLightTheme>>();
    const auto flat = [](int index, bool selected) { return ColorManager::getColor(selected ? 8 : index % 2 ? 6 : 7); };
    return {
        {"dark", dark,
         [dark](int row, bool selected) {
             return selected ? dark->themeColor(8) : dark->colorForAlternatingScreenButton(row, 0);
         },
         [dark](int cell, bool selected) { return dark->colorForAlternatingScreenButton(cell, selected ? 1 : 0); },
         true, 28},
        {"light", light,
         [light](int row, bool selected) {
             return selected ? light->themeColor(8) : light->colorForAlternatingScreenButton(row, 0);
         },
         [light](int cell, bool selected) { return light->colorForAlternatingScreenButton(cell, selected ? 1 : 0); },
         false, 28},
        {"flat", std::make_shared<UIPrasket12Theme>(), flat, flat, false, 2},
    };
}

// The pixel has the fill; a translucent fill (the light theme's rows) depends on what lies
// beneath, and only its difference from the selection and the letters are checked.
::testing::AssertionResult hasFill(const QImage& image, int x, int y, QColor fill, int tolerance)
{
    if (fill.alpha() < 255) return ::testing::AssertionSuccess();
    return test::pixelIs(image, x, y, fill, tolerance);
}

QImage picture(int width, int height, const std::function<void(QPainter&)>& draw)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

// Pixels in the box that differ clearly from the colour: text or a mark drawn there.
int marked(const QImage& image, const QRect& box, QColor background)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int difference = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                                   std::abs(c.blue() - background.blue());
            if (difference > 60) ++count;
        }
    return count;
}

TEST(PresetListDrawing, EachThemeDrawsTheRowsNamesSelectionAndMarks)
{
    PRASKET_REQUIRE_WIDGETS();  // fonts
    const ListFace face;
    for (const ThemeCase& t : themes()) {
        SCOPED_TRACE(t.name);
        const QImage image = picture(kListWidth, kListHeight, [&](QPainter& p) { t.theme->drawList(p, face); });
        for (int row = 0; row < kRows; ++row) {
            SCOPED_TRACE(row);
            // Row 0 is at the top of the picture; left of any text, mid-height.
            const int top = row * kRowHeight, middle = top + kRowHeight / 2;
            const QColor fill = image.pixelColor(3, middle);
            EXPECT_TRUE(hasFill(image, 3, middle, t.rowColour(row, row == 2), t.tolerance));
            // The name's letters, away from the mark at the right end; nothing in an empty row.
            const int letters = marked(image, QRect(8, top + 3, kListWidth - 40, kRowHeight - 6), fill);
            if (row < 4)
                EXPECT_GT(letters, 5);
            else
                EXPECT_EQ(letters, 0);
        }
        // The selection stands out from its neighbours.
        const QColor selected = image.pixelColor(3, 2 * kRowHeight + 8);
        for (int neighbour : {1, 3})
            EXPECT_FALSE(test::pixelIs(image, 3, neighbour * kRowHeight + 8, selected, 12));
        // The target mark: a letter in a box at the right end of row 0 (deck A); none in row 1.
        const QRect markBox(kListWidth - 14, 3, 11, kRowHeight - 6);
        const int inRow0 = marked(image, markBox, image.pixelColor(3, 8));
        const int inRow1 = marked(image, markBox.translated(0, kRowHeight), image.pixelColor(3, kRowHeight + 8));
        if (t.marksTargets)
            EXPECT_GT(inRow0, 5);
        else
            EXPECT_EQ(inRow0, 0);
        EXPECT_EQ(inRow1, 0);
    }
}

TEST(PresetListDrawing, EachThemeDrawsTheBankCellsNumbersAndSelection)
{
    PRASKET_REQUIRE_WIDGETS();
    const StripFace face;
    for (const ThemeCase& t : themes()) {
        SCOPED_TRACE(t.name);
        const QImage image = picture(kStripWidth, kStripHeight, [&](QPainter& p) { t.theme->drawBankList(p, face); });
        for (int cell = 0; cell < kBanks; ++cell) {
            SCOPED_TRACE(cell);
            const int left = cell * kCellWidth + 1;
            // Left of the number, in the cell's lower half (under the shine of the dark themes).
            EXPECT_TRUE(hasFill(image, left + 2, 14, t.cellColour(cell, cell == 3), t.tolerance));
            EXPECT_GT(marked(image, QRect(left + 4, 4, 10, 12), image.pixelColor(left + 2, 14)), 3) << "no number";
        }
        const QColor selected = image.pixelColor(3 * kCellWidth + 3, 14);
        for (int neighbour : {2, 4})
            EXPECT_FALSE(test::pixelIs(image, neighbour * kCellWidth + 3, 14, selected, 12));
    }
}

}  // namespace
}  // namespace prasket
