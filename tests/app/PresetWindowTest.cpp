// The preset window's panels in the program's set-up: the presets made as the application makes
// them, with the live effects, transitions, overlays, FX automation, media bank and sampler, and
// the ten panels driven through Qt events. A preset saved from a panel captures the live state;
// recalled by its button, by the control its button carries and by the list control, it brings
// that state back (read back from the rendered picture for effects and transitions).
#include <gtest/gtest.h>

#include "app/EffectsServices.h"
#include "app/FXAutomationServices.h"
#include "app/FrameLoop.h"
#include "app/OverlayServices.h"
#include "app/PresetServices.h"
#include "app/PresetWindowHandOver.h"
#include "app/SamplerServices.h"
#include "control/ControlManager.h"
#include "effects/EffectUtils.h"
#include "media/MediaBank.h"
#include "overlays/OverlayStateModel.h"
#include "panels/presets/PresetListView.h"
#include "panels/presets/PresetPanels.h"
#include "panels/presets/PresetViewObject.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "shell/ShellWindows.h"
#include "ui/PanelWindow.h"
#include "ui/RoundedBox.h"
#include "ui/UIRetroDarkTheme.h"
#include "ui/UIThemeManager.h"
#include "support/ControlWriting.h"
#include "support/FrameLoopFixture.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/NSCustomButton.h"
#include "ui/ViewPainter.h"

namespace prasket {
namespace {

using presets::PresetKind;
using presets::PresetManager;

constexpr uint32_t kInvert = 1;
const std::string kResources = std::string(PRASKET_SOURCE_DIR) + "/resources";

// The panel operations a user performs.
struct PanelUser {
    // Only borrowed: the services that made the panels must outlive this object.
    PresetPanels& panels;

    PresetViewObject& panel(PresetKind kind) { return *panels.presetViewObjectForClass(kind); }
    void selectRow(PresetKind kind, unsigned row)
    {
        // The row's rectangle is in the list's own view coordinates, while Qt mouse events use
        // device coordinates, so its centre is converted first. A press alone is sent, with no
        // release, so the list has to select on the press.
        PresetListView& list = *panel(kind).presetList();
        const QPointF point = ViewCoordinates(list.size(), false).toDevice(list.presetRect(row).center());
        QMouseEvent press(QEvent::MouseButtonPress, point, list.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&list, &press);
    }
    presets::Preset& saveInto(PresetKind kind, unsigned row, PresetManager& manager)
    {
        // The row is selected first because Save writes into the selected one. The preset returned
        // belongs to the manager, and the reference is good only while the manager keeps that
        // preset in the row.
        selectRow(kind, row);
        test::clickWidget(*panel(kind).presetSaveButton());
        return *manager.preset(kind, row);
    }
    // Buttons and list rows share their numbering: slot 2 recalls what was saved into row 2.
    void press(PresetKind kind, unsigned slot) { test::clickWidget(*panel(kind).presetButton(slot)); }
};

// Runs effect and transition presets against a real frame loop, so a recall can be judged by the
// pixel at the centre of the rendered picture. The services are plugged into the loop's parts
// before the parts are handed over.
class PresetWindowFrameTest : public test::FrameLoopFixture {
protected:
    void SetUp() override
    {
        if (!test::widgetApplicationAvailable()) GTEST_SKIP() << "no DISPLAY";
        FrameLoopFixture::SetUp();
        // Control definitions are made before any service or panel and freed after the last of
        // them is gone, as the panels' buttons carry control keys.
        createControlDefinitions();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        defaults->registerDefaults({{"useSmoothing", std::string("NO")}});
        effects = std::make_unique<EffectsServices>(test::TempHome::path().string(), *defaults);
        PresetSources sources;
        sources.effects = effects.get();
        // Asked through a callback and not stored as a value, so the target is the mixer's at the
        // time of the call and follows the deck on air.
        sources.resolvedFXTarget = [this] { return loop.mixer().presetTarget(); };
        presets = std::make_unique<PresetServices>(test::TempHome::path().string(), kResources, sources);
        presets->createPanels();
        parts.mixer.controlManager = &controls;
        effects->plugInto(parts.mixer.services);
        presets->plugInto(parts.mixer.services);
        loop.setParts(parts);
        useInvertAsEffect(kInvert);
    }
    void TearDown() override
    {
        // The framework calls TearDown() even when SetUp() has skipped, and in that case the base
        // fixture was never set up.
        if (IsSkipped()) return;  // nothing was set up
        // The loop goes first, while the services plugged into it still exist. The presets go
        // before the effects, because they hold a plain pointer to them.
        FrameLoopFixture::TearDown();
        presets.reset();
        effects.reset();
        freeControlDefinitions();
    }

