// The presets the main-thread poll applies (sample banks, media bank): filled from the live
// objects, triggered through the control table, and loaded into the sampler and the media bank.
#include <gtest/gtest.h>

#include "app/FrameLoop.h"
#include "app/PresetServices.h"
#include "app/SamplerServices.h"
#include "control/ControlManager.h"
#include "media/MediaBank.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using presets::PresetKind;
using presets::PresetManager;

class MainThreadPresetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        createControlDefinitions();
        sampler = std::make_unique<SamplerServices>(loop, nullptr, test::TempHome::path().string());
        PresetSources sources;
        sources.sampler = sampler.get();
        sources.mediaBank = &mediaBank;
        presets = std::make_unique<PresetServices>(test::TempHome::path().string(), "", sources);
    }
    void TearDown() override
    {
        presets.reset();
        sampler.reset();
        freeControlDefinitions();
    }

    void press(ControlEnum number)
    {
        controls.lockControlDefinitions();
        touchControlDefinition(controls.controlDefinition(number));
        controls.unlockControlDefinitions();
        presets->pollTick(&controls);
    }

    // Saves the live state into slot `slot` of the kind's shown bank, as the panel's Save does.
    presets::Preset& saveInto(PresetKind kind, unsigned slot)
    {
        presets->manager().setSelectedRow(kind, slot);
        presets->manager().saveSelected(kind);
        return *presets->manager().preset(kind, slot);
    }

    FrameLoop loop;
    std::unique_ptr<SamplerServices> sampler;
    MediaBank mediaBank;
    std::unique_ptr<PresetServices> presets;
    ControlManager controls;
};

TEST_F(MainThreadPresetTest, SampleBanksPresetSavedAndRecalled)
{
    SamplerManager& manager = sampler->manager();
    PresetSampleBanks live;
    live.samplerBank(1)->setMediaPath("/clips/first.mov", 3);
    manager.loadPreset(live);
    presets::Preset& unnamed = saveInto(PresetKind::SampleBanks, 0);
    EXPECT_EQ(unnamed.displayName(), "New Sample Player Set");
    presets::Preset& named = *presets->manager().preset(PresetKind::SampleBanks, 1);
    named.setDisplayName("Mine");
    saveInto(PresetKind::SampleBanks, 1);
    EXPECT_EQ(named.displayName(), "Mine") << "a name the user gave is kept";

    // The sampler moves on; triggering the preset brings the saved banks back.
    manager.loadPreset(PresetSampleBanks());
    ASSERT_EQ(manager.samplerBankAtIndex(1)->mediaPath(3), std::nullopt);
    press(PresetManager::baseTriggerControl(PresetKind::SampleBanks));
    EXPECT_EQ(manager.samplerBankAtIndex(1)->mediaPath(3), "/clips/first.mov");
}

TEST_F(MainThreadPresetTest, MediaBankPresetSavedAndRecalled)
{
    mediaBank.addMediaPath("/clips/a.mov");
    mediaBank.addMediaPath("/clips/b.mov");
    EXPECT_EQ(saveInto(PresetKind::MediaBank, 2).displayName(), "New Bank");
    mediaBank.empty();
    press(PresetManager::baseTriggerControl(PresetKind::MediaBank) + 2);
    ASSERT_TRUE(mediaBank.itemAtIndex(1));
    EXPECT_EQ(mediaBank.itemAtIndex(1)->path(), "/clips/b.mov");

    // Only the newest preset of a kind counts within one poll.
    presets->manager().preset(PresetKind::MediaBank, 3)->setDisplayName("Empty bank");
    presets->manager().triggerPresetOffset(PresetKind::MediaBank, 2, 0);
    presets->manager().triggerPresetOffset(PresetKind::MediaBank, 3, 0);
    presets->pollTick(nullptr);
    EXPECT_FALSE(mediaBank.itemAtIndex(0));
}

}  // namespace
}  // namespace prasket
