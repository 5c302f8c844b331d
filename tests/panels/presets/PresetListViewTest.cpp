// The preset list of a panel, driven through Qt events as a user drives it: rows and hits,
// selection by mouse and keys with the list control following, renaming, the context menu,
// copy and paste, single-preset files and file drops.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <fstream>

#include "control/ControlDefinition.h"
#include "panels/presets/PresetListView.h"
#include "presets/PresetBank.h"
#include "panels/presets/PresetPanelsTestSupport.h"
#include "support/ClipboardLock.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"

namespace prasket {
namespace {

using presets::PresetBank;
using presets::PresetFX;
using presets::PresetKind;

// Index of the list's control in the definition table, read by the tests to see whether a
// selection was written out.
constexpr ControlEnum kFXList = 168;

// Holds a list 172 by 160 with no bank set, so each test chooses when a bank appears. Mouse
// positions are in Qt coordinates with y down, while presetRect and presetAtPoint use view
// coordinates with y up; for a point at Qt height y the view height is 160 - y.
class PresetListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        // The dark theme insets the rows by 2: 156 points of rows, 13 each, in a list 160 high.
        UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
        // Made after the theme is set, since the row geometry the tests expect comes from that
        // theme: (160 - 2 * 2) / 12 = 13 high and 172 - 2 * 2 = 168 wide.
        list = std::make_unique<PresetListView>(QRect(0, 0, 172, 160));
        // The names count from 1 and the slots from 0, so slot 1 is "FX 2" and slot 9 is "FX 10".
        for (unsigned i = 0; i < PresetBank::kNumPresets; ++i)
            fxBank.presetAtIndex(i)->setDisplayName("FX " + std::to_string(i + 1));
    }
    // The list goes first, while the theme manager and the control definitions still exist.
    void TearDown() override
    {
        list.reset();
        UIThemeManager::cleanUpDefaultThemeManager();
        freeControlDefinitions();
    }

    // The middle of row `row` in the list's own (Qt) coordinates.
    static QPointF rowPoint(unsigned row) { return QPointF(20, 2 + 13 * row + 6); }
    // The cast is unchecked and holds because fxBank is made with the FX kind. It reads fxBank
    // even while the list shows another bank.
    PresetFX& fx(unsigned slot) { return static_cast<PresetFX&>(*fxBank.presetAtIndex(slot)); }
    static double controlValue(ControlEnum number) { return controlDefinitionAt(number)->_doubleValue; }
    // Separators become "-", so one comparison covers the items, their order and their grouping.
    static std::vector<QString> itemTitles(const QMenu& menu)
    {
        std::vector<QString> titles;
        for (const QAction* action : menu.actions())
            titles.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        return titles;
    }
    // Gives null when no item has the title. The callers use the result at once, so they must ask
    // for titles the menu is known to hold.
    static QAction* item(const QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions())
            if (action->text() == title) return action;
        return nullptr;
    }
    // Builds the press by hand and asks for the menu directly, so nothing pops up and waits for a
    // choice. The caller owns the menu; it is empty when the press does not call for one.
    std::unique_ptr<QMenu> menuAt(unsigned row, Qt::MouseButton button = Qt::RightButton,
                                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent press(QEvent::MouseButtonPress, rowPoint(row), list->mapToGlobal(rowPoint(row)), button, button,
                          modifiers);
        return list->menuForEvent(press);
    }
    // Writes a real effect preset whatever the file name says, so a test can put valid contents
    // behind an extension the list does not accept.
    std::string writeFXFile(const std::string& fileName, const std::string& name, uint32_t target)
    {
        PresetFX preset;
        preset.setDisplayName(name);
        preset.setFXID("Invert");
        preset.setFXTarget(target);
        const std::string path = (test::TempHome::path() / fileName).string();
        EXPECT_TRUE(presets::writePresetFile(preset, path));
        return path;
    }

    // Both banks come before the list that is given their addresses, so they outlive it.
    PresetBank fxBank{PresetKind::FX};
    PresetBank transitionBank{PresetKind::Transition};
    std::unique_ptr<PresetListView> list;
};