    // One main-thread poll, then one frame.
    void pollAndStep()
    {
        // The poll must come first: it picks up button presses and changed controls and passes the
        // recalled preset on, and the frame then draws with it. The other way round, the picture
        // would still show the state before the recall.
        presets->pollTick(&controls);
        step();
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<EffectsServices> effects;
    std::unique_ptr<PresetServices> presets;
    ControlManager controls;
};

TEST_F(PresetWindowFrameTest, EffectPresetRecalledByClickKeyAndControl)
{
    ASSERT_TRUE(loadBothDecks());
    deckManager.setSmoothedMix(0.0f);  // deck A on air; the target group is on "A"
    ASSERT_TRUE(stepUntilBothPrepared());
    step();
    // The red value without an effect is the reference for everything below, so it is measured
    // here, before the effect is switched on.
    const int plainRed = centre()[0];
    EXPECT_NEAR(plainRed, 220, 12);

    // The live effect of deck A saved into row 2 from the panel.
    FXManager& deckA = effects->fxManager(0);
    deckA.SAFEUpdateSelect(kInvert);
    // At full mix the picture shows the effect alone; a lower mix would blend the plain picture
    // in, and red would lie between the two expected values.
    deckA.SAFEUpdateMix(1.0);
    PanelUser user{*presets->panels()};
    const presets::Preset& saved = user.saveInto(PresetKind::FX, 2, presets->manager());
    EXPECT_EQ(saved.displayName(), *EffectUtils::sharedEffectUtils().getTitleForTag(kInvert));

    // With a plain red of 220 the inverted value is 255 - 220 = 35. The two ranges, 208 to 232 and
    // 23 to 47, lie far apart, so a picture cannot count as both plain and inverted.
    const auto inverted = [&] { return std::abs(centre()[0] - (255 - plainRed)) <= 12; };
    const auto plain = [&] { return std::abs(centre()[0] - plainRed) <= 12; };
    // An "Empty" preset for the group's target switches the effect off again.
    const auto switchOff = [&] {
        // Slot 0 was never saved into, so recalling it clears the effect. Doing so before each
        // kind of recall means that an inverted picture must come from that recall and not from
        // the one before.
        user.press(PresetKind::FX, 0);
        pollAndStep();
        ASSERT_TRUE(plain());
    };
    // Also removes the effect set live above, so the first recall has to work from the saved
    // preset.
    switchOff();

    user.press(PresetKind::FX, 2);  // by click
    pollAndStep();
    EXPECT_TRUE(inverted()) << "by click: red " << centre()[0];
    switchOff();

    // By the control the button carries, as a learned MIDI note would write it.
    const std::string key = user.panel(PresetKind::FX).presetButton(2)->controlMapHelper()->controlKey();
    // Control keys count from 1 while slots count from 0, so slot 2 carries the key ending in 3.
    EXPECT_EQ(key, "PresetFX3");
    test::writeControl(controls, ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key), 1.0);
    pollAndStep();
    EXPECT_TRUE(inverted()) << "by its control: red " << centre()[0];
    switchOff();

