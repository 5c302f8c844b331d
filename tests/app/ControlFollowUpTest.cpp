// The control-table follow-up over the assembled program: AppController launched in-process, a
// control written into the table as the MIDI interpreter writes it (value, then touch), one tick
// of the real poll, then what the change must have done (the deck, the mixer model, the
// preferences) and where its widget must be. Decks carry test sources, whose clocks show the
// transport state.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "TestMediaSources.h"
#include "app/AppController.h"
#include "app/AppSettingsFiles.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameLoop.h"
#include "app/MixerPanels.h"
#include "shell/ShellWindows.h"
#include "ui/RoundedBox.h"
#include "control/ControlManager.h"
#include "effects/EdgeEffects.h"
#include "media/MediaBank.h"
#include "media/TimeSource.h"
#include "panels/mixer/TransitionViewObject.h"
#include "panels/mixer/TransportViewObject.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "support/ControlWriting.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "support/PlatraSimulator.h"
#include "ui/ControlMapHelper.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomKnob.h"
#include "ui/NSCustomPopUpButton.h"

namespace prasket {
namespace {

using namespace std::chrono_literals;

// Returns the one shared preferences object by reference. The application under test uses the same
// object, so a value set here before launch is what launch finds, and a value the application
// writes can be read back at once.
platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

class ControlFollowUpTest : public ::testing::Test {
protected:
    // The order matters: test sources are registered and preferences cleared before the controller
    // exists, and the decks are loaded last. A failed ASSERT here skips the test body but still
    // runs TearDown.
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        test::registerTestSources();
        AppController::initialize();
        // Preferences outlive a controller, so a link left on by one test would reach the next.
        // Removing a key, rather than writing false, brings back its default, which for
        // linkXFaderToXFader is on.
        for (const char* key :
             {"linkXFaderToXFader", "linkCueFaderToXFader", "linkUpFadersToXFader", "linkXFaderToAutofade",
              "linkUpfaderA", "linkUpfaderB", "reverseMIDIFader", "contourEnable", "contourX", "upfaderUseExt",
              "autofadeUsesBeatDuration", "autoFadeDurationNormalisedExponent"})
            defaults().removeObjectForKey(key);
        TransitionUtils::cleanTransitionUtils();
        EdgeEffectUtils::cleanEdgeEffectUtils();
        // The hook stands after the clearing loop, which would erase its values, and before the
        // controller is built, which must find them.
        beforeLaunch();
        test::PlatraSimulator::useLinkEnvironment();
        controller = std::make_unique<AppController>();
        controller->awakeFromNib();
        ASSERT_TRUE(controller->applicationDidFinishLaunching());
        panels = controller->mixerPanels();
        ASSERT_NE(panels, nullptr);
        controls = ControlMapHelperManager::sharedControlMapHelperManager().controlManager();
        ASSERT_NE(controls, nullptr);
        for (unsigned deck = 0; deck < 2; ++deck) {
            Deck& d = *controller->deckManager()->deck(deck);
            // The source appears only once events have run, so each deck is waited for. Without
            // the wait a test could call timeSource() on a deck that has nothing loaded yet.
            d.loadMedia(std::string(deck == 0 ? "/media/a.tready" : "/media/b.tready"));
            ASSERT_TRUE(test::waitForEvents([&] { return d.mediaSource() != nullptr; }));
        }
    }
    // What the user left in the preferences at the last quit.
    virtual void beforeLaunch() {}
    // Also runs when SetUp stopped early, so the controller may be null. Otherwise the application
    // is told to terminate while it is still whole, and destroyed after that.
    void TearDown() override
    {
        if (controller) controller->applicationWillTerminate();
        controller.reset();
    }

    // As the MIDI interpreter writes a control, then one tick of the poll.
    void setAndTick(const char* key, double value)
    {
        // The key is turned into its control number and written. The poll is then called directly
        // on this thread, so a check can follow at once without waiting for a timer.
        test::writeControl(*controls, ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key), value);
        controller->pollingTimerFunction();
    }
    // Index 0 is deck A and 1 is deck B, here and in transport(). The pointers are not checked, so
    // these helpers are for use once the controller has launched.
    Deck& deck(unsigned index) { return *controller->deckManager()->deck(index); }
    TransportViewObject& transport(unsigned index) { return *panels->transportView(index); }
    TransitionViewObject& transition() { return *panels->transitionView(); }