TEST_F(PresetListViewTest, RowsTileTheInsetHeightFromTheTop)
{
    // Without a bank: twelve rows, no names, no selected preset, no targets, and nothing to act on.
    EXPECT_EQ(list->numPresets(), 12u);
    EXPECT_EQ(list->selectedPreset(), nullptr);
    EXPECT_EQ(list->presetTarget(3), PresetFX::kPanelTarget);
    EXPECT_FALSE(list->presetDisplayName(0));
    // A drop without a bank is turned down even though the extension fits.
    EXPECT_FALSE(list->performDrop({QStringLiteral("/x.PresetFX")}));
    // Copy and export simply return here. No chooser is scripted, so the export has to stop before
    // it asks for a file.
    list->onCopy();
    list->onExportPreset();

    list->setPresetBank(&fxBank);
    for (unsigned i = 0; i < 12; ++i)  // view coordinates, y up: row 0 at the top
        EXPECT_EQ(list->presetRect(i), QRectF(2, 158 - 13 * (i + 1), 168, 13)) << "row " << i;
    // Row 5 spans 80 to 93, so y = 80, the edge it shares with row 6, belongs to row 5. Row 11
    // spans 2 to 15 and takes y = 3. The last two points lie in the margins below and above the
    // rows, and both give row 0.
    const struct {
        QPointF point;
        unsigned row;
    } hits[] = {{{10, 157}, 0}, {{10, 80}, 5}, {{10, 3}, 11}, {{10, 1}, 0}, {{10, 159.5}, 0}};
    for (const auto& hit : hits)
        EXPECT_EQ(list->presetAtPoint(hit.point), hit.row) << hit.point.y();

    // Moves the selection away from row 0 first, so the press in the margin has a visible effect.
    test::pressAt(*list, rowPoint(7));
    EXPECT_EQ(list->selectedPresetIndex(), 7u);
    // Qt height 159 is view height 1, under the last row; the press selects row 0, not the row
    // nearest to it.
    test::pressAt(*list, QPointF(20, 159));  // the margin below the last row
    EXPECT_EQ(list->selectedPresetIndex(), 0u);
}

TEST_F(PresetListViewTest, KeysMoveTheSelectionAndTheListControlFollows)
{
    list->setControlKey("PresetFXList");
    list->setPresetBank(&fxBank);
    // Collects each row the list reports, to tell moves that happened from moves that were
    // refused.
    std::vector<unsigned> reported;
    list->setSelectionAction([&](unsigned row) { reported.push_back(row); });

    test::pressKey(*list, Qt::Key_Up);  // row 0 stays
    EXPECT_EQ(list->selectedPresetIndex(), 0u);
    // Twelve presses from row 0: eleven reach row 11, and the twelfth has nowhere to go.
    for (int i = 0; i < 12; ++i)
        test::pressKey(*list, Qt::Key_Down);
    EXPECT_EQ(list->selectedPresetIndex(), 11u) << "the row after the last is refused";
    // The control holds the row divided by 11, the last index: row 11 gives 1.0, and row 10 after
    // the next key gives 10 / 11.
    EXPECT_DOUBLE_EQ(controlValue(kFXList), 1.0);
    test::pressKey(*list, Qt::Key_Up);
    EXPECT_NEAR(controlValue(kFXList), 10.0 / 11.0, 1e-9);
    // Eleven moves down and one up. The refused Up at the top and Down at the bottom were not
    // reported.
    EXPECT_EQ(reported.size(), 12u);

    // A click selects without writing the control, and still tells the panel.
    test::pressAt(*list, rowPoint(4));
    EXPECT_EQ(list->selectedPresetIndex(), 4u);
    // Still the value for row 10; row 4 would have given 4 / 11.
    EXPECT_NEAR(controlValue(kFXList), 10.0 / 11.0, 1e-9);
    EXPECT_EQ(reported.back(), 4u);
}

TEST_F(PresetListViewTest, DoubleClickRenamesAndOtherEventsCloseTheField)
{
    list->setPresetBank(&fxBank);
    // One whole rename: a press selects the row, a double-click opens the field over it with the
    // current name, and Return takes the new text and closes the field.
    const auto rename = [&](unsigned row, const QString& text) {
        test::pressAt(*list, rowPoint(row));
        test::pressAt(*list, rowPoint(row), Qt::LeftButton, Qt::NoModifier, true);
        ASSERT_TRUE(list->isEditing());
        // Widget geometry has y down, so row 2 starts at 2 + 13 * 2 = 28.
        EXPECT_EQ(list->editField()->geometry(), QRect(2, 2 + 13 * row, 168, 13));
        EXPECT_EQ(list->editField()->text().toStdString(), fx(row).displayName());
        list->editField()->setText(text);
        test::pressKey(*list->editField(), Qt::Key_Return);
        EXPECT_FALSE(list->isEditing());
    };
    // Spaces and the line break around the name are dropped before it is stored.
    rename(2, QStringLiteral("  Strobe \n"));
    EXPECT_EQ(fx(2).displayName(), "Strobe");
    // Nothing is left of this text after trimming, so the name from the previous rename stays.
    rename(2, QStringLiteral("   "));
    EXPECT_EQ(fx(2).displayName(), "Strobe") << "a blank name is not taken";

    // A third click closes the field the second opened.
    test::pressAt(*list, rowPoint(3));
    test::pressAt(*list, rowPoint(3), Qt::LeftButton, Qt::NoModifier, true);
    test::pressAt(*list, rowPoint(3));
    EXPECT_FALSE(list->isEditing());

    // A selection from outside and a new bank close it without taking its text.
    for (const std::function<void()>& close : std::vector<std::function<void()>>{
             [&] { list->setSelectedPreset(6); }, [&] { list->setPresetBank(&transitionBank); }}) {
        // The second way of closing leaves the transition bank in the list, so each pass puts the
        // effect bank back.
        list->setPresetBank(&fxBank);
        test::pressAt(*list, rowPoint(1), Qt::LeftButton, Qt::NoModifier, true);
        ASSERT_TRUE(list->isEditing());
        list->editField()->setText(QStringLiteral("Not taken"));
        // Runs while the field holds text that was never confirmed with Return; the name of slot 1
        // must survive it.
        close();
        EXPECT_FALSE(list->isEditing());
        EXPECT_EQ(fx(1).displayName(), "FX 2");
    }
}

