// The effect slot: per-effect settings restored on every switch, the seven controls of the
// control table, deck variants of the control sources, the knob of a position source, mapping
// edits, per-media settings files at their hashed path, and the panel's follow-up with its
// notifications (through a panel that records what it is told).
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "EffectsTestSupport.h"
#include "control/ControlDefinition.h"
#include "effects/FXManager.h"

namespace prasket::test {
namespace {

// A panel with the pop-ups' items, selections, knob values and graph handles it was given.
class RecordingPanel : public FXPanel {
public:
    std::vector<uint32_t> popUpTags(PopUp popUp) const override { return items.at(popUp); }
    uint32_t popUpSelectedTag(PopUp popUp) const override { return selected.count(popUp) ? selected.at(popUp) : 0; }
    void popUpSelectTag(PopUp popUp, uint32_t tag) override { selected[popUp] = tag; }
    std::string popUpSelectedTitle(PopUp popUp) const override
    {
        return "title" + std::to_string(int(popUp)) + ":" + std::to_string(popUpSelectedTag(popUp));
    }
    void setPopUpEnabled(PopUp, bool) override {}
    double knobValue(Knob knob) const override { return knobs.count(knob) ? knobs.at(knob) : 0.0; }
    void setKnobValue(Knob knob, double value) override { knobs[knob] = value; }
    bool knobEnabled(Knob knob) const override { return !disabled.count(knob); }
    void setKnobEnabled(Knob knob, bool enabled) override
    {
        if (enabled)
            disabled.erase(knob);
        else
            disabled.insert(knob);
    }
    void setKnobHidden(Knob knob, bool hidden) override { hiddenKnobs[knob] = hidden; }
    void setKnobDefault(Knob knob, double value) override { defaults[knob] = value; }
    void setKnobSecondDefault(Knob, double) override {}
    FXGraphHandles mappingGraph(unsigned index) const override { return graphs[index]; }
    void setMappingGraph(unsigned index, const FXGraphHandles& handles) override { graphs[index] = handles; }
    void setMappingGraphHidden(unsigned index, bool hidden) override { hiddenGraphs[index] = hidden; }
    void setReporterTitle(Knob knob, const std::string& title) override { titles[knob] = title; }
    void syncPopUpControl(PopUp popUp, double portion) override { syncedPopUps[popUp] = portion; }
    void syncKnobControl(Knob knob, double value) override { syncedKnobs[knob] = value; }

    std::map<PopUp, std::vector<uint32_t>> items;
    std::map<PopUp, uint32_t> selected;
    std::map<Knob, double> knobs, defaults, syncedKnobs;
    std::map<PopUp, double> syncedPopUps;
    std::map<Knob, bool> hiddenKnobs;
    std::map<Knob, std::string> titles;
    std::set<Knob> disabled;
    FXGraphHandles graphs[2];
    bool hiddenGraphs[2] = {false, false};
};

class EffectSlotTest : public EffectsFixture {
protected:
    std::unique_ptr<FXManager> makeSlot(unsigned deck)
    {
        auto slot = std::make_unique<FXManager>(30);
        slot->setDeckIndex(deck);
        slot->setEffectTags(EffectUtils::sharedEffectUtils().allTags());
        slot->setEffectSettingPath((TempHome::path() / "MediaOptions").string());
        slot->loadVariablesFromVariableManager();
        return slot;
    }

