// The mixer panels over whole frames, headless: two generated clips on real decks (red-tinted A,
// blue-tinted B), a real renderer on an EGL context, the effect slots plugged in as the
// application plugs them in, and the panels made by MixerPanels. What the user does on a panel
// reaches the output picture, and the slot's report reaches the notification windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppSettingsFiles.h"
#include "app/EffectsServices.h"
#include "app/MixerPanels.h"
#include "control/ControlManager.h"
#include "media/MediaBank.h"
#include "panels/mixer/TransportViewObject.h"
#include "ui/NSCustomButton.h"
#include "panels/mixer/FXViewObject.h"
#include "panels/mixer/TransitionViewObject.h"
#include "platform/UserDefaults.h"
#include "render/GLSLUnit.h"
#include "render/UnitStages.h"
#include "support/ControlWriting.h"
#include "support/EffectsFrameLoopFixture.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/BeatView.h"
#include "ui/ControlNotificationController.h"
#include "ui/NSCustomKnob.h"
#include "ui/RoundedDoubleSlider.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/RoundedSlider.h"

namespace prasket {
namespace {

using test::RGBA;

class MixerPanelsFrameTest : public test::EffectsFrameLoopFixture {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        EffectsFrameLoopFixture::SetUp();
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
        files.loadMediaBank();
        mixerParts.settingsFiles = &files;
        mixerParts.effectTags = {0, 1, 2, 3};
        mixerParts.transitionTags = {1, 6};
        panels = std::make_unique<MixerPanels>(mixerParts, *defaults);
    }
    void TearDown() override
    {
        panels.reset();
        notifications.reset();
        EffectsFrameLoopFixture::TearDown();
    }
    RGBA centreAfterAFrame()
    {
        step();
        return centre();
    }

