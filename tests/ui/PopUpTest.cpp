/*
 * Checks the pop-up button and the mirror of its selection that a render thread can read. The
 * button turns a value from 0 to 1 into an item index and also stores values in the record of its
 * control key. The mirror keeps its own list of tags without the separators, so its indexes differ
 * from the button's after the first separator. Selections go from button to mirror when
 * updateIndexFromButton is called, and changes made in the mirror do not come back.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <thread>
#include <vector>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "support/WidgetTestApp.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/SAFEPopUpButton.h"

using namespace prasket;
using test::greyByte;
using test::pixelIs;

namespace {

class PopUps : public test::ThemedControls {};

// Tags are ten times the index, so from the second item on a tag mistaken for an index gives a
// wrong result.
void addItems(NSCustomPopUpButton& popUp, int count)
{
    for (int i = 0; i < count; ++i)
        popUp.addItem(QString("Item %1").arg(i), i * 10);
}

// The brightest pixel of a column range: where text or arrows are drawn.
int brightest(const QImage& image, int fromX, int toX)
{
    // One lit pixel is enough, whatever the shape of the glyphs. The result runs from 0 to 255,
    // and toX itself is not included.
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = fromX; x < toX; ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
    return best;
}

}  // namespace

TEST_F(PopUps, NormalisedValueBothWays)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomPopUpButton popUp(QRect(0, 0, 100, 20));
    popUp.setControlKey("FXA1Select");
    addItems(popUp, 1);
    // With one item there is no range to divide by, so the value is 0 and any value set selects
    // that item.
    EXPECT_EQ(popUp.normalisedValue(), 0.0);
    popUp.setNormalisedValue(0.8);
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);

    popUp.removeAllItems();
    addItems(popUp, 5);
    struct Case {
        double value;
        int index;
    };
    // Five items make four steps, and the product is cut off, not rounded: 0.99 * 4 = 3.96 gives
    // index 3, and only 1.0 reaches 4. Values outside 0 to 1 end at the nearest end.
    for (const Case c : {Case{0.5, 2}, Case{0.99, 3}, Case{1.0, 4}, Case{0.0, 0}, Case{1.5, 4}, Case{-0.5, 0}}) {
        popUp.setNormalisedValue(c.value);
        EXPECT_EQ(popUp.indexOfSelectedItem(), c.index) << c.value;
        // Index 3 of five stands for 0.75, yet the record must hold 0.99. For values out of range
        // only the selection is checked.
        if (c.value >= 0 && c.value <= 1) {
            // The table gets the value given, not the one of the index.
            EXPECT_DOUBLE_EQ(record("FXA1Select")->_doubleValue, c.value);
        }
    }
    // A value landing on a separator keeps the selection rather than clearing it.
    NSCustomPopUpButton withSeparator(QRect(0, 0, 100, 20));
    withSeparator.addItem("A", 1);
    withSeparator.addSeparator();
    withSeparator.addItem("B", 2);
    withSeparator.addItem("C", 3);
    // The separator counts as an item here, so C is index 3. Then 0.4 * 3 = 1.2 lands on index 1,
    // the separator, and C must stay selected.
    withSeparator.setNormalisedValue(1.0);
    withSeparator.setNormalisedValue(0.4);
    EXPECT_EQ(withSeparator.indexOfSelectedItem(), 3);

    // Choosing in the menu writes the selection's position before the action.
    std::vector<double> tableAtAction;
    // Reads the record inside the action, which shows the order of the two. Item 2 of five is 2 /
    // 4 = 0.5, and the single entry shows that the action ran once.
    popUp.setAction(ActionObject<NSCustomPopUpButton>::actionObject(
        [&](NSCustomPopUpButton*) { tableAtAction.push_back(record("FXA1Select")->_doubleValue); }));
    popUp.chooseItemAtIndex(2);
    EXPECT_EQ(tableAtAction, std::vector<double>{0.5});
}

TEST_F(PopUps, TitlesAndDrawing)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomPopUpButton popUp(QRect(0, 0, 110, 20));
    popUp.addItem("Kaleidoscope", 1);
    popUp.addItem("Random", 0xFFFF);
    popUp.cell().mapTitleToTag("Rndm: Wipe", 0xFFFF);
    EXPECT_EQ(popUp.displayTitle(), "Kaleidoscope");
    popUp.selectItemWithTag(0xFFFF);
    EXPECT_EQ(popUp.displayTitle(), "Rndm: Wipe");
    popUp.setAbbreviated(true);
    // The mapped title and the item's own both begin with R, so this does not tell which of them
    // is shortened.
    EXPECT_EQ(popUp.displayTitle(), "R");
    popUp.setAbbreviated(false);

    // The screen face (grey 0.125) with light text and arrows (grey 0.9) at the right.
    const QImage normal = render(popUp);
    EXPECT_TRUE(pixelIs(normal, 60, 18, greyByte(0.125)));
    // Grey 0.9 is about 230; the limit of 200 leaves room for softened edges.
    EXPECT_GT(brightest(normal, 96, 104), 200);
    EXPECT_GT(brightest(normal, 4, 40), 200);
    // Disabled: "--" and arrows in grey 0.4, nothing brighter.
    popUp.setEnabled(false);
    const QImage disabled = render(popUp);
    // Grey 0.4 is 102, so the limit is 122, well under what the enabled text and arrows reach.
    EXPECT_LE(brightest(disabled, 4, 104), 0.4 * 255 + 20);
    EXPECT_LT(brightest(disabled, 20, 80), 60);  // "--" is narrow: the title's place is empty
    // Recessed: no face, dark engraved text even when disabled.
    popUp.setRecessed(true);
    const QImage recessed = render(popUp);
    // The same point showed the face, about 32, before; now the black behind the button is seen.
    // The button is still disabled here.
    EXPECT_TRUE(pixelIs(recessed, 60, 18, Qt::black));
    EXPECT_GT(brightest(recessed, 4, 40), 60);
    // Title only: no arrows.
    popUp.setRecessed(false);
    popUp.setEnabled(true);
    popUp.cell().setDisplayOnlyTitle(true);
    popUp.selectItemWithTag(1);
    EXPECT_LT(brightest(render(popUp), 100, 104), 60);
}

TEST(PopUpMirror, TablesTagsAndPortions)
{
    const std::vector<PopUpItem> items = {{"A", 10}, {"B", 20}, {{}, 0, true}, {"C", 30}};
    SAFEPopUpButton mirror(items);
    EXPECT_EQ(mirror.tagMap(), (std::vector<uint32_t>{10, 20, 30}));
    // For each item, the number of separators up to and including it. Item 3 less its offset 1 is
    // entry 2 of the tag list, tag 30, the last of three and so portion 1.0.
    EXPECT_EQ(mirror.indexOffsets(), (std::vector<uint32_t>{0, 0, 1, 1}));
    mirror.updateIndexFromItemIndex(3);
    EXPECT_EQ(mirror.selectedIndex(), 2u);
    EXPECT_EQ(mirror.SAFESelectedTag(), 30u);
    EXPECT_EQ(mirror.SAFEPortion(), 1.0);
    // A tag that is not in the list leaves the selection alone.
    mirror.SAFESelectTag(99);
    EXPECT_EQ(mirror.selectedIndex(), 2u);
    mirror.SAFESelectTag(10);
    EXPECT_EQ(mirror.selectedIndex(), 0u);

    SAFEPopUpButton twice(std::vector<PopUpItem>{{"A", 20}, {"B", 20}, {"C", 5}});
    twice.SAFESelectTag(20);
    EXPECT_EQ(twice.selectedIndex(), 1u);  // the later match wins
    struct Case {
        double value;
        uint32_t index;
    };
    // Unlike the button, the mirror rounds to the nearest entry: with two steps, 0.74 gives 1.48
    // and so 1, while 0.75 gives 1.5 and so 2.
    for (const Case c : {Case{0.5, 1}, Case{0.74, 1}, Case{0.75, 2}, Case{0.0, 0}, Case{3.0, 2}, Case{-1.0, 0}}) {
        twice.SAFEUpdate(c.value);
        EXPECT_EQ(twice.selectedIndex(), c.index) << c.value;
    }

    // An empty mirror accepts updates and answers tag 0 and portion 0. A single entry also has
    // portion 0, again with no range to divide by.
    SAFEPopUpButton empty;
    empty.SAFEUpdate(0.5);
    EXPECT_EQ(empty.SAFESelectedTag(), 0u);
    EXPECT_EQ(empty.SAFEPortion(), 0.0);
    SAFEPopUpButton single(std::vector<PopUpItem>{{"A", 7}});
    EXPECT_EQ(single.SAFEPortion(), 0.0);
    EXPECT_EQ(single.SAFESelectedTag(), 7u);
}

TEST_F(PopUps, MirrorFollowsThePopUpWhileTheRenderThreadReads)
{
    PRASKET_REQUIRE_WIDGETS();
    NSCustomPopUpButton popUp(QRect(0, 0, 100, 20));
    addItems(popUp, 3);
    popUp.addSeparator();
    popUp.addItem("Last", 99);
    SAFEPopUpButton mirror(&popUp);
    // Item 4 of the button is entry 3 of the mirror, because the separator at 3 is left out.
    popUp.selectItemAtIndex(4);
    mirror.updateIndexFromButton();
    EXPECT_EQ(mirror.SAFESelectedTag(), 99u);

    // The frame loop reads and writes the mirror while the main thread copies selections in.
    std::atomic<bool> stop{false};
    // The thread only counts bad readings; the count is checked after the join. Tag 0 is valid
    // because the first item has it.
    std::atomic<int> badTags{0};
    std::thread renderThread([&] {
        while (!stop.load()) {
            const uint32_t tag = mirror.SAFESelectedTag();
            if (tag != 0 && tag != 10 && tag != 20 && tag != 99) ++badTags;
            const double portion = mirror.SAFEPortion();
            if (portion < 0 || portion > 1) ++badTags;
            // The main thread may copy in a new selection between the read and this write, so no
            // particular selection can be expected, only valid tags and portions.
            mirror.SAFEUpdate(portion);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        // Index 3 is the separator, which has no tag in the mirror, so the last item is chosen
        // instead: 0, 1, 2, 4, 4 and round again.
        popUp.selectItemAtIndex(i % 5 == 3 ? 4 : i % 5);
        mirror.updateIndexFromButton();
    }
    // Must come before the join, which would otherwise wait forever for the loop to end.
    stop = true;
    renderThread.join();
    EXPECT_EQ(badTags.load(), 0);
    // The mirror never moves the pop-up.
    mirror.SAFESelectTag(0);
    // The last pass, i = 19999, left the button on item 4. Selecting tag 0, the first item, in the
    // mirror must not change that.
    EXPECT_NE(popUp.indexOfSelectedItem(), 0);
}