    std::unique_ptr<AppController> controller;
    // Borrowed, like controls below: the fixture deletes neither, and each SetUp fetches both
    // again. They must not be used after TearDown has reset the controller.
    MixerPanels* panels = nullptr;
    ControlManager* controls = nullptr;
};

// The rows run in order on one launched application, so each starts from the state the earlier
// ones left. PlayRateB checks the rate that PlayRateA set, and LinkXFader switches off what
// LinkCueFader switched on. A new or moved row has to fit that chain.
TEST_F(ControlFollowUpTest, EachRowDoesItsActionAndMovesItsWidget)
{
    const std::string bankPath = "/media/bank.tready";
    // Put in the bank before the loop because the last row, Load2, expects exactly this path on
    // deck B.
    ASSERT_TRUE(controller->settingsFiles()->mediaBank()->insertMediaPath(bankPath, 1));
    // The switches of the preferences flip whatever they were.
    const bool reverseBefore = defaults().boolForKey("reverseMIDIFader");
    const bool contourBefore = defaults().boolForKey("contourEnable");
    const bool upfaderExtBefore = defaults().boolForKey("upfaderUseExt");
    // The check is stored and called after the tick, so it sees the result of its own row. It
    // captures by reference, which works because the table and the loop live in the same function
    // as the captured values.
    struct Row {
        const char* key;
        double value;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"PlayReverseA", 1.0,
         [&] {
             // This row comes before PlayRateA, so the rate is still 1 and playing backwards gives
             // exactly -1.
             EXPECT_EQ(deck(0).timeSource()->velocity(), -1.0);  // backwards at the rate
             EXPECT_EQ(transport(0).transportPlayReverseButton()->state(), 1);
         }},
        {"PlayRateA", 0.75,
         [&] {
             // The control holds a portion of the knob's travel. With a knob running from -1 to 1,
             // 0.75 gives -1 + 0.75 * 2 = 0.5, and the rate is two to that power, about 1.414.
             EXPECT_DOUBLE_EQ(transport(0).transportRateKnob()->doubleValue(), 0.5);
             EXPECT_DOUBLE_EQ(deck(0).playRate(), std::pow(2.0, 0.5));
         }},
        {"PlayRateB", 0.5,
         [&] {
             // The middle of the travel gives knob value 0, and two to the power 0 is the normal
             // rate 1.
             EXPECT_DOUBLE_EQ(transport(1).transportRateKnob()->doubleValue(), 0.0);
             EXPECT_DOUBLE_EQ(deck(1).playRate(), 1.0);
             EXPECT_DOUBLE_EQ(deck(0).playRate(), std::pow(2.0, 0.5));  // deck A undisturbed
         }},
        {"RewindB", 1.0,
         [&] {
             EXPECT_TRUE(deck(1).isRewind());
             EXPECT_EQ(transport(1).transportRewindButton()->state(), 1);
         }},
        {"FastForwardA", 1.0,
         [&] {
             EXPECT_TRUE(deck(0).isFastForward());
             EXPECT_EQ(transport(0).transportFastForwardButton()->state(), 1);
         }},
        {"PlayForwardB", 0.0,
         [&] {
             // Here the value counts: 0.0 means off, unlike the preference switches further down,
             // which flip on a change. Deck B was left rewinding by the RewindB row and must now
             // stand still.
             EXPECT_FALSE(deck(1).timeSource()->isPlaying());
             EXPECT_EQ(transport(1).transportPlayForwardButton()->state(), 0);
         }},
        {"EjectA", 1.0, [&] { EXPECT_EQ(deck(0).mediaSource(), nullptr); }},
        {"LinkCueFader", 1.0,
         [&] {
             // A link shows in three places that must agree: the stored preference, the button and
             // the frame loop's own setting. The crossfader link is on by default, so this row
             // also shows it being switched off.
             EXPECT_TRUE(defaults().boolForKey("linkCueFaderToXFader"));
             EXPECT_EQ(transition().linkCueFaderButton()->state(), 1);
             EXPECT_FALSE(defaults().boolForKey("linkXFaderToXFader"));
             EXPECT_TRUE(controller->frameLoop()->settings().linkCueFader.load());
         }},
        {"LinkXFader", 1.0,
         [&] {
             EXPECT_TRUE(defaults().boolForKey("linkXFaderToXFader"));
             EXPECT_EQ(transition().linkXFaderButton()->state(), 1);
             EXPECT_FALSE(defaults().boolForKey("linkCueFaderToXFader"));  // at most one link
             EXPECT_EQ(transition().linkCueFaderButton()->state(), 0);
         }},
        {"LinkUpFaderB", 1.0,
         [&] {
             // The up-fader links stand outside the group in which one link excludes the others;
             // StoredLinksTest keeps this one on together with the cue-fader link.
             EXPECT_TRUE(defaults().boolForKey("linkUpfaderB"));
             EXPECT_EQ(transition().linkUpfaderBButton()->state(), 1);
             EXPECT_TRUE(controller->frameLoop()->settings().linkUpfaderB.load());
         }},
        {"AutoFadeDuration", 0.5,
         [&] {
             // The preference keeps the knob's exponent, not seconds: 0.5 stands for a fade of 4
             // seconds, as the AutoFadeDuration test below works out.
             EXPECT_FLOAT_EQ(defaults().floatForKey("autoFadeDurationNormalisedExponent"), 0.5f);
             EXPECT_DOUBLE_EQ(transition().autoFadeDuration()->doubleValue(), 0.5);
         }},
        {"AutoFadeBeatDuration", 0.5,
         [&] { EXPECT_EQ(transition().autoFadeBeatSelect()->selectedTag().value_or(-1), 4); }},
        {"AutoFadeUseBeatDuration", 1.0,
         [&] {
             // The beat pop-up and the duration knob exclude each other, so showing one has to
             // hide the other.
             EXPECT_TRUE(defaults().boolForKey("autofadeUsesBeatDuration"));
             EXPECT_FALSE(transition().autoFadeBeatSelect()->isHidden());
             EXPECT_TRUE(transition().autoFadeDuration()->isHidden());
         }},
        {"MapCrossfaderReverse", 1.0,
         [&] {
             // Compared with the value read before the loop, since the control flips the
             // preference instead of copying its 1.0. The control manager's own reverse setting
             // has to follow the preference.
             EXPECT_NE(defaults().boolForKey("reverseMIDIFader"), reverseBefore);
             EXPECT_EQ(controls->isReverseXFader(), !reverseBefore);
         }},
        {"ContourEnable", 1.0, [&] { EXPECT_NE(defaults().boolForKey("contourEnable"), contourBefore); }},
        {"CrossfaderContour", 0.25, [&] { EXPECT_FLOAT_EQ(defaults().floatForKey("contourX"), 0.25f); }},
        {"ExtUpfader", 1.0,
         [&] {
             EXPECT_NE(defaults().boolForKey("upfaderUseExt"), upfaderExtBefore);
             EXPECT_EQ(controller->frameLoop()->settings().useExternalControlUpfader.load(), !upfaderExtBefore);
         }},
        // The tab strips of the control and preset windows.
        {"TabA1Select", 1.0, [&] { EXPECT_EQ(controller->shellWindows()->deckTabs(0)->currentTab(), 1u); }},
        {"TabPresetSelect", 0.5, [&] { EXPECT_EQ(controller->shellWindows()->presetTabs()->currentTab(), 5u); }},
        // The crossfader is at deck A's end: deck B is off air and takes the load.
        {"Load2", 1.0, [&] { EXPECT_TRUE(test::waitForEvents([&] { return deck(1).mediaPath() == bankPath; })); }},
    };
    // The checks use EXPECT, so a failed row does not stop the later ones, and the trace adds the
    // row's key to its failure message.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        setAndTick(row.key, row.value);
        row.check();
    }
}

