// The FX automation's panels in the assembled program's frame loop, headless: two generated
// clips (red-tinted on deck A, blue-tinted on deck B) on real decks, a real renderer with Invert
// as a real effect unit, the effects and the FX automation plugged in as the application plugs
// them in, and the panels made and polled as the application makes and polls them. The deck
// beat is scripted through the DJ-link seam; the DJ software's EQs come from the simulator.
#include <gtest/gtest.h>

#include "FXAutomationFrameFixture.h"
#include "app/DJLinkController.h"
#include "app/FXAutomationPanels.h"
#include "app/FrameMixer.h"
#include "control/ControlManager.h"
#include "djlink/PlatraExternalControl.h"
#include "effects/EffectUtils.h"
#include "panels/fxauto/SequencerRowEditor.h"
#include "support/ControlWriting.h"
#include "support/PlatraSimulator.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "ui/ControlNotificationController.h"

namespace prasket {
namespace {

using test::RGBA;

class FXAutomationPanelsTest : public test::FXAutomationFrameFixture {
protected:
    // Without a display nothing is set up: the panels need widgets.
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        FXAutomationFrameFixture::SetUp();
        createControlDefinitions();
        controls = std::make_unique<ControlManager>();
        panels = std::make_unique<FXAutomationPanels>(*automation, nullptr);

        ASSERT_TRUE(loadBothDecks());
        deckManager.setSmoothedMix(0.0f);  // the output shows deck A
        ASSERT_TRUE(stepUntilBothPrepared());
    }

    void TearDown() override
    {
        if (IsSkipped()) return;
        panels.reset();  // detaches from the models first
        FXAutomationFrameFixture::TearDown();
        controls.reset();
        freeControlDefinitions();
    }

    bool invertedAtBeat(float beat)
    {
        const RGBA colour = centreAtBeat(beat);
        const bool inverted = std::abs(colour[0] - (255 - 220)) < 16;
        EXPECT_TRUE(inverted || std::abs(colour[0] - 220) < 16) << "neither picture at beat " << beat;
        return inverted;
    }
    void poll(DJLinkController* link = nullptr) { panels->pollTick(controls.get(), link, *defaults); }

    // The effect of mixer FX binding hi, clockwise, A chosen in its editor.
    void chooseEffectForHiCW(const char* title)
    {
        MixerFXMappingEditor& editor = *panels->mixerFXView()->bindingButton(2);
        editor.clickAt(1);
        editor.fxSelect()->selectItemWithTag(int32_t(EffectUtils::sharedEffectUtils().getTagForTitle(title)));
        editor.fxSelect()->sendAction();
        editor.clickAt(2);
    }

