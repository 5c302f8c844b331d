// The mixer panels over whole frames, headless: two generated clips on real decks (red-tinted A,
// blue-tinted B), a real renderer on an EGL context, the effect slots plugged in as the
// application plugs them in, and the panels made by MixerPanels. What the user does on a panel
// reaches the output picture, and the slot's report reaches the notification windows.
#include <gtest/gtest.h>

#include "app/EffectsServices.h"
#include "app/MixerPanels.h"
#include "control/ControlManager.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/mixer/TransitionViewObject.h"
#include "platform/UserDefaults.h"
#include "render/GLSLUnit.h"
#include "render/UnitStages.h"
#include "support/ControlWriting.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlNotificationController.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedSlider.h"

namespace prasket {
namespace {

using test::RGBA;

class MixerPanelsFrameTest : public test::FrameLoopFixture {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        FrameLoopFixture::SetUp();
        createControlDefinitions();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        defaults->registerDefaults({{"useSmoothing", std::string("NO")}});
        effects = std::make_unique<EffectsServices>(test::TempHome::path().string(), *defaults);
        parts.mixer.controlManager = &controls;
        effects->plugInto(parts.mixer.services);
        loop.setParts(parts);
        // Effect 1 inverts the picture.
        auto units = std::make_shared<BuiltInUnits>();
        units->registerEffectUnit(1, [](const BuiltInUnitArguments& arguments) -> std::unique_ptr<Effect> {
            return std::make_unique<GLSLUnit>("colorinvert", &arguments.size, SamplerDictionary{{"tex", 0}});
        });
        UnitSources sources;
        sources.builtInUnits = units;
        renderer->setStages(std::make_unique<UnitStages>(std::move(sources)));

        notifications = std::make_unique<ControlNotificationController>([this] { return now; });
        notifications->setNotificationMask(4 | 8);  // effects and their parameters
        notifications->setScreenFrame(QRectF(0, 0, 1920, 1080));
        notifications->setHeight(0.5f);
        MixerPanelParts mixerParts;
        mixerParts.controls = &controls;
        mixerParts.decks = &deckManager;
        mixerParts.effects = effects.get();
        mixerParts.frameLoop = &loop;
        mixerParts.displayLock = &displayLock;
        mixerParts.notifications = notifications.get();
        mixerParts.effectTags = {0, 1, 2, 3};
        mixerParts.transitionTags = {1, 6};
        panels = std::make_unique<MixerPanels>(mixerParts, *defaults);
    }
    void TearDown() override
    {
        panels.reset();
        notifications.reset();
        FrameLoopFixture::TearDown();
        effects.reset();
        freeControlDefinitions();
    }
    RGBA centreAfterAFrame()
    {
        step();
        return centre();
    }

    double now = 100.0;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    ControlManager controls;
    std::unique_ptr<ControlNotificationController> notifications;
    std::unique_ptr<MixerPanels> panels;
};

TEST_F(MixerPanelsFrameTest, AnEffectChosenOnTheOutputPanelChangesThePictureAndIsAnnounced)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const RGBA plain = centreAfterAFrame();
    EXPECT_NEAR(plain[0], 220, 12);

    FXViewObject& output = *panels->effectView(2);
    output.fxSelect()->chooseItemAtIndex(1);  // Invert
    output.fxMix()->setDoubleValue(1.0);
    output.fxMix()->sendAction();
    const RGBA inverted = centreAfterAFrame();
    EXPECT_NEAR(inverted[0], 255 - 220, 12);
    EXPECT_NEAR(inverted[2], 255 - 20, 12);

    // A change from elsewhere (here the control table, as MIDI writes it) moves the knob at the
    // next poll and shows its notification: the main window centred, 5 x its height wide.
    test::writeControl(controls, 131, 0.5);  // FXO1Mix
    step();
    panels->updatePanels();
    EXPECT_NEAR(output.fxMix()->doubleValue(), 0.5, 1.0 / 255);
    now += 1.0;
    notifications->processNotifications();
    ASSERT_TRUE(notifications->notification());
    EXPECT_EQ(notifications->notification()->title(), output.fxSelect()->titleOfSelectedItem().toStdString());
    const auto& main = notifications->record(ControlNotificationController::Main);
    ASSERT_TRUE(main._messageWindow);
    const double height = (0.5 * 0.05 + 0.1) * 1080;
    EXPECT_EQ(main._messageWindow->geometry(),
              QRectF(960 - 2.5 * height, 1080 - 16 - height, 5 * height, height).toRect());
    EXPECT_TRUE(main._messageWindow->isVisible());
    const auto& left = notifications->record(ControlNotificationController::Left);
    ASSERT_TRUE(left._messageWindow);
    EXPECT_TRUE(left._messageWindow->isVisible());  // the mix knob
}

TEST_F(MixerPanelsFrameTest, TheCrossfaderFollowsTheMixAndMovesIt)
{
    RoundedSlider& crossfader = *panels->transitionView()->transitionSlider();
    deckManager.setMix(0.25);
    panels->updatePanels();
    EXPECT_EQ(crossfader.doubleValue(), 0.25);
    // The fader's own write: the control follows (for feedback), the mix takes it.
    crossfader.setDoubleValue(0.75);
    crossfader.sendAction();
    EXPECT_EQ(deckManager.getMix(), 0.75);
    controls.lockControlDefinitions();
    EXPECT_EQ(controls.controlDefinition(0)->_doubleValue, 0.75);
    controls.unlockControlDefinitions();
}

}  // namespace
}  // namespace prasket