TEST_F(PresetListViewTest, ContextMenuOffersTargetsOnlyForEffectPresets)
{
    const struct {
        PresetBank* bank;
        std::vector<QString> titles;
    } cases[] = {
        {&fxBank, {"Default", "-", "A", "B", "Mid.", "-", "Copy", "Paste", "-", "Import Preset…", "Export Preset…"}},
        {&transitionBank, {"Copy", "Paste", "-", "Import Preset…", "Export Preset…"}},
    };
    for (const auto& each : cases) {
        list->setPresetBank(each.bank);
        const std::unique_ptr<QMenu> menu = menuAt(3);
        ASSERT_TRUE(menu);
        // Effect presets get the target items and a separator in front; the rest of the menu is
        // the same for both kinds.
        EXPECT_EQ(itemTitles(*menu), each.titles);
        EXPECT_EQ(list->selectedPresetIndex(), 3u) << "the row under the mouse is selected first";
        EXPECT_EQ(list->displaysTarget(), each.bank == &fxBank);
    }

    list->setPresetBank(&fxBank);
    // The target items count from A as 0, so "A" is checked here and "Mid." below stores 2.
    fx(5).setFXTarget(0);
    std::unique_ptr<QMenu> menu = menuAt(5, Qt::LeftButton, Qt::ControlModifier);
    ASSERT_TRUE(menu) << "a Control-click opens the menu too";
    EXPECT_TRUE(item(*menu, "A")->isChecked());
    EXPECT_FALSE(item(*menu, "Default")->isChecked());
    // Triggering the item runs its action without showing the menu. The row it acts on is the one
    // the Control-click selected.
    item(*menu, "Mid.")->trigger();
    EXPECT_EQ(fx(5).fxTarget(), 2u);
    EXPECT_EQ(list->presetTarget(5), 2u);
    EXPECT_FALSE(menuAt(5, Qt::LeftButton)) << "a plain click never opens it";
}

using PresetListClipboard = test::OwnClipboard<PresetListViewTest>;

// Runs on the list fixture wrapped by OwnClipboard, because the test reads and replaces the
// clipboard of the whole application.
TEST_F(PresetListClipboard, CopyAndPasteStayWithinOneKind)
{
    list->setPresetBank(&fxBank);
    fx(0).setDisplayName("Copied");
    fx(0).setFXID("Invert");
    // The source follows the panel's target and the destination has target 0. The two differ, so
    // the last check on slot 1 shows that pasting replaced the name and effect but left the target
    // alone.
    fx(0).setFXTarget(PresetFX::kPanelTarget);
    fx(1).setFXTarget(0);
    list->setSelectedPreset(0);
    list->onCopy();
    // The one format on the clipboard names the preset kind, with no plain text beside it.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{"PresetDataPBTypePresetFX"});

    list->setSelectedPreset(1);
    ASSERT_TRUE(list->canPerformPaste());
    item(*menuAt(1), "Paste")->trigger();
    EXPECT_EQ(fx(1).displayName(), "Copied");
    EXPECT_EQ(fx(1).fxID(), "Invert");
    EXPECT_EQ(fx(1).fxTarget(), 0u) << "the copied element carries no target of its own";

    // The clipboard still holds the effect preset; changing the kind of the shown bank is enough
    // to rule out pasting.
    list->setPresetBank(&transitionBank);
    EXPECT_FALSE(list->canPerformPaste());
    EXPECT_FALSE(item(*menuAt(2), "Paste")->isEnabled());
    // Calls the paste directly, past the disabled menu item, to show that the method refuses by
    // itself. Opening the menu has selected row 2, so that is the slot to look at.
    list->onPaste();
    EXPECT_EQ(transitionBank.presetAtIndex(2)->displayName(), "Empty");
}