// A change is recognised by its time, not by its value. The first half ticks twice on one change,
// the second half puts two changes into one tick.
TEST_F(ControlFollowUpTest, AChangeIsAppliedOnceAndTwoChangesInATickCountAsOne)
{
    setAndTick("EjectA", 1.0);
    ASSERT_EQ(deck(0).mediaSource(), nullptr);
    // The deck is loaded again so that a second eject would be visible: if the next tick repeated
    // the old change, the source would be gone.
    deck(0).loadMedia(std::string("/media/again.tready"));
    ASSERT_TRUE(test::waitForEvents([&] { return deck(0).mediaSource() != nullptr; }));
    controller->pollingTimerFunction();  // the same change time: nothing
    EXPECT_NE(deck(0).mediaSource(), nullptr);

    // Auto-fade is a signal: off or on, a change starts a fade, and each further change turns it.
    test::writeControl(*controls, 8, 1.0);
    // No tick lies between the two writes, so the poll meets just the last value, 0.0. That still
    // has to start one fade.
    test::writeControl(*controls, 8, 0.0);
    controller->pollingTimerFunction();
    // Read after the tick that starts the fade, as the starting point. The mix grows toward deck
    // B, so a rise of more than 0.01 shows both that the fade runs and which way it goes.
    const double mixBefore = controller->deckManager()->getMix();
    EXPECT_TRUE(test::waitForEvents([&] { return controller->deckManager()->getMix() > mixBefore + 0.01; }))
        << "one fade toward deck B (two would have turned it back)";
}