    // Applies one control of the slot as the frame loop does, stamped `time`.
    static void control(FXManager& slot, unsigned kind, double value, double time, double& lastUpdate)
    {
        ControlDefinition definition{};
        definition._doubleValue = value;
        definition._updateFlag = time;
        slot.SAFEUpdateControl(kind, &definition, &lastUpdate);
    }
};

TEST_F(EffectSlotTest, SwitchingEffectsRestoresEachEffectsOwnSettings)
{
    auto slot = makeSlot(0);
    slot->SAFEUpdateSelect(2);  // Hue
    slot->SAFEUpdateBlendMode(6);
    slot->SAFEUpdateValue(0, 0.8);
    slot->SAFEUpdateControlSource(1, 9);  // value 2 follows deck A's bass
    slot->SAFEUpdateMapping(1, {10, 20, 30, 40});

    slot->SAFEUpdateSelect(3);  // Kaleidoscope: its factory settings
    EXPECT_EQ(slot->SAFEBlendMode(), 0u);
    EXPECT_DOUBLE_EQ(slot->SAFEValue(0), 127.0 / 255.0);
    EXPECT_DOUBLE_EQ(slot->SAFEValue(1), 119.0 / 255.0);
    EXPECT_EQ(slot->SAFEControl(1), 0u);

    slot->SAFEUpdateSelect(2);
    EXPECT_EQ(slot->SAFEBlendMode(), 6u);
    EXPECT_DOUBLE_EQ(slot->SAFEValue(0), 204.0 / 255.0);
    EXPECT_EQ(slot->SAFEControl(1), 9u);
    EXPECT_EQ(slot->SAFEMapping(1), (std::array<uint32_t, 4>{10, 20, 30, 40}));
    EXPECT_EQ(slot->variableManager().getGlobal(129), 2);
}

TEST_F(EffectSlotTest, SevenControlsOfTheTableEachAppliedOncePerChange)
{
    auto slot = makeSlot(0);
    std::array<double, 8> last{};
    const double effectPortion = 19.0 / 29.0;  // RGB Offset among tags 0..29
    control(*slot, 0, effectPortion, 1.0, last[0]);
    EXPECT_EQ(slot->SAFESelectTag(), 19u);
    EXPECT_DOUBLE_EQ(slot->SAFEValue(0), 129.0 / 256.0);  // a value with a centre reads byte / 256
    control(*slot, 1, 16.0 / 21.0, 1.0, last[1]);
    EXPECT_EQ(slot->SAFEBlendMode(), 16u);
    control(*slot, 2, 1.0, 1.0, last[2]);
    EXPECT_DOUBLE_EQ(slot->SAFEMix(), 1.0);
    control(*slot, 3, 0.5, 1.0, last[3]);
    EXPECT_DOUBLE_EQ(slot->SAFEValue(0), 0.5);  // 128 / 256: exactly the centre
    control(*slot, 4, 0.5, 1.0, last[4]);       // Manual, Position, Velocity, Bass, Grid
    EXPECT_EQ(slot->SAFEControl(0), 2u);
    control(*slot, 5, 0.25, 1.0, last[5]);
    EXPECT_DOUBLE_EQ(slot->SAFEValue(1), 64.0 / 256.0);
    control(*slot, 6, 1.0, 1.0, last[6]);
    EXPECT_EQ(slot->SAFEControl(1), 13u);
    for (unsigned kind = 0; kind < 7; ++kind)
        EXPECT_EQ(last[kind], 1.0) << kind;

    control(*slot, 2, 0.0, 1.0, last[2]);  // the same stamp: not applied again
    EXPECT_DOUBLE_EQ(slot->SAFEMix(), 1.0);
    control(*slot, 7, 0.0, 2.0, last[7]);  // no such control
    EXPECT_EQ(last[7], 0.0);

    // The settings went to the store for the selected effect: they come back after a switch.
    slot->SAFEUpdateSelect(2);
    slot->SAFEUpdateSelect(19);
    EXPECT_EQ(slot->SAFEBlendMode(), 16u);
    EXPECT_EQ(slot->SAFEControl(0), 2u);
}

TEST_F(EffectSlotTest, StoredSourcesShowAsTheSlotsDeckVariant)
{
    for (const auto& [deck, shown] : {std::pair{0u, 2u}, std::pair{1u, 6u}, std::pair{2u, 33u}}) {
        auto slot = makeSlot(deck);
        slot->variableManager().SAFESetFX(kFXValueControl, 2, 0, 2);  // deck A's velocity
        slot->SAFEUpdateSelect(2);
        EXPECT_EQ(slot->SAFEControl(0), shown) << deck;
        // A source the pop-up does not list shows as none, never as the last effect's source.
        slot->variableManager().SAFESetFX(kFXValueControl, 3, 0, 3);
        slot->SAFEUpdateSelect(3);
        EXPECT_EQ(slot->SAFEControl(0), 0u) << deck;
    }
}

TEST_F(EffectSlotTest, KnobOfAPositionSourceSetsItsSpeed)
{
    auto slot = makeSlot(0);
    slot->SAFEUpdateSelect(2);
    slot->SAFEUpdateControlSource(0, 1);
    slot->SAFEUpdateValue(0, 0.75);
    EXPECT_EQ(slot->variableManager().getFX(kFXOutputScale, 2, 0), 191u);
    EXPECT_EQ(slot->variableManager().getFX(kFXValue, 2, 0), 127u);
    EXPECT_DOUBLE_EQ(slot->SAFEValue(0), 191.0 / 255.0);
    EXPECT_NEAR(slot->SAFEOutputScale(0), 191.0 / 255.0 * 2.0 - 1.0, 1e-12);

    // A frame of deck A moving by 0.25 s at that speed.
    slot->SAFESetControlVariables(0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    slot->SAFECalculateValue(0);
    slot->SAFESetControlVariables(0.25, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    const double scale = slot->SAFEOutputScale(0);
    EXPECT_NEAR(slot->SAFECalculateValue(0), 0.25 / ((1.05 - scale) * 20.0), 1e-9);
}

TEST_F(EffectSlotTest, MappingEditsGoToTheSourcesOwnRecordOnly)
{
    auto slot = makeSlot(0);
    slot->SAFEUpdateSelect(2);
    for (FXControlType source : {0u, 1u, 3u, 4u, 7u, 8u, 11u, 12u}) {
        slot->SAFEUpdateControlSource(0, source);
        slot->SAFEUpdateMapping(0, {1, 2, 3, 4});
    }
    for (FXVariableID id : {kFXOutputRangeTop, kFXBassORTop, kFXGridORTop, kFXInputRangeBottom})
        EXPECT_EQ(slot->variableManager().getFX(id, 2, 0), FXVariableManager::defaultManager()->getFX(id, 2, 0));

    const std::pair<FXControlType, FXVariableID> sources[] = {
        {2, kFXOutputRangeTop}, {9, kFXBassORTop}, {13, kFXGridORTop}};
    for (const auto& [source, firstField] : sources) {
        slot->SAFEUpdateControlSource(0, source);
        slot->SAFEUpdateMapping(0, {source, 2, 3, 4});
        EXPECT_EQ(slot->variableManager().getFX(firstField, 2, 0), source);
        EXPECT_EQ(slot->SAFEMapping(0)[0], source);
    }
    // The velocity input range reads -2..+2, the others 0..1.
    slot->SAFEUpdateControlSource(0, 2);
    slot->SAFEUpdateMapping(0, {255, 0, 255, 0});
    EXPECT_DOUBLE_EQ(slot->SAFEInputRangeTop(0), 2.0);
    EXPECT_DOUBLE_EQ(slot->SAFEInputRangeBottom(0), -2.0);
}

std::string hashedPath(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    char path[64];
    int used = std::snprintf(path, sizeof path, "%02d/%02d/", digest[0] / 16 + 1, digest[0] % 16 + 1);
    for (int i = 1; i < 16; ++i)
        used += std::snprintf(path + used, sizeof path - size_t(used), "%02X", digest[i]);
    return path;
}

TEST_F(EffectSlotTest, PerMediaSettingsAtTheHashedPathAndCopiesBetweenDecks)
{
    const std::string media = "/media/clips/dance.mov";
    auto deckA = makeSlot(0);
    deckA->SAFEUpdateSelect(14);  // Motion Blur
    deckA->SAFEUpdateMix(0.4);
    deckA->SAFEUpdateControlSource(1, 2);
    ASSERT_TRUE(deckA->writeEffectSettingFor(media));
    const auto expected = TempHome::path() / "MediaOptions" / hashedPath(media);
    EXPECT_TRUE(std::filesystem::exists(expected)) << expected;
    EXPECT_EQ(deckA->effectSettingPathFor(media), expected.string());

    auto other = makeSlot(0);
    other->readEffectSettingFor(media);
    EXPECT_EQ(other->SAFESelectTag(), 14u);
    EXPECT_DOUBLE_EQ(other->SAFEMix(), 102.0 / 255.0);
    EXPECT_EQ(other->SAFEControl(1), 2u);
    other->readEffectSettingFor("/media/never/seen.mov");  // no file: the slot keeps its settings
    EXPECT_EQ(other->SAFESelectTag(), 14u);

    // The same media loaded on deck B takes deck A's settings, with deck A's sources moved to B.
    auto deckB = makeSlot(1);
    deckB->copyFromFXManager(*deckA);
    EXPECT_EQ(deckB->SAFESelectTag(), 14u);
    EXPECT_DOUBLE_EQ(deckB->SAFEMix(), 102.0 / 255.0);
    EXPECT_EQ(deckB->SAFEControl(1), 6u);
    EXPECT_EQ(deckB->variableManager().getFX(kFXValueControl, 14, 1), 6u);
}

TEST_F(EffectSlotTest, PerMediaSelectionOfAPluginBeyondTheGlobalByte)
{
    for (uint32_t tag = 30; tag <= 260; ++tag)
        EffectUtils::sharedEffectUtils().addTitle("Plug-in " + std::to_string(tag), nullptr);
    FXManager writer(261), reader(261);
    for (FXManager* slot : {&writer, &reader}) {
        slot->setEffectTags(EffectUtils::sharedEffectUtils().allTags());
        slot->setEffectSettingPath((TempHome::path() / "MediaOptions").string());
    }
    writer.SAFEUpdateSelect(260);
    ASSERT_TRUE(writer.writeEffectSettingFor("clip.mov"));
    reader.readEffectSettingFor("clip.mov");
    EXPECT_EQ(reader.SAFESelectTag(), 260u);  // not 260 & 0xFF
    reader.SAFEUpdateMix(0.5);                // a later reload keeps the whole tag
    reader.loadVariablesFromVariableManager();
    EXPECT_EQ(reader.SAFESelectTag(), 260u);
}

TEST_F(EffectSlotTest, PanelFollowsTheSlotAndReportsOnlyMaskedChanges)
{
    RecordingPanel panel;
    panel.items[FXPanel::PopUp::Effect] = EffectUtils::sharedEffectUtils().allTags();
    panel.items[FXPanel::PopUp::BlendMode] = {0, 6, 16};
    panel.items[FXPanel::PopUp::Control1] = {0, 1, 2, 9, 13};
    panel.items[FXPanel::PopUp::Control2] = {0, 1, 2, 9, 13};
    FXManager slot(30);
    slot.setGUIControls(&panel);
    slot.loadVariablesFromVariableManager();
    slot.updateGUI(3);
    EXPECT_EQ(slot.updateGUI(3), std::nullopt);  // nothing changed

    slot.SAFEUpdateMix(1.0);
    EXPECT_EQ(slot.updateGUI(SlotNotification::kItemChanged), std::nullopt);  // outside the mask
    EXPECT_DOUBLE_EQ(panel.knobValue(FXPanel::Knob::Mix), 1.0);
    EXPECT_EQ(slot.mixReporterText(), "100%");

    slot.SAFEUpdateSelect(3);
    slot.SAFEUpdateControlSource(1, 9);
    const auto notification = slot.updateGUI(3);
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->flags, SlotNotification::kItemChanged | SlotNotification::kParameterChanged);
    EXPECT_EQ(panel.popUpSelectedTag(FXPanel::PopUp::Effect), 3u);
    EXPECT_TRUE(panel.hiddenGraphs[0]);
    EXPECT_FALSE(panel.hiddenGraphs[1]);  // the bass source shows its mapping graph
    ASSERT_EQ(notification->parameters.size(), 3u);
    EXPECT_EQ(notification->parameters[0].type, SlotNotificationParameter::kMix);
    EXPECT_EQ(notification->parameters[1].type, SlotNotificationParameter::kValue);
    EXPECT_EQ(notification->parameters[2].type, SlotNotificationParameter::kMappingRange);
    EXPECT_EQ(notification->parameters[2].mapping, (std::array<uint32_t, 4>{0, 255, 255, 0}));
    EXPECT_EQ(panel.titles[FXPanel::Knob::Value1], "P 1");

    // Moving the graph of a bass source edits the bass record: right Y is the output top.
    panel.graphs[1] = {0.0, 1.0, 1.0, 0.2};
    slot.onGUIControl(FXManager::Sender::MappingGraph2);
    EXPECT_EQ(slot.SAFEMapping(1), (std::array<uint32_t, 4>{51, 255, 255, 0}));
    // A knob move goes to the store and the control table follows the next load.
    panel.knobs[FXPanel::Knob::Value1] = 0.0;
    slot.onGUIControl(FXManager::Sender::Value1);
    EXPECT_EQ(slot.variableManager().getFX(kFXValue, 3, 0), 0u);
    slot.loadVariablesFromVariableManager();
    EXPECT_EQ(panel.syncedKnobs[FXPanel::Knob::Value1], 0.0);
    EXPECT_EQ(slot.valueReporterText(0, 0.5), "50%");
    slot.SAFEUpdateMix(0.0);
    EXPECT_EQ(slot.mixReporterText(), "0%");
}

}  // namespace
}  // namespace prasket::test