TEST_F(PresetListViewTest, SinglePresetFilesRoundTrip)
{
    list->setPresetBank(&fxBank);
    // The slash is replaced in the proposed file name alone; the preset keeps it, and it comes
    // back unchanged from the file.
    fx(4).setDisplayName("AC/DC");
    fx(4).setFXID("Invert");
    fx(4).setFXTarget(1);
    list->setSelectedPreset(4);
    const QString chosen = QString::fromStdString((test::TempHome::path() / "thunder").string());
    {
        test::ScriptedFileChooser chooser({chosen});
        list->onExportPreset();
        ASSERT_EQ(chooser.requests.size(), 1u);
        EXPECT_EQ(chooser.requests[0].extension, "PresetFX");
        EXPECT_EQ(chooser.requests[0].proposedName, "AC-DC") << "a slash would name another folder";
    }
    const std::string written = chosen.toStdString() + ".PresetFX";
    ASSERT_TRUE(std::filesystem::exists(written));

    PresetBank other(PresetKind::FX);
    list->setPresetBank(&other);
    // Exported from row 4 and imported at row 7: the selected row decides where the preset lands,
    // not the row it came from.
    list->setSelectedPreset(7);
    {
        // The first answer is the written file; the empty second one stands for a cancelled
        // dialog.
        test::ScriptedFileChooser chooser({QString::fromStdString(written), std::nullopt});
        list->onImportPreset();
        list->setSelectedPreset(8);
        list->onImportPreset();  // cancelled
    }
    const auto& imported = static_cast<PresetFX&>(*other.presetAtIndex(7));
    EXPECT_EQ(imported.displayName(), "AC/DC");
    EXPECT_EQ(imported.fxID(), "Invert");
    // A target chosen for the preset itself is written to the file and read back with it.
    EXPECT_EQ(imported.fxTarget(), 1u);
    EXPECT_EQ(other.presetAtIndex(8)->displayName(), "Empty");

    // A file that does not parse changes nothing and stays where the user keeps it.
    const std::filesystem::path garbage = test::TempHome::path() / "broken.PresetFX";
    // Leaves both elements open; the next stream appends control bytes and stray brackets. Each
    // stream is a temporary and closes before the next statement.
    std::ofstream(garbage) << "<fxpreset><displayname>half";
    std::ofstream(garbage, std::ios::app) << "\x01\x02<<<";
    {
        test::ScriptedFileChooser chooser({QString::fromStdString(garbage.string())});
        list->onImportPreset();
    }
    EXPECT_EQ(other.presetAtIndex(8)->displayName(), "Empty");
    EXPECT_TRUE(std::filesystem::exists(garbage));
}

TEST_F(PresetListViewTest, DroppedFilesFillRowsFromTheSelectedOne)
{
    list->setPresetBank(&fxBank);
    const QString a = QString::fromStdString(writeFXFile("a.PresetFX", "Dropped A", 0));
    // The upper-case extension is accepted like the others, so the match ignores case.
    const QString b = QString::fromStdString(writeFXFile("b.PRESETFX", "Dropped B", 1));
    const QString c = QString::fromStdString(writeFXFile("c.PresetFX", "Dropped C", 2));
    // The contents are a valid effect preset, so it is the extension alone that keeps this file
    // out.
    const QString text = QString::fromStdString(writeFXFile("notes.txt", "Not a preset file", 0));

    list->setSelectedPreset(10);
    // Three files match but two rows remain from row 10. A takes row 10, the text file is passed
    // over, B takes row 11, and C finds no row; the drop still counts as done.
    EXPECT_TRUE(list->performDrop({a, text, b, c}));
    EXPECT_EQ(fx(10).displayName(), "Dropped A");
    EXPECT_EQ(fx(11).displayName(), "Dropped B") << "the file of another extension takes no row";
    EXPECT_EQ(fx(9).displayName(), "FX 10");

    // Through Qt's drag events: a drag with one matching file selects the row under it.
    QMimeData data;
    // The unusable file comes first, so the drag is accepted because one of the files fits, not
    // because the first does. The events point to this data, which has to outlive them.
    data.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(c)});
    QDragEnterEvent enter(rowPoint(2).toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(list->selectedPresetIndex(), 2u);
    // The drag has already selected row 2, and the drop fills from there. The text file takes no
    // row, so C lands in row 2 itself.
    QDropEvent drop(rowPoint(2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &drop);
    EXPECT_EQ(fx(2).displayName(), "Dropped C");
    EXPECT_EQ(fx(2).fxTarget(), 2u);

    QMimeData foreign;
    foreign.setUrls({QUrl::fromLocalFile(text)});
    QDragEnterEvent refused(rowPoint(5).toPoint(), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // A refused drag leaves the selection where the earlier one put it, although the mouse was
    // over row 5.
    EXPECT_EQ(list->selectedPresetIndex(), 2u);
}

}  // namespace
}  // namespace prasket
