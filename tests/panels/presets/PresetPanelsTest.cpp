// The panel side of the preset manager with a real manager, control table and files: the ten
// panels and their kinds, bank switching and the control keys it binds, the preset buttons,
// Save and Reset, and the refresh that shows what controllers changed through the manager.
#include <gtest/gtest.h>

#include <QFile>

#include <array>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "panels/presets/PresetBankList.h"
#include "panels/presets/PresetListView.h"
#include "panels/presets/PresetPanels.h"
#include "panels/presets/PresetPanelsTestSupport.h"
#include "panels/presets/PresetViewObject.h"
#include "presets/PresetManager.h"
#include "support/ControlWriting.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/NSCustomButton.h"
#include "ui/RoundedButtonGroup.h"

namespace prasket {
namespace {

using presets::PresetKind;
using presets::PresetManager;

// A widget without a helper gives an empty key, which fails a comparison with a readable message
// instead of crashing.
std::string keyOf(const ControlMapHelper* helper)
{
    return helper ? helper->controlKey() : std::string();
}

// Joins a manager working in a temporary folder to the panels made from it. Tests act from either
// side: they click widgets and ask the manager what changed, or write a control as a controller
// would and look at the widgets after a refresh.
class PresetPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        // The manager has loaded its presets before the panels are made, because each panel's list
        // shows the manager's selected bank from the start.
        manager = std::make_unique<PresetManager>(test::TempHome::path().string());
        manager->loadPresets();
        panels = std::make_unique<PresetPanels>(*manager);
    }
    void TearDown() override
    {
        // The panels refer to the manager, so they are destroyed before it, and the control
        // definitions go last.
        panels.reset();
        manager.reset();
        freeControlDefinitions();
    }