    // By the list control: row 2 of 0..11, and the list shows it.
    test::writeControl(controls, PresetManager::basePresetListControl(PresetKind::FX), 2.0 / 11.0);
    // The list control spreads twelve rows over 0 to 1, so 2/11, about 0.18, times 11 gives row 2
    // again.
    pollAndStep();
    EXPECT_TRUE(inverted()) << "by the list control: red " << centre()[0];
    EXPECT_EQ(user.panel(PresetKind::FX).presetList()->selectedPresetIndex(), 2u);
}

TEST_F(PresetWindowFrameTest, TransitionPresetSavedFromThePanelComesBack)
{
    ASSERT_TRUE(loadBothDecks());
    // Halfway between the decks, both contribute to the picture, so the choice of transition can
    // show in the centre pixel.
    deckManager.setSmoothedMix(0.5f);
    ASSERT_TRUE(stepUntilBothPrepared());
    const std::vector<uint32_t> tags = TransitionUtils::sharedTransitionUtils().allTags();
    // The test uses tags[1] and tags[2], so at least three transitions are needed.
    ASSERT_GT(tags.size(), 2u);
    TransitionManager& transition = effects->transitionManager();
    transition.SAFEUpdateSelect(tags[2]);
    step();
    const test::RGBA chosen = centre();
    PanelUser user{*presets->panels()};
    EXPECT_EQ(user.saveInto(PresetKind::Transition, 4, presets->manager()).displayName(),
              *TransitionUtils::sharedTransitionUtils().getTitleForTag(tags[2]));

    // Moves to another transition before the recall; otherwise the preset would bring back what
    // was already there and the test could not fail.
    transition.SAFEUpdateSelect(tags[1]);
    step();
    EXPECT_EQ(loop.lastMixerFrame().transitionTag, tags[1]);
    user.press(PresetKind::Transition, 4);
    pollAndStep();
    // The tag shows which transition the frame used, and the colour comparison below shows that it
    // also draws as it did when saved. Alpha is left out of that comparison.
    EXPECT_EQ(loop.lastMixerFrame().transitionTag, tags[2]);
    const test::RGBA recalled = centre();
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(recalled[channel], chosen[channel], 12) << "channel " << channel;
}

// The kinds whose state lives outside the frame's effect slots, without a renderer.
class PresetWindowKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        createControlDefinitions();
        const std::string folder = test::TempHome::path().string();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        fxAutomation = std::make_unique<FXAutomationServices>(folder, kResources, *defaults);
        sampler = std::make_unique<SamplerServices>(loop, nullptr, folder);
        overlays = std::make_unique<OverlayServices>(folder);
        // The presets borrow these pointers, so the services must outlive them. No effects source
        // is set here, which is why the cases below cover eight kinds and leave FX and Transition
        // to the fixture above.
        PresetSources sources;
        sources.fxAutomation = fxAutomation.get();
        sources.sampler = sampler.get();
        sources.mediaBank = &mediaBank;
        sources.overlays = &overlays->state();
        sources.overlayServices = overlays.get();
        presets = std::make_unique<PresetServices>(folder, kResources, sources);
        presets->createPanels();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp(), so that no object loses something it still
        // points to.
        presets.reset();
        overlays.reset();
        sampler.reset();
        fxAutomation.reset();
        freeControlDefinitions();
    }

    // The newest copy waiting for the frame (display-thread kinds), the queue emptied.
    std::unique_ptr<presets::Preset> takeQueued()
    {
        // Presets are taken only while the queue is locked. Each one taken replaces and frees the
        // one before, so the last is returned, or null if nothing waited. Emptying the queue keeps
        // an old entry from being mistaken for the next case's recall.
        PresetManager& manager = presets->manager();
        std::unique_ptr<presets::Preset> newest;
        manager.lockPresetQueue();
        while (std::unique_ptr<presets::Preset> preset = manager.takeDisplayThreadPreset())
            newest = std::move(preset);
        manager.unlockPresetQueue();
        return newest;
    }

    // Declared before the sampler, which is built with a reference to it, so the loop exists first
    // and is destroyed last.
    FrameLoop loop;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<FXAutomationServices> fxAutomation;
    std::unique_ptr<SamplerServices> sampler;
    std::unique_ptr<OverlayServices> overlays;
    MediaBank mediaBank;
    std::unique_ptr<PresetServices> presets;
};

