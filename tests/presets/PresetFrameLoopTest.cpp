// Presets triggered through the control table reach whole frames, headless: two generated clips
// (red-tinted on deck A, blue-tinted on deck B), a real renderer on an EGL context, the display
// link stepped by hand, and the effects and presets plugged in as the application plugs them in.
#include <gtest/gtest.h>

#include "app/EffectsServices.h"
#include "app/PresetServices.h"
#include "control/ControlManager.h"
#include "effects/EffectUtils.h"
#include "effects/FXValueController.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

using presets::PresetKind;
using test::RGBA;

constexpr uint32_t kInvert = 1;

class PresetFrameLoopTest : public test::FrameLoopFixture {
protected:
    void SetUp() override
    {
        FrameLoopFixture::SetUp();
        createControlDefinitions();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        defaults->registerDefaults({{"useSmoothing", std::string("NO")}});
        effects = std::make_unique<EffectsServices>(test::TempHome::path().string(), *defaults);
        PresetSources sources;
        sources.effects = effects.get();
        sources.resolvedFXTarget = [this] { return loop.mixer().presetTarget(); };
        presets = std::make_unique<PresetServices>(test::TempHome::path().string(),
                                                   std::string(PRASKET_SOURCE_DIR) + "/resources", sources);
        parts.mixer.controlManager = &controls;
        effects->plugInto(parts.mixer.services);
        presets->plugInto(parts.mixer.services);
        loop.setParts(parts);

        useInvertAsEffect(kInvert);
    }

    void TearDown() override
    {
        FrameLoopFixture::TearDown();
        presets.reset();
        effects.reset();
        freeControlDefinitions();
    }

    presets::PresetFX& fxPreset(unsigned slot, unsigned bank = 0)
    {
        return static_cast<presets::PresetFX&>(*presets->manager().preset(PresetKind::FX, slot, bank));
    }

    presets::PresetFX& invertPreset(unsigned slot, uint32_t target, double mix)
    {
        presets::PresetFX& preset = fxPreset(slot);
        preset.setFXID(*EffectUtils::sharedEffectUtils().getTitleForTag(kInvert));
        preset.setFXMix(mix);
        preset.setFXTarget(target);
        return preset;
    }

    // Presses a control as MIDI does, then runs one poll of the main thread.
    void press(ControlEnum number, double value = 1.0)
    {
        controls.lockControlDefinitions();
        ControlDefinition* definition = controls.controlDefinition(number);
        setControlDefinitionValue(definition, value);
        touchControlDefinition(definition);
        controls.unlockControlDefinitions();
        presets->pollTick(&controls);
    }

    const EffectSlotValues& slotAfterFrame(unsigned slot)
    {
        step();
        return loop.lastMixerFrame().effectSlots[slot];
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    std::unique_ptr<PresetServices> presets;
    ControlManager controls;
};

TEST_F(PresetFrameLoopTest, TriggeredEffectPresetChangesThePicture)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);  // deck A on air
    ASSERT_TRUE(stepUntilBothPrepared());
    step();
    const RGBA plain = centre();
    EXPECT_NEAR(plain[0], 220, 12);

    invertPreset(0, 0, 1.0);
    const uint32_t first = presets::PresetManager::baseTriggerControl(PresetKind::FX);
    EXPECT_EQ(first, 177u);
    press(first);  // "PresetFX1"
    step();
    const RGBA inverted = centre();
    EXPECT_EQ(loop.lastMixerFrame().effectSlots[0].effectTag, kInvert);
    EXPECT_NEAR(inverted[0], 255 - 220, 12);
    EXPECT_NEAR(inverted[2], 255 - 20, 12);

    // Editing the bank after the trigger leaves the applied preset alone; a new trigger of an
    // "Empty" preset turns the effect off.
    fxPreset(0).setFXMix(0.0);
    step();
    EXPECT_NEAR(centre()[0], 255 - 220, 12);
    fxPreset(1).setFXTarget(0);
    press(first + 1);
    step();
    EXPECT_NEAR(centre()[0], 220, 12);
}