    PresetViewObject& panel(PresetKind kind) { return *panels->presetViewObjectForClass(kind); }
    // The keys of the twelve preset buttons in order, to compare with expectedKeys in one step.
    std::vector<std::string> buttonKeys(PresetKind kind)
    {
        std::vector<std::string> keys;
        for (unsigned i = 0; i < 12; ++i)
            keys.push_back(keyOf(panel(kind).presetButton(i)->controlMapHelper()));
        return keys;
    }
    // Numbers the keys from 1: "PresetB3" and "Transition" give "PresetB3Transition1" up to
    // "PresetB3Transition12".
    static std::vector<std::string> expectedKeys(const std::string& prefix, const std::string& word)
    {
        std::vector<std::string> keys;
        for (int i = 1; i <= 12; ++i)
            keys.push_back(prefix + word + std::to_string(i));
        return keys;
    }
    // Reads the kind's file afresh on each call. A file that cannot be opened gives an empty
    // string.
    std::string savedFile(PresetKind kind)
    {
        QFile file(QString::fromStdString(manager->pathForKind(kind)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    // A controller writes a control; then the application's poll runs: the manager, then the panels.
    void controllerWrites(ControlEnum number, double value)
    {
        // The control is written first, then the manager reads the table with the definitions
        // locked. The lock is released before the panels refresh, which show what the manager has
        // just taken over.
        test::writeControl(controls, number, value);
        controls.lockControlDefinitions();
        manager->updateControlDefinitions(lastSeen.data(), controls);
        controls.unlockControlDefinitions();
        panels->refresh(&controls);
    }

    std::unique_ptr<PresetManager> manager;
    std::unique_ptr<PresetPanels> panels;
    ControlManager controls;
    // Kept in the fixture so that successive polls in one test work on the same array; it starts
    // at zero for each control.
    std::array<double, kControlCount> lastSeen{};
};

TEST_F(PresetPanelsTest, EveryKindHasItsPanelWiredToItsControls)
{
    const struct {
        PresetKind kind;
        const char* word;
    } kinds[] = {
        {PresetKind::FX, "FX"}, {PresetKind::Transition, "Transition"}, {PresetKind::SampleBanks, "SampleBanks"}};
    for (const auto& each : kinds) {
        PresetViewObject& shown = panel(each.kind);
        // The lookup works both ways: from the kind to its panel and from the panel back to the
        // kind.
        EXPECT_EQ(panels->classForPresetViewObject(&shown), each.kind);
        EXPECT_EQ(shown.view()->size(), PresetViewObject::kViewSize);
        const std::string word = each.word;
        EXPECT_EQ(buttonKeys(each.kind), expectedKeys("Preset", word));
        EXPECT_EQ(keyOf(shown.presetList()->controlMapHelper()), "Preset" + word + "List");
        EXPECT_EQ(keyOf(shown.presetBankList()->controlMapHelper()), "Preset" + word + "BankList");
        EXPECT_EQ(keyOf(shown.presetBankDownButton()->controlMapHelper()), "Preset" + word + "BankDown");
        EXPECT_EQ(keyOf(shown.presetBankUpButton()->controlMapHelper()), "Preset" + word + "BankUp");
        EXPECT_EQ(keyOf(shown.presetSaveButton()->controlMapHelper()), "Preset" + word + "Save");
        EXPECT_EQ(keyOf(shown.presetResetButton()->controlMapHelper()), "Preset" + word + "Reset");
        EXPECT_EQ(keyOf(shown.presetIndividualBankMappings()->controlMapHelper()),
                  "Preset" + word + "IndividualBankMappings");
        // Titles count from 1 and indexes from 0, so index 11 is "12", and index 12 is past the
        // end and gives null.
        EXPECT_EQ(shown.presetButton(11)->title(), "12");
        EXPECT_EQ(shown.presetButton(12), nullptr);
        EXPECT_EQ(shown.presetBankList()->numBanks(), 6);
        // The list points at the manager's own bank, not a copy, so edits in the panel reach the
        // presets that are saved.
        EXPECT_EQ(shown.presetList()->presetBank(), manager->selectedBank(each.kind));
    }
    // A null view object belongs to no kind.
    EXPECT_FALSE(panels->classForPresetViewObject(nullptr));

    // Only the effect panel holds the target group, at its place in the view.
    RoundedButtonGroup* group = panels->fxPresetTarget();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->parentWidget(), panel(PresetKind::FX).view());
    EXPECT_EQ(group->geometry(), PresetViewObject::kTargetGroupFrame);
    EXPECT_EQ(group->numButtons(), 5u);
    EXPECT_EQ(group->buttonTitle(4), "Actv.");
    EXPECT_EQ(keyOf(group->controlMapHelper()), "PresetFXTarget");
    // Looks at the view's direct children, which is where the effect panel has its group.
    for (const QObject* child : panel(PresetKind::Transition).view()->children())
        EXPECT_EQ(dynamic_cast<const RoundedButtonGroup*>(child), nullptr);
}

TEST_F(PresetPanelsTest, BankSwitchingRebindsTheControlKeys)
{
    const PresetKind kind = PresetKind::Transition;
    PresetViewObject& shown = panel(kind);
    // A press on the third cell, index 2, which brings the number of banks to three: indexes 0, 1
    // and 2.
    test::pressAt(*shown.presetBankList(), shown.presetBankList()->rectForBank(2).center());
    EXPECT_EQ(manager->bankIndex(kind), 2u);
    EXPECT_EQ(manager->numBanks(kind), 3u) << "the banks up to the chosen one are made";
    EXPECT_EQ(shown.presetList()->presetBank(), manager->getBank(kind, 2));
    EXPECT_EQ(buttonKeys(kind), expectedKeys("Preset", "Transition")) << "relative: the bank on screen";

    // With individual mappings on, the keys name the bank they belong to. Index 2 becomes "B3",
    // placed after "Preset" for the buttons but at the end of the key for the list.
    test::clickWidget(*shown.presetIndividualBankMappings());
    EXPECT_TRUE(manager->individualBankMappings(kind));
    EXPECT_EQ(buttonKeys(kind), expectedKeys("PresetB3", "Transition"));
    EXPECT_EQ(keyOf(shown.presetList()->controlMapHelper()), "PresetTransitionListB3");
    // The click has already written the file; no separate save is needed.
    EXPECT_NE(savedFile(kind).find("individualtriggermappings=\"1\""), std::string::npos) << "the toggle persists";

    // Goes from index 2 to 3, and the keys follow to "B4" because individual mappings are still
    // on.
    test::clickWidget(*shown.presetBankUpButton());
    EXPECT_EQ(shown.presetBankList()->selectedBank(), 3);
    EXPECT_EQ(buttonKeys(kind), expectedKeys("PresetB4", "Transition"));
    // Three of the five clicks lead from bank 3 to bank 0; the other two change nothing.
    for (int i = 0; i < 5; ++i)
        test::clickWidget(*shown.presetBankDownButton());
    EXPECT_EQ(manager->bankIndex(kind), 0u) << "bank down stops at the first bank";
    // The first bank uses the keys without a bank part even while individual mappings are on.
    EXPECT_EQ(buttonKeys(kind), expectedKeys("Preset", "Transition"));
    EXPECT_EQ(keyOf(shown.presetList()->controlMapHelper()), "PresetTransitionList");

    // Turns individual mappings off and then leaves the first bank, so the plain keys checked next
    // come from the setting and not from being in bank 0.
    test::clickWidget(*shown.presetIndividualBankMappings());
    test::clickWidget(*shown.presetBankUpButton());
    EXPECT_EQ(buttonKeys(kind), expectedKeys("Preset", "Transition"));
}

TEST_F(PresetPanelsTest, PresetButtonsTriggerAndSaveAndResetActOnTheSelectedRow)
{
    const PresetKind kind = PresetKind::FX;
    PresetViewObject& shown = panel(kind);
    // A name of its own identifies this preset when it comes out of the queue.
    manager->preset(kind, 4)->setDisplayName("Fifth");
    test::clickWidget(*shown.presetButton(4));
    EXPECT_EQ(shown.presetList()->selectedPresetIndex(), 4u);
    // The queue is locked around the take. Taking moves the queued preset out, and the test owns
    // it from then on.
    manager->lockPresetQueue();
    std::unique_ptr<presets::Preset> queued = manager->takeDisplayThreadPreset();
    manager->unlockPresetQueue();
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->displayName(), "Fifth");
    EXPECT_NE(queued.get(), manager->preset(kind, 4)) << "a copy is queued, never the bank's preset";

    // Save fills the selected row's preset from the live state and writes the kind's file.
    std::vector<presets::Preset*> filled;
    // Stands in for the live state. Keeping the address of the preset it is given shows that the
    // bank's own preset is filled, in contrast to the copy that a trigger queues.
    manager->setFillFunction(kind, [&](presets::Preset& preset) {
        filled.push_back(&preset);
        preset.setDisplayName("Live Invert");
    });
    // The row under the centre depends on the list's height and theme, so it is read back from the
    // list instead of being assumed.
    test::pressAt(*shown.presetList(), shown.presetList()->rect().center());
    const unsigned row = shown.presetList()->selectedPresetIndex();
    test::clickWidget(*shown.presetSaveButton());
    // Exactly one fill for one click; the check also has to hold before the first entry is read.
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0], manager->preset(kind, row));
    EXPECT_NE(savedFile(kind).find("Live Invert"), std::string::npos);

    // Reset empties the same row and writes the file again, so the name saved a moment ago is gone
    // from it.
    test::clickWidget(*shown.presetResetButton());
    EXPECT_EQ(manager->preset(kind, row)->displayName(), "Empty");
    EXPECT_EQ(savedFile(kind).find("Live Invert"), std::string::npos);
}