TEST_F(PresetWindowKindsTest, EveryKindSavedFromThePanelIsRecalledByItsButton)
{
    OverlayStateModel& state = overlays->state();
    MixerFX& mixerFX = fxAutomation->mixerFX();
    FXSequencer& sequencer = fxAutomation->fxSequencer();
    // One round trip for a kind: setLive makes the state to be saved, changeLive replaces it, and
    // expectRecalled checks that the first state is back.
    struct Case {
        PresetKind kind;
        std::function<void()> setLive;
        std::string savedName;
        std::function<void()> changeLive;
        std::function<void()> expectRecalled;  // after the button and one poll
    };
    // The expected names show where each kind takes its name from: the text itself for a text
    // overlay, the last part of the path for an image or composition, and a fixed title for kinds
    // such as the sequence or the media bank.
    const std::vector<Case> cases = {
        {PresetKind::TextOverlay, [&] { state.setText("Hello crowd"); }, "Hello crowd", [&] { state.setText("Other"); },
         [&] {
             // No frame runs in this fixture, so a text preset recalled for the display thread
             // stays in the queue and is checked there, not in the live state.
             const auto queued = takeQueued();
             ASSERT_TRUE(queued);
             ASSERT_EQ(queued->kind(), PresetKind::TextOverlay);
             // The unchecked cast is valid only because the kind was asserted just before; a wrong
             // kind ends the lambda first.
             EXPECT_EQ(static_cast<presets::PresetTextOverlay&>(*queued)._text, "Hello crowd");
         }},
        {PresetKind::ImageOverlay, [&] { state.setImagePath("/pictures/logo.png"); }, "logo.png",
         [&] { state.setImagePath("/pictures/other.png"); },
         [&] { EXPECT_EQ(state.imagePath(), "/pictures/logo.png") << "set at once by the button"; }},
        {PresetKind::QCOverlay, [&] { state.setCompositionPath("/compositions/Plasma.fs"); }, "Plasma.fs",
         [&] { state.setCompositionPath(""); }, [&] { EXPECT_EQ(state.compositionPath(), "/compositions/Plasma.fs"); }},
        {PresetKind::VideoInputOverlay, [&] { state.setVideoInputOpacity(0.25); }, "",
         [&] { state.setVideoInputOpacity(1.0); },
         [&] {
             const auto queued = takeQueued();
             ASSERT_TRUE(queued);
             ASSERT_EQ(queued->kind(), PresetKind::VideoInputOverlay);
             EXPECT_FLOAT_EQ(static_cast<presets::PresetVideoInputOverlay&>(*queued)._opacity, 0.25f);
         }},
        {PresetKind::FXSequence,
         [&] {
             // The sequence data is changed only under the sequencer's lock. The values 12 and 4
             // merely have to differ, so that the recalled beat count cannot be the replaced one.
             sequencer.lockSequencer();
             sequencer.fxSequenceData()->_beats = 12;
             sequencer.unlockSequencer();
         },
         "FX Sequence",
         [&] {
             sequencer.lockSequencer();
             sequencer.fxSequenceData()->_beats = 4;
             sequencer.unlockSequencer();
         },
         [&] { EXPECT_EQ(sequencer.fxSequenceData()->_beats, 12); }},
        {PresetKind::MixerFX,
         [&] {
             mixerFX.lockMixerFX();
             mixerFX.mixerFXMappings()->_fx[0][0]._fxID = "Invert";
             mixerFX.unlockMixerFX();
         },
         "Mixer FX",
         [&] {
             mixerFX.lockMixerFX();
             mixerFX.mixerFXMappings()->_fx[0][0]._fxID = "None";
             mixerFX.unlockMixerFX();
         },
         [&] { EXPECT_EQ(mixerFX.mixerFXMappings()->_fx[0][0]._fxID, "Invert"); }},
        {PresetKind::MediaBank, [&] { mediaBank.addMediaPath("/clips/opener.mov"); }, "New Bank",
         [&] { mediaBank.empty(); },
         [&] {
             // Asserted before the item is dereferenced, since a recall that brought nothing back
             // would leave the bank without a first item.
             ASSERT_TRUE(mediaBank.itemAtIndex(0));
             EXPECT_EQ(mediaBank.itemAtIndex(0)->path(), "/clips/opener.mov");
         }},
        {PresetKind::SampleBanks,
         [&] {
             // Bank 1 and slot 3 are used rather than the first of each, so a recall that mixes up
             // or ignores the indexes does not pass by chance.
             PresetSampleBanks live;
             live.samplerBank(1)->setMediaPath("/clips/hit.mov", 3);
             sampler->manager().loadPreset(live);
         },
         "New Sample Player Set", [&] { sampler->manager().loadPreset(PresetSampleBanks()); },
         [&] { EXPECT_EQ(sampler->manager().samplerBankAtIndex(1)->mediaPath(3), "/clips/hit.mov"); }},
    };
    PanelUser user{*presets->panels()};
    for (const Case& each : cases) {
        // Adds the kind's tab title to every failure in this round, including those raised inside
        // the lambdas, which are shared by all kinds.
        SCOPED_TRACE(PresetPanels::tabNames(each.kind).title);
        each.setLive();
        EXPECT_EQ(user.saveInto(each.kind, 6, presets->manager()).displayName(), each.savedName);
        // Must stand between saving and pressing the button: with the live state left alone, a
        // button that did nothing would pass.
        each.changeLive();
        user.press(each.kind, 6);
        // Null means that no control values are read in this poll, so the recall can come only
        // from the button.
        presets->pollTick(nullptr);
        each.expectRecalled();
        // The list must follow a recall made by the button, just as it follows the list control in
        // the effect test.
        EXPECT_EQ(user.panel(each.kind).presetList()->selectedPresetIndex(), 6u);
    }
}