TEST_F(PresetFrameLoopTest, QueueOrderAndTargetsWithinOneFrame)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const uint32_t first = presets::PresetManager::baseTriggerControl(PresetKind::FX);

    // Two presses for deck A between frames: only the second counts. One for B in the same frame
    // is applied too.
    invertPreset(0, 0, 0.25);
    invertPreset(1, 0, 0.5);
    invertPreset(2, 1, 0.75);
    press(first);
    press(first + 1);
    press(first + 2);
    EXPECT_NEAR(slotAfterFrame(0).mix, 0.5f, 0.01f);
    EXPECT_NEAR(loop.lastMixerFrame().effectSlots[1].mix, 0.75f, 0.01f);

    // Untargeted with the panel on "A", and a targeted one for A: the targeted one wins.
    presets->manager().setPresetFXTarget(0);
    invertPreset(3, presets::PresetFX::kPanelTarget, 0.2);
    invertPreset(4, 0, 0.9);
    press(first + 4);
    press(first + 3);
    EXPECT_NEAR(slotAfterFrame(0).mix, 0.9f, 0.01f);

    // "Safe" (control 164 at its fifth step of 0, 1/5 .. 5/5, which select 0, 0, 1, 2, 3, 4) with the crossfader at A
    // goes to deck B: the picture stays plain, and the poll shows where it went.
    press(presets::PresetManager::kTargetControl, 4.0 / 5.0);
    EXPECT_EQ(presets->manager().presetFXTarget(), 3u);
    invertPreset(5, presets::PresetFX::kPanelTarget, 1.0);
    press(first + 5);
    EXPECT_NEAR(slotAfterFrame(1).mix, 1.0f, 0.01f);
    presets->pollTick(&controls);
    EXPECT_EQ(presets->manager().secondaryTarget(), 1u);
}

TEST_F(PresetFrameLoopTest, TransitionPresetFromTheListControl)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.5f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const std::vector<uint32_t> tags = TransitionUtils::sharedTransitionUtils().allTags();
    ASSERT_GT(tags.size(), 2u);
    const std::string title = *TransitionUtils::sharedTransitionUtils().getTitleForTag(tags[2]);
    auto& preset = static_cast<presets::PresetTransition&>(*presets->manager().preset(PresetKind::Transition, 5));
    preset.setTransitionID(title);
    preset.setTransitionParameter(0.5f);
    press(presets::PresetManager::basePresetListControl(PresetKind::Transition), 0.5);  // slot 5
    step();
    EXPECT_EQ(loop.lastMixerFrame().transitionTag, tags[2]);
    EXPECT_EQ(presets->manager().selectedRow(PresetKind::Transition), 5u);
}

TEST_F(PresetFrameLoopTest, SavingAnEffectPresetReadsTheSlotTheTargetResolvesTo)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(1.0f);  // deck B on air
    ASSERT_TRUE(stepUntilBothPrepared());
    FXManager& deckB = effects->fxManager(1);
    const FXControlType velocityB = fxControlTypeForDeck(2, 1);
    deckB.SAFEUpdateSelect(kInvert);
    deckB.SAFEUpdateMix(0.6);
    deckB.SAFEUpdateControlSource(0, velocityB);
    deckB.SAFEUpdateMapping(0, {200, 10, 150, 20});
    deckB.SAFEUpdateValue(1, 0.4);
    presets->manager().setPresetFXTarget(4);  // "Actv.": the deck on air
    step();

    presets->manager().setSelectedRow(PresetKind::FX, 0);
    presets->manager().saveSelected(PresetKind::FX);
    const presets::PresetFX& saved = fxPreset(0);
    const std::string invert = *EffectUtils::sharedEffectUtils().getTitleForTag(kInvert);
    EXPECT_EQ(saved.displayName(), invert);
    EXPECT_EQ(saved.fxID(), invert);
    EXPECT_NEAR(saved.fxMix(), 0.6, 0.01);
    EXPECT_EQ(saved.fxControl(0), 2u) << "deck B's velocity is kept as deck A's";
    EXPECT_EQ(saved.fxMapping(0), (presets::PresetFX::Mapping{200, 10, 150, 20}));
    EXPECT_EQ(saved.fxValue(0), 0.0) << "a mapped source stores no knob value";
    EXPECT_NEAR(saved.fxValue(1), 0.4, 0.01);
    EXPECT_EQ(saved.fxTarget(), presets::PresetFX::kPanelTarget);
}

}  // namespace
}  // namespace prasket
