// The preset block of the control table: which bank and slot each trigger, list and bank control
// addresses, what the panel actions do, and which queue a triggered copy goes to.
#include <gtest/gtest.h>

#include "control/ControlManager.h"
#include "presets/PresetManager.h"
#include "support/TempHome.h"

namespace prasket::presets {
namespace {

class PresetControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createControlDefinitions();
        // Every preset of bank b, slot s is named "b.s" so a queued copy tells where it came from.
        for (unsigned bank = 0; bank < PresetManager::kMaxBanks; ++bank)
            for (unsigned slot = 0; slot < 12; ++slot)
                for (PresetKind kind : {PresetKind::FX, PresetKind::SampleBanks})
                    manager.preset(kind, slot, bank)->setDisplayName(std::to_string(bank) + "." + std::to_string(slot));
    }
    void TearDown() override { freeControlDefinitions(); }

    void press(ControlEnum number, double value = 1.0, bool poll = true)
    {
        controls.lockControlDefinitions();
        ControlDefinition* definition = controls.controlDefinition(number);
        setControlDefinitionValue(definition, value);
        touchControlDefinition(definition);
        if (poll) manager.updateControlDefinitions(lastSeen.data(), controls);
        controls.unlockControlDefinitions();
    }

    void poll()
    {
        controls.lockControlDefinitions();
        manager.updateControlDefinitions(lastSeen.data(), controls);
        controls.unlockControlDefinitions();
    }

    // Names of the queued copies, oldest first, emptying the queue.
    std::vector<std::string> drained(bool mainThread = false)
    {
        std::vector<std::string> names;
        manager.lockPresetQueue();
        while (auto preset = mainThread ? manager.takeMainThreadPreset() : manager.takeDisplayThreadPreset())
            names.push_back(preset->displayName());
        manager.unlockPresetQueue();
        return names;
    }

    static uint32_t trigger(unsigned bankOffset, unsigned slot, PresetKind kind = PresetKind::FX)
    {
        const uint32_t first = PresetManager::baseTriggerControl(kind);
        return bankOffset == 0 ? first + slot : first + 12 + 12 * (bankOffset - 1) + slot;
    }

    PresetManager manager{test::TempHome::path().string()};
    ControlManager controls;
    std::array<double, 1378> lastSeen{};
};

TEST_F(PresetControlsTest, TriggersAddressBanksRelativeOrAbsolute)
{
    EXPECT_EQ(PresetManager::baseTriggerControl(PresetKind::SampleBanks), 933u);
    EXPECT_EQ(PresetManager::basePresetListControl(PresetKind::Transition), 252u);

    manager.selectBank(PresetKind::FX, 4);
    press(trigger(2, 4));  // "PresetB3FX5": (2 + 4) mod 6
    EXPECT_EQ(drained(), std::vector<std::string>{"0.4"});

    manager.selectBank(PresetKind::FX, 0);
    manager.setIndividualBankMappings(PresetKind::FX, true);
    press(trigger(3, 0));  // "PresetB4FX1", absolute
    EXPECT_EQ(drained(), std::vector<std::string>{"3.0"});
    EXPECT_EQ(manager.selectedRow(PresetKind::FX), std::nullopt) << "controller triggers leave the list alone";
}

TEST_F(PresetControlsTest, ListControlValuesPickSlots)
{
    const uint32_t list = PresetManager::basePresetListControl(PresetKind::FX);
    for (const auto& [value, slot] : {std::pair{0.5, 5u}, {0.999, 10u}, {1.0, 11u}, {0.0, 0u}, {1.0 / 12, 0u}}) {
        press(list, value);
        EXPECT_EQ(drained(), std::vector<std::string>{"0." + std::to_string(slot)}) << value;
        EXPECT_EQ(manager.selectedRow(PresetKind::FX), slot);
    }
    // A list control of another bank does not move the shown list's selection.
    press(list + 1, 0.0);
    EXPECT_EQ(drained(), std::vector<std::string>{"1.0"});
    EXPECT_EQ(manager.selectedRow(PresetKind::FX), 0u);
    // The first poll made the list controls stepped in twelfths, wrapping.
    controls.lockControlDefinitions();
    EXPECT_EQ(controls.controlDefinition(list)->_steps, 12u);
    EXPECT_TRUE(controls.controlDefinition(list)->_loopSteps);
    controls.unlockControlDefinitions();
}