// The panels handed to the shell's preset window: the window is sized from the effect panel, each
// view covers the tab box, and the tab strip shows the kinds in order.
TEST(PresetWindowHandOver, TheTenPanelsBecomeTheWindowsTabs)
{
    PRASKET_REQUIRE_WIDGETS();
    createControlDefinitions();
    UIThemeManager::defaultThemeManager().setTheme(std::make_shared<UIRetroDarkTheme>());
    platform::UserDefaults defaults((test::TempHome::path() / "prefs.conf").string());
    // No live sources are needed, as only the layout is tested. The panels are not created here
    // either: they are read after the hand-over, which therefore has to see to it that they exist.
    PresetServices presets(test::TempHome::path().string(), kResources, PresetSources{});
    ShellWindows shell(defaults, ShellHooks{});
    handOverPresetViews(presets, &shell);

    HUDWindowHorizontal& window = *shell.presetWindow();
    const QSize view = PresetViewObject::kViewSize;
    // The window is the panel view plus 40 across and 8 down, so a view of 600 by 300 would need a
    // window of 640 by 308.
    EXPECT_EQ(window.size(), QSize(view.width() + 40, view.height() + 8));
    PresetPanels& panels = *presets.panels();
    for (unsigned k = 0; k < presets::kNumKinds; ++k) {
        QWidget* shown = panels.views()[k];
        // A view that was not moved into a tab box gives null here, and the ASSERT stops before
        // the box is used.
        auto* box = dynamic_cast<RoundedBox*>(shown->parentWidget());
        ASSERT_TRUE(box) << "kind " << k;
        // A child's geometry is relative to its parent, so being equal to the box's rect() means
        // starting at 0,0 and filling the box completely.
        EXPECT_EQ(shown->geometry(), box->rect()) << "kind " << k;
        EXPECT_EQ(box->window(), &window);
    }
    // The window's picture, for a look.
    QImage picture(window.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and rendering with DrawChildren alone leaves out the
    // window's own background, so the picture is cleared first.
    picture.fill(Qt::transparent);
    window.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(picture.save(QString(PRASKET_TEST_BINARY_DIR) + "/preset-window.png"));
    UIThemeManager::cleanUpDefaultThemeManager();
    freeControlDefinitions();
}

}  // namespace
}  // namespace prasket