    double now = 100.0;
    AppSettingsFiles files;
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
    step();  // the fixture's picture is made by the first frame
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

// The beat clock that MIDI would give.
class FixedMIDIClock : public MIDIClockSource {
public:
    double beat(double) override { return 6.5; }
};

TEST_F(MixerPanelsFrameTest, BeatLampsFollowTheirDecksTheMixAndTheMIDIClock)
{
    BeatView* lamps[3] = {panels->effectView(0)->fxBeatView(), panels->effectView(1)->fxBeatView(),
                          panels->effectView(2)->fxBeatView()};
    panels->updatePanels();
    for (BeatView* lamp : lamps)
        EXPECT_FALSE(lamp->isEnabled()) << "no media: no beat";

    ASSERT_TRUE(loadBothDecks());
    step();
    decks[0]->setBeat(5.0f);  // the second beat of its bar
    decks[1]->setBeat(2.25f);
    const struct {
        double mix;
        uint32_t outputBeat;
    } mixes[] = {{0.25, 1}, {0.5, 2}};  // at exactly 0.5 the output follows deck B
    for (const auto& m : mixes) {
        deckManager.setMix(m.mix);
        panels->updatePanels();
        EXPECT_TRUE(lamps[0]->isEnabled());
        EXPECT_EQ(lamps[0]->beat(), 1u);
        EXPECT_EQ(lamps[1]->beat(), 2u);
        EXPECT_EQ(lamps[2]->beat(), m.outputBeat) << m.mix;
    }

    // The position bars show the decks' positions and can seek media that reports its position.
    for (unsigned deck = 0; deck < 2; ++deck) {
        RoundedProgress& bar = *panels->transportView(deck)->transportProgressSlider();
        EXPECT_TRUE(bar.isEnabled()) << deck;
        EXPECT_DOUBLE_EQ(bar.doubleValue(), decks[deck]->getProgressWith(396)) << deck;
    }

    // With the MIDI clock in use every lamp shows its beat, whatever the decks say.
    FixedMIDIClock clock;
    MixerPanelParts withClock;
    withClock.decks = &deckManager;
    withClock.frameLoop = &loop;
    withClock.midiClock = &clock;
    withClock.effectTags = {0};
    withClock.transitionTags = {1};
    MixerPanels clocked(withClock, *defaults);
    loop.settings().useMIDIClock = true;
    clocked.updatePanels();
    for (unsigned slot = 0; slot < 3; ++slot)
        EXPECT_EQ(clocked.effectView(slot)->fxBeatView()->beat(), 2u) << slot;
    loop.settings().useMIDIClock = false;

    // Without media a deck's bar cannot seek and its lamps go out.
    decks[1]->ejectMedia();
    panels->updatePanels();
    EXPECT_FALSE(panels->transportView(1)->transportProgressSlider()->isEnabled());
    EXPECT_FALSE(lamps[1]->isEnabled());
}

TEST_F(MixerPanelsFrameTest, WhileTheDJSoftwareDrivesTheDecksTheirTransportMakesWayForTheSongLink)
{
    step();
    for (const bool connected : {true, false}) {
        panels->updateUIForExternalControl(connected);
        for (unsigned deck = 0; deck < 2; ++deck) {
            TransportViewObject& transport = *panels->transportView(deck);
            for (QWidget* control : std::initializer_list<QWidget*>{
                     transport.transportPlayForwardButton(), transport.transportRewindButton(),
                     transport.transportRestartButton(), transport.transportRateKnob()})
                EXPECT_EQ(control->isHidden(), connected) << deck;
            EXPECT_EQ(transport.linkWithAudioButton()->isHidden(), !connected) << deck;
            if (connected) {
                EXPECT_FALSE(transport.linkWithAudioButton()->isEnabled()) << "no song read yet";
            }
        }
        EXPECT_EQ(panels->transitionView()->linkCueFaderButton()->isEnabled(), connected);
        // The song-load follower's report: enabled for a song with any field, on for a linked video.
        panels->showSongLink(1, true, true);
        EXPECT_TRUE(panels->transportView(1)->linkWithAudioButton()->isEnabled());
        EXPECT_EQ(panels->transportView(1)->linkWithAudioButton()->state(), 1);
        panels->showSongLink(1, false, false);
        EXPECT_FALSE(panels->transportView(1)->linkWithAudioButton()->isEnabled());
        EXPECT_EQ(panels->transportView(1)->linkWithAudioButton()->state(), 0);
        // No DJ-software interface is chosen here: bass is offered but unavailable.
        EXPECT_EQ(panels->effectView(0)->fxControlSelect1()->cell().disabledTitles(),
                  std::optional<QStringList>(QStringList{"Bass"}));
    }
}

TEST_F(MixerPanelsFrameTest, CaptureMakesTheMediaBankThumbnailFromTheDecksPicture)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);
    ASSERT_TRUE(stepUntilBothPrepared());
    loop.thumbnailWriter().setFolder(MediaBankItem::pathForPreviewImages());
    const auto captureAndWait = [&] {
        panels->transportView(0)->captureImageButton()->doAction();
        for (int frame = 0; frame < 3; ++frame)
            step();
        loop.thumbnailWriter().waitUntilIdle();
        panels->updatePanels();
    };
    // Media that is not in the media bank has no thumbnail to make.
    captureAndWait();
    EXPECT_FALSE(loop.imageCaptured(0));

    const std::string path = *decks[0]->mediaPath();
    ASSERT_TRUE(files.mediaBank()->insertMediaPath(path, 0));
    const MediaBank::Item item = files.mediaBank()->itemAtIndex(0);
    captureAndWait();
    ASSERT_TRUE(loop.imageCaptured(0));
    const std::filesystem::path thumbnail = MediaBankItem::pathForPreviewImages() + "/" + *item->stringImageFile();
    EXPECT_TRUE(std::filesystem::exists(thumbnail)) << thumbnail;
    // The item shows the new picture: deck A's red, 128 x 96.
    ASSERT_FALSE(item->image().isNull());
    EXPECT_EQ(item->image().size(), QSize(128, 96));
    EXPECT_GT(qRed(item->image().pixel(64, 48)), 150);
}

}  // namespace
}  // namespace prasket
