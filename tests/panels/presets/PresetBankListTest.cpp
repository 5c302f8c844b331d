// The bank strip of a preset panel: its cells, clicks and control value, its menu, and bank
// files exported from and imported into the shown bank.
#include <gtest/gtest.h>

#include <QMenu>

#include <filesystem>
#include <fstream>

#include "control/ControlDefinition.h"
#include "panels/presets/PresetBankList.h"
#include "panels/presets/PresetPanelsTestSupport.h"
#include "presets/PresetBank.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

using presets::PresetBank;
using presets::PresetKind;

// Index of the strip's control in the definition table; the tests read its value there directly
// instead of asking the strip.
constexpr ControlEnum kFXBankList = 167;

// Holds one FX bank and a strip of six cells showing it. The tests press the strip through Qt
// events or call its methods, then look at three places: the strip's selected cell, the control
// table and the count of actions sent.
class PresetBankListTest : public ::testing::Test {
protected:
    // The control table has to exist before the strip is given its control key.
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        strip = std::make_unique<PresetBankList>(QRect(0, 0, 132, 18));
        strip->setControlKey("PresetFXBankList");
        strip->setNumBanks(6);
        strip->setPresetBank(&bank);
        // Counts the actions, so a test can tell a selection made by a press from one made in
        // code.
        strip->setAction(ActionObject<PresetBankList>::actionObject([this](PresetBankList*) { ++actions; }));
    }
    // The strip goes before the control definitions it writes to.
    void TearDown() override
    {
        strip.reset();
        freeControlDefinitions();
    }

    QPointF cellPoint(int cell) const { return strip->rectForBank(cell).center(); }

    // Declared before the strip, which is handed its address, so the bank is also destroyed after
    // it.
    PresetBank bank{PresetKind::FX};
    std::unique_ptr<PresetBankList> strip;
    int actions = 0;
};

TEST_F(PresetBankListTest, CellsTileTheStripAndAClickSelectsAnotherCell)
{
    // 132 / 6 = 22 points a cell, the whole height each.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strip->rectForBank(i), QRectF(22 * i, 0, 22, 18));
    // 131.5 / 22 is 5.98, still cell 5; the next point at x = 200 lies past the strip and gives
    // cell 0, not the nearest cell.
    EXPECT_EQ(strip->bankAtPoint(QPointF(131.5, 9)), 5);
    EXPECT_EQ(strip->bankAtPoint(QPointF(200, 9)), 0);

    test::pressAt(*strip, cellPoint(3));
    EXPECT_EQ(strip->selectedBank(), 3);
    EXPECT_EQ(actions, 1);
    // The divisor is 5.99 rather than 6 so that a control value of 1.0 truncates to 5, the last
    // cell, and never to 6.
    EXPECT_NEAR(controlDefinitionAt(kFXBankList)->_doubleValue, 3 / 5.99, 1e-9);
    // The poll maps the value back to the same cell.
    EXPECT_EQ(int(5.99 * controlDefinitionAt(kFXBankList)->_doubleValue), 3);

    test::pressAt(*strip, cellPoint(3));
    EXPECT_EQ(actions, 1) << "the selected cell sends nothing";

    // One past the last cell, one before the first, and the cell already selected: each leaves the
    // selection at 3.
    for (const int refused : {6, -1, 3}) {
        strip->setSelectedBank(refused);
        EXPECT_EQ(strip->selectedBank(), 3);
    }
    EXPECT_EQ(actions, 1) << "selecting in code sends no action";
}

TEST_F(PresetBankListTest, MenuOnlyForARightOrControlPress)
{
    // Hands the press straight to menuForEvent, so the menu is built and returned without being
    // opened on screen.
    const auto menuFor = [&](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        QMouseEvent press(QEvent::MouseButtonPress, cellPoint(1), strip->mapToGlobal(cellPoint(1)), button, button,
                          modifiers);
        return strip->menuForEvent(press);
    };
    for (const auto& [button, modifiers] : {std::pair{Qt::RightButton, Qt::KeyboardModifiers()},
                                            std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        const std::unique_ptr<QMenu> menu = menuFor(button, modifiers);
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), "Import Preset Bank…");
        EXPECT_EQ(menu->actions()[1]->text(), "Export Preset Bank…");
    }
    EXPECT_FALSE(menuFor(Qt::LeftButton, Qt::NoModifier));
}

TEST_F(PresetBankListTest, BankFilesRoundTripThroughTheShownBank)
{
    // A different name in each slot makes a shifted or missing preset show up after the import.
    for (unsigned i = 0; i < 12; ++i)
        bank.presetAtIndex(i)->setDisplayName("Saved " + std::to_string(i));
    // The chosen path has no extension; the export adds it, as the file name checked below shows.
    const QString chosen = QString::fromStdString((test::TempHome::path() / "set").string());
    {
        // The chooser answers with the listed paths in turn and records what was asked for. Its
        // block ends before the import sets up another one.
        test::ScriptedFileChooser chooser({chosen});
        strip->onExportPresetBank();
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].proposedName, "Bank 1");
        EXPECT_EQ(chooser.requests[0].extension, "PresetFXBank");
    }
    const std::string written = chosen.toStdString() + ".PresetFXBank";
    ASSERT_TRUE(std::filesystem::exists(written));

    // All twelve slots come back into another bank, which the strip then shows anew.
    PresetBank other(PresetKind::FX);
    // Import fills the bank the strip holds at that moment. A fresh bank is used because the first
    // one already has the expected names and would pass without any import.
    strip->setPresetBank(&other);
    {
        test::ScriptedFileChooser chooser({QString::fromStdString(written)});
        strip->onImportPresetBank();
    }
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(other.presetAtIndex(i)->displayName(), "Saved " + std::to_string(i));
    // The export, the change of bank and the import together have sent a single action.
    EXPECT_EQ(actions, 1);

    // A bank file of five presets fills five slots; a foreign root changes nothing.
    const std::filesystem::path five = test::TempHome::path() / "five.PresetFXBank";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the import opens the file.
    std::ofstream(five) << "<bank>" << [] {
        std::string presets;
        for (int i = 0; i < 5; ++i)
            presets += "<fxpreset><displayname>Five " + std::to_string(i) + "</displayname></fxpreset>";
        return presets;
    }() << "</bank>";
    const std::filesystem::path foreign = test::TempHome::path() / "foreign.PresetFXBank";
    // There is a bank element inside, but the root is another element, and the root decides.
    std::ofstream(foreign) << "<bankarray><bank/></bankarray>";
    {
        test::ScriptedFileChooser chooser(
            {QString::fromStdString(five.string()), QString::fromStdString(foreign.string())});
        // Takes the file of five presets; the second call takes the foreign one, so the checks
        // below cover what both imports left behind.
        strip->onImportPresetBank();
        strip->onImportPresetBank();
    }
    EXPECT_EQ(other.presetAtIndex(4)->displayName(), "Five 4");
    // Slot 5 is the first one the short file does not reach; it keeps its earlier name instead of
    // being emptied.
    EXPECT_EQ(other.presetAtIndex(5)->displayName(), "Saved 5");
    EXPECT_EQ(other.presetAtIndex(0)->displayName(), "Five 0");
}

}  // namespace
}  // namespace prasket