    std::unique_ptr<ControlManager> controls;
    std::unique_ptr<FXAutomationPanels> panels;
};

TEST_F(FXAutomationPanelsTest, ARowEditedInThePanelPlaysAtItsBeats)
{
    FXSequencerView& view = *panels->fxSequencerView();
    SequencerRowEditor& row = *view.rowEditor(0);
    row.clickAt(1);
    row.fxSelect()->selectItemWithTag(int32_t(EffectUtils::sharedEffectUtils().getTagForTitle("Invert")));
    row.fxSelect()->sendAction();
    row.beatButtonGroup()->setPrimarySelection(1);  // groups of two steps
    row.beatButtonGroup()->sendAction();
    row.clickAt(2);
    test::clickWidget(*view.grid()->button(0, 0));  // steps 0 and 1

    // Four steps at one step per beat, looping.
    for (const auto& [beat, inverted] :
         {std::pair{0.5f, true}, {1.5f, true}, {2.5f, false}, {3.5f, false}, {4.5f, true}}) {
        EXPECT_EQ(invertedAtBeat(beat), inverted) << beat;
        const RenderEffectAttributes& record = loop.lastRenderAttributes()->transitionAttributes()->sequencerEffects[0];
        EXPECT_EQ(record.effectTag, inverted ? 1 : 0) << beat;
        EXPECT_FLOAT_EQ(record.mix, inverted ? 1.0f : 0.0f) << beat;
    }
    // The poll shows the step being played.
    poll();
    EXPECT_EQ(view.beatIndicator()->beat(), 0);

    // A controller switches the row off.
    test::writeControl(*controls, 1012, 0.0);
    poll();
    EXPECT_EQ(view.rowSwitch(0)->state(), 0);
    EXPECT_FALSE(invertedAtBeat(0.5f));
}

TEST_F(FXAutomationPanelsTest, TheMixerFXKnobControlInvertsItsDeck)
{
    chooseEffectForHiCW("Invert");
    EXPECT_FALSE(invertedAtBeat(0.0f));
    test::writeControl(*controls, 1148, 1.0);  // deck A High, full clockwise
    poll();
    EXPECT_DOUBLE_EQ(panels->mixerFXView()->channelView(0).knob(0)->doubleValue(), 1.0);
    EXPECT_TRUE(invertedAtBeat(0.0f));
    EXPECT_EQ(loop.lastRenderAttributes()->channelAttributes(0)->mixerFXEffects[0].effectTag, 1);
    EXPECT_EQ(loop.lastRenderAttributes()->channelAttributes(1)->mixerFXEffects[0].effectTag, 0);
    test::writeControl(*controls, 1148, 0.5);  // back to the rest zone
    poll();
    EXPECT_FALSE(invertedAtBeat(0.0f));
}

TEST_F(FXAutomationPanelsTest, TheDJSoftwaresEQMovesTheMixerFX)
{
    djlink::PlatraLinkSettings settings = test::PlatraSimulator::linkSettings();
    test::PlatraSimulator peer(false, settings.platraDJIdentifier, "1.0",
                               test::PlatraSimulator::keyFolder() / "pllv_shar1");
    peer.start();
    ASSERT_EQ(peer.send("eq 0 0.5 0.5 0.5"), "ok");
    platform::UserDefaults::standardUserDefaults().setInteger(1, "externalControllerSelect");
    platform::DisplayLock displayLock;
    FrameSettings frameSettings;
    DJLinkController link(
        &displayLock, frameSettings, {},
        std::make_unique<djlink::ExternalControl>(std::make_unique<djlink::PlatraExternalControl>(settings)));
    link.launch();
    ASSERT_TRUE(link.useExternalControl());
    chooseEffectForHiCW("Invert");

    // The first reading is the baseline; the knobs stay where they are.
    poll(&link);
    NSCustomKnob& high = *panels->mixerFXView()->channelView(0).knob(0);
    EXPECT_DOUBLE_EQ(high.doubleValue(), 0.5);
    EXPECT_FALSE(invertedAtBeat(0.0f));

    ASSERT_EQ(peer.send("eq 0 1 0.5 0.5"), "ok");
    poll(&link);
    EXPECT_DOUBLE_EQ(high.doubleValue(), 1.0);
    EXPECT_DOUBLE_EQ(automation->mixerFX().section(0, 0)->_knobPosition, 1.0);
    EXPECT_DOUBLE_EQ(panels->mixerFXView()->channelView(1).knob(0)->doubleValue(), 0.5);
    EXPECT_TRUE(invertedAtBeat(0.0f));

    // The follower is off when the user says so.
    defaults->setBool(false, "eqsUseExt");
    ASSERT_EQ(peer.send("eq 0 0.5 0.5 0.5"), "ok");
    poll(&link);
    EXPECT_DOUBLE_EQ(high.doubleValue(), 1.0);
}

}  // namespace
}  // namespace prasket

namespace prasket {
namespace {

TEST(FXAutomationPanelsNotifications, ARecalledSequenceShowsItsNameWhenTheSettingsSaySo)
{
    PRASKET_REQUIRE_WIDGETS();
    platform::UserDefaults defaults((test::TempHome::path() / "prefs.conf").string());
    FXAutomationServices automation(test::TempHome::path().string(), std::string(PRASKET_SOURCE_DIR) + "/resources",
                                    defaults);
    double now = 10.0;
    ControlNotificationController notifications([&] { return now; });
    FXAutomationPanels panels(automation, &notifications);
    PresetFXSequence preset;
    preset.setDisplayName("Build-up");
    for (const auto& [mask, shown] : {std::pair{0u, 0u}, {4u, 0u}, {16u, 1u}}) {
        notifications.reset();
        notifications.setNotificationMask(mask);
        const size_t before = notifications.queuedCount();
        panels.fxSequencePresetLoaded(preset);
        EXPECT_EQ(notifications.queuedCount() - before, shown) << mask;
    }
    now += 1.0;
    notifications.processNotifications();
    ASSERT_TRUE(notifications.notification());
    EXPECT_EQ(notifications.notification()->title(), "Build-up");
    EXPECT_EQ(notifications.notification()->notificationFlags(), uint32_t(ControlNotification::ItemChanged));
}

}  // namespace
}  // namespace prasket