TEST_F(PresetControlsTest, BankControlsAndOnePollOrder)
{
    const uint32_t base = PresetManager::baseControl(PresetKind::FX);
    press(base + 2, 4.0 / 6.0);  // bank list, fifth step: bank 3
    EXPECT_EQ(manager.bankIndex(PresetKind::FX), 3u);

    // Bank up and a trigger in the same poll: the trigger uses the bank shown before.
    press(base + 1, 1.0, false);
    press(trigger(0, 7), 1.0, false);
    poll();
    EXPECT_EQ(drained(), std::vector<std::string>{"3.7"});
    EXPECT_EQ(manager.bankIndex(PresetKind::FX), 4u);

    // A signal pressed twice between polls fires once; an untouched control never fires again.
    press(trigger(0, 1), 1.0, false);
    press(trigger(0, 1), 1.0, false);
    poll();
    poll();
    EXPECT_EQ(drained().size(), 1u);

    manager.selectBank(PresetKind::FX, 5);
    press(base + 1);  // up from the last bank, down from the first: no change
    EXPECT_EQ(manager.bankIndex(PresetKind::FX), 5u);
    manager.selectBank(PresetKind::FX, 0);
    press(base);
    EXPECT_EQ(manager.bankIndex(PresetKind::FX), 0u);
}

TEST_F(PresetControlsTest, SaveAndResetControlsActOnTheSelectedRow)
{
    const uint32_t base = PresetManager::baseControl(PresetKind::FX);
    int fills = 0;
    manager.setFillFunction(PresetKind::FX, [&](Preset& preset) {
        ++fills;
        preset.setDisplayName("Filled");
    });
    press(base + 10);  // nothing selected: nothing filled, nothing written
    EXPECT_EQ(fills, 0);
    EXPECT_FALSE(std::filesystem::exists(manager.pathForKind(PresetKind::FX)));

    manager.onButton(PresetKind::FX, 6);
    EXPECT_EQ(drained(), std::vector<std::string>{"0.6"});
    press(base + 10);
    EXPECT_EQ(manager.preset(PresetKind::FX, 6)->displayName(), "Filled");
    EXPECT_TRUE(std::filesystem::exists(manager.pathForKind(PresetKind::FX)));
    press(base + 9);
    EXPECT_EQ(manager.preset(PresetKind::FX, 6)->displayName(), "Empty");
}

TEST_F(PresetControlsTest, MainThreadKindsGoToTheirOwnQueue)
{
    press(trigger(0, 2, PresetKind::SampleBanks));
    press(trigger(0, 3));
    EXPECT_EQ(drained(false), std::vector<std::string>{"0.3"});
    EXPECT_EQ(drained(true), std::vector<std::string>{"0.2"});
    // The overlay kinds are applied by the frame.
    manager.preset(PresetKind::TextOverlay, 0, 0)->setDisplayName("Title");
    press(trigger(0, 0, PresetKind::TextOverlay));
    EXPECT_EQ(drained(), std::vector<std::string>{"Title"});
}

// Buttons and trigger controls announce their copy before queueing it (an image, composition or
// camera preset loads its source then); a list control, which passes through slots as it turns,
// only queues.
TEST_F(PresetControlsTest, ButtonsAndTriggersAnnounceTheirCopyListControlsDoNot)
{
    std::vector<std::string> announced;
    manager.setTriggerFunction([&](const Preset& copy) { announced.push_back(copy.displayName()); });
    manager.onButton(PresetKind::FX, 1);
    press(trigger(1, 2));
    press(PresetManager::basePresetListControl(PresetKind::FX), 0.5);
    EXPECT_EQ(announced, (std::vector<std::string>{"0.1", "1.2"}));
    EXPECT_EQ(drained(), (std::vector<std::string>{"0.1", "1.2", "0.5"}));
}

}  // namespace
}  // namespace prasket::presets