// The same results as with the control table, reached through the widgets. The clicks build on
// each other: reverse, then forward, then pause.
TEST_F(ControlFollowUpTest, TransportButtonsAndLinkButtonsActAsTheirClicks)
{
    TransportViewObject& a = transport(0);
    test::clickWidget(*a.transportPlayReverseButton());
    EXPECT_EQ(deck(0).timeSource()->velocity(), -1.0);
    // Play forward while play reverse is on: reverse goes off and the deck plays forward; again: pause.
    test::clickWidget(*a.transportPlayForwardButton());
    EXPECT_EQ(a.transportPlayReverseButton()->state(), 0);
    EXPECT_EQ(deck(0).timeSource()->velocity(), 1.0);
    test::clickWidget(*a.transportPlayForwardButton());
    EXPECT_FALSE(deck(0).timeSource()->isPlaying());

    // The cue-fader link switches the other three off, in their buttons and their preferences.
    defaults().setBool(true, "linkXFaderToXFader");
    // The crossfader link was just set in the preferences, so this click has a link to switch off.
    test::clickWidget(*transition().linkCueFaderButton());
    EXPECT_TRUE(defaults().boolForKey("linkCueFaderToXFader"));
    for (const char* other : {"linkXFaderToXFader", "linkUpFadersToXFader", "linkXFaderToAutofade"})
        EXPECT_FALSE(defaults().boolForKey(other)) << other;
    // This button was never clicked; its state has to follow the preference that the other
    // button's click changed.
    EXPECT_EQ(transition().linkXFaderButton()->state(), 0);
    // Switching it off leaves the others off.
    test::clickWidget(*transition().linkCueFaderButton());
    // Having no link at all is allowed. The crossfader link, though on by default, must not come
    // back when the last link goes off.
    for (const char* link :
         {"linkXFaderToXFader", "linkCueFaderToXFader", "linkUpFadersToXFader", "linkXFaderToAutofade"})
        EXPECT_FALSE(defaults().boolForKey(link)) << link;
}

// Runs the same launch with links already stored, through the hook the base fixture calls just
// before it builds the controller.
class StoredLinksTest : public ControlFollowUpTest {
protected:
    void beforeLaunch() override
    {
        defaults().setBool(false, "linkXFaderToXFader");  // on by default, and then the only link
        defaults().setBool(true, "linkCueFaderToXFader");
        defaults().setBool(true, "linkUpfaderB");
    }
};

// One tick runs before the checks, so both the launch and the first poll must leave the stored
// links alone. A control that started at off and was taken for a change would switch them off.
TEST_F(StoredLinksTest, LaunchKeepsTheLinksTheUserLeftOn)
{
    controller->pollingTimerFunction();
    EXPECT_TRUE(defaults().boolForKey("linkCueFaderToXFader"));
    EXPECT_TRUE(defaults().boolForKey("linkUpfaderB"));
    EXPECT_EQ(transition().linkCueFaderButton()->state(), 1);
    EXPECT_EQ(transition().linkUpfaderBButton()->state(), 1);
    EXPECT_TRUE(controller->frameLoop()->settings().linkCueFader.load());
    // The definition is read directly from the shared table, so the lock is held around it. The
    // check is an EXPECT, which lets the unlock run even when it fails.
    controls->lockControlDefinitions();
    EXPECT_TRUE(controls->controlDefinition(2)->_boolValue) << "the control starts where its preference is";
    controls->unlockControlDefinitions();
}