TEST_F(PresetPanelsTest, RefreshShowsWhatControllersChanged)
{
    const PresetKind kind = PresetKind::Transition;
    PresetViewObject& shown = panel(kind);
    // The kind's controls are addressed as offsets from this one: 2 for the bank list and 11 for
    // the mappings toggle.
    const uint32_t base = PresetManager::baseControl(kind);

    // The twelve slots span 0 to 1 in eleven steps: 0.5 * 11 = 5.5, which is cut to 5.
    controllerWrites(PresetManager::basePresetListControl(kind), 0.5);  // slot 5 of the shown bank
    EXPECT_EQ(shown.presetList()->selectedPresetIndex(), 5u);

    // The same scale the bank strip writes: 5.99 * (4 / 5.99) gives 4, and the list then shows
    // that bank.
    controllerWrites(base + 2, 4 / 5.99);  // the bank list: bank 4
    EXPECT_EQ(shown.presetBankList()->selectedBank(), 4);
    EXPECT_EQ(shown.presetList()->presetBank(), manager->getBank(kind, 4));

    controllerWrites(base + 11, 1.0);  // the individual bank mappings toggle
    EXPECT_EQ(shown.presetIndividualBankMappings()->state(), 1);
    EXPECT_TRUE(manager->individualBankMappings(kind));
    // Bank index 4 is "B5". The refresh has rebound the buttons, although nothing in the panel was
    // clicked.
    EXPECT_EQ(buttonKeys(kind), expectedKeys("PresetB5", "Transition"));

    controllerWrites(PresetManager::kTargetControl, 0.8);  // "Safe"
    // Set on the manager directly, after the refresh inside controllerWrites, so the group needs
    // another refresh to show it.
    manager->setSecondaryTarget(1);
    panels->refresh(&controls);
    // The group shows both targets at once: the primary at index 3 from the control, the secondary
    // at index 1 from the manager.
    EXPECT_EQ(panels->fxPresetTarget()->primarySelection(), 3u);
    EXPECT_EQ(panels->fxPresetTarget()->secondarySelection(), 1u);

    // A click on the group hands the target to the manager, which the frame reads.
    RoundedButtonGroup& group = *panels->fxPresetTarget();
    // The opposite direction: the button at index 2 is pressed, and the manager holds target 2
    // without a poll in between.
    test::pressAt(group, group.buttonRect(2).center());
    EXPECT_EQ(manager->presetFXTarget(), 2u);
}

}  // namespace
}  // namespace prasket