// Up to one sixth the result is 6 * exponent, so 1/12 gives 0.5 seconds. Above that it is two to
// the power 6 * exponent - 1: 0.25 gives 2^0.5, 0.5 gives 2^2 = 4 and 1.0 gives 2^5 = 32. Both
// parts give 1 second where they meet.
TEST(AutoFadeDuration, GrowsLinearlyForASixthThenDoublesEachSixth)
{
    const struct {
        double exponent, seconds;
    } cases[] = {{0.0, 0.0}, {1.0 / 12, 0.5}, {1.0 / 6, 1.0}, {0.25, std::sqrt(2.0)}, {0.5, 4.0}, {1.0, 32.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(MixerPanels::autoFadeDurationForExponent(c.exponent), c.seconds, 1e-9) << c.exponent;
}

// The table alone, over the control table: which change runs, when, and in what order.
class ControlFollowUpTableTest : public ::testing::Test {
protected:
    // The definitions are made for one test and freed after it, so no value or change time passes
    // to the next test.
    void SetUp() override { createControlDefinitions(); }
    void TearDown() override { freeControlDefinitions(); }
    ControlManager controls;
    ControlFollowUp table;
    std::vector<std::string> ran;
};

TEST_F(ControlFollowUpTableTest, AChangeWithoutItsWidgetIsSeenAndNeverAppliedLate)
{
    test::writeControl(controls, 137, 1.0);  // the overlays window does not exist yet
    table.run(controls);
    // The action arrives after the change was already seen by a run. The next run finds no newer
    // change and must leave the action alone; only the write of 0.0 below sets it off.
    table.setAction(137, [&](const ControlDefinition&) { ran.push_back("image enable"); });
    table.run(controls);
    EXPECT_TRUE(ran.empty());
    test::writeControl(controls, 137, 0.0);
    table.run(controls);
    EXPECT_EQ(ran, std::vector<std::string>{"image enable"});
}

TEST_F(ControlFollowUpTableTest, DeferredActionsRunAfterTheLockInTheirOrderWithTheValueTheyHad)
{
    std::vector<bool> locked;
    // Registered in an order that is neither the expected one nor numeric. Each name is copied
    // into its action, because the actions run after this list is gone; the vectors and the
    // manager are captured by reference and outlive the run.
    for (const auto& [control, name] : std::vector<std::pair<ControlEnum, std::string>>{
             {35, "load 3"}, {31, "capture A"}, {30, "eject B"}, {23, "eject A"}, {89, "interface"}, {17, "restart A"}})
        table.setAction(control, [&, name = name](const ControlDefinition& definition) {
            // Records the value the action was handed, and next to it whether the table was locked
            // at that moment.
            ran.push_back(name + (definition._boolValue ? " on" : " off"));
            locked.push_back(controls.isLockedControlDefinitions());
        });
    // All six changes fall into one run. Control 30 alone gets 0.0, so "eject B off" shows that
    // each deferred action receives the value of its own control.
    for (ControlEnum control : {35u, 31u, 30u, 23u, 89u, 17u})
        test::writeControl(controls, control, control == 30 ? 0.0 : 1.0);
    table.run(controls);
    // Control 17 runs first, at once. The deferred ones follow in an order of their own: 89 comes
    // before 23, so it is not by control number.
    EXPECT_EQ(ran, (std::vector<std::string>{"restart A on", "interface on", "eject A on", "eject B off",
                                             "capture A on", "load 3 on"}));
    // Only the first action ran under the lock; the five deferred ones ran after it was released.
    EXPECT_EQ(locked, (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_TRUE(table.isDeferred(23));
    EXPECT_FALSE(table.isDeferred(17));
}

// The pop-up index is items * value rounded down and held to the last item: 4 * 0.49 = 1.96 gives
// 1, and 4 * 1.0 = 4 is held to 3. An empty pop-up has no item to choose and gives -1.
TEST(ControlValue, PopUpsAndSlidersTakeTheControlsPortion)
{
    const struct {
        int items;
        double value;
        int index;
    } popUps[] = {{4, 0.5, 2}, {4, 0.49, 1}, {4, 1.0, 3}, {4, 0.0, 0}, {1, 0.7, 0}, {0, 0.5, -1}};
    for (const auto& c : popUps) {
        ControlDefinition control{};
        control._doubleValue = c.value;
        EXPECT_EQ(ControlValue::popUpIndex(c.items, control), c.index) << c.items << " " << c.value;
    }
    ControlDefinition rate{};
    rate._doubleValue = 0.5;
    // Half of the way from -1 to 1 is -1 + 0.5 * 2 = 0, which floating point holds exactly, so a
    // plain comparison will do.
    EXPECT_EQ(ControlValue::sliderValue(-1.0, 1.0, rate), 0.0);
}

}  // namespace
}  // namespace prasket
