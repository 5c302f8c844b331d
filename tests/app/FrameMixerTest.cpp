// The mixer half of the frame, run frame by frame over the real control table, deck manager,
// auto-fade and contours, with a scripted stand-in for the DJ software.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/AutoFadeController.h"
#include "app/ContourManager.h"
#include "app/DeckManager.h"
#include "app/FrameMixer.h"
#include "control/ControlDefinitionDefaults.h"
#include "control/ControlManager.h"
#include "media/TimeSource.h"
#include "MixerFrameHelpers.h"
#include "TestMediaSources.h"

namespace prasket {
namespace {

using platform::DisplayLinkTimeStamp;
using test::ClockedSource;
using test::stamp;

// The DJ software as a script: the test sets what it answers.
class ScriptedDJ : public ExternalControlInterface {
public:
    bool isConnected(bool) override { return connected; }
    double BPM(unsigned deck) override { return bpm[deck]; }
    double songPosition(unsigned deck) override { return position[deck]; }
    double songVelocity(unsigned deck) override { return velocity[deck]; }
    // Upfaders are reported as unsupported even though faderValue() would answer for them, so the
    // tests move upfaders through the deck manager or through touched controls.
    bool supportsControl(unsigned fader) override { return fader == kCrossfader || fader == kCueFader; }
    int numberOfSupportedControlInputs(unsigned fader) override { return fader == kUpfader ? 2 : 1; }
    // The crossfader and cue fader are shared by both decks, so `deck` matters for the upfaders
    // alone; an unknown fader reads 0.
    double faderValue(unsigned deck, unsigned fader) override
    {
        if (fader == kCrossfader) return crossfader;
        if (fader == kCueFader) return cuefader;
        return fader == kUpfader ? upfader[deck] : 0.0;
    }

    bool connected = true;
    double bpm[2] = {120.0, 120.0};
    double position[2] = {0.0, 0.0};
    double velocity[2] = {0.0, 0.0};
    double crossfader = 0.5;
    double cuefader = 0.5;
    double upfader[2] = {1.0, 1.0};
};

// The two value methods answer differently on purpose, so a test can tell which one the mixer
// used: 0.25 for a transition chosen by the user, tag / 100 for a drawn one, such as 0.07 for tag
// 7.
class ScriptedTransition : public TransitionSlot {
public:
    uint32_t SAFESelectTag() override { return tag; }
    double SAFEValue1() override { return 0.25; }
    bool SAFEShouldUpdateRandomTransition() override { return shouldUpdate; }
    void setUpdateRandomTransition(bool update) override { shouldUpdate = update; }
    double SAFEValue1ForTransition(uint32_t forTag) override { return forTag / 100.0; }
    uint32_t tag = 1;
    // Works in both directions: a test sets it to ask for a new draw, and the mixer clears it
    // through setUpdateRandomTransition() once the request is handled.
    bool shouldUpdate = false;
};

class RandomList : public RandomTransitionChoice {
public:
    std::optional<std::vector<uint32_t>> randomBlendTagArray() override { return tags; }
    void randomBlendTagSelected(uint32_t tag) override { shown = tag; }
    // No value means there is no table at all, which the mixer treats differently from a table
    // that is present but empty.
    std::optional<std::vector<uint32_t>> tags;
    uint32_t shown = 0;
};

class FrameMixerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The control table has to exist before touch() looks up a definition in it; TearDown()
        // frees it again, so each test starts with fresh definitions.
        createControlDefinitions();
        decks.setIsSmoothed(false);
        decks.setMix(0.0);
        MixerParts parts;
        parts.deckManager = &decks;
        parts.autoFadeController = &fade;
        parts.contourManager = &contours;
        parts.controlManager = &controls;
        parts.services.externalControl = &dj;
        parts.services.transitionManager = &transition;
        parts.services.randomTransitions = &randomList;
        mixer.setParts(parts);
        // Set after the mixer was built, yet still effective: the mixer works on this same
        // settings object, which is why tests can switch options between two frames.
        settings.useExternalControl = true;
    }
    void TearDown() override { freeControlDefinitions(); }

    // One frame whose output is `lookAhead` after now; answers the frame's mixer state.
    const MixerFrame& frame(double nowSeconds = 100.0, double lookAhead = 1.0 / 60.0)
    {
        time = nowSeconds;
        // The same `last` goes into each run. With the default arguments the time stands still at
        // 100 s from frame to frame, so a changed result comes from the inputs a test altered and
        // not from the clock.
        mixer.run(stamp(nowSeconds + lookAhead), stamp(nowSeconds), nowSeconds, sources, last);
        return last;
    }

    // Another source changes a control (as the interface or MIDI would).
    void touch(ControlEnum control, double value)
    {
        // The value and its change stamp are written under one lock, so a reader holding that lock
        // cannot see the new value with the old stamp.
        controls.lockControlDefinitions();
        ControlDefinition* definition = controls.controlDefinition(control);
        setControlDefinitionValue(definition, value);
        touchControlDefinition(definition);
        // The crossfader's definition is also handed to the mixer, and only after the value and
        // stamp are set, so that what the mixer receives carries both.
        if (control == control::XFader) mixer.copyXFaderDefinition(*definition);
        controls.unlockControlDefinitions();
    }

    // Declared before `mixer`, because members are constructed in order of declaration and the
    // mixer's constructor takes it.
    FrameSettings settings;
    FrameMixer mixer{settings};
    DeckManager decks;
    AutoFadeController fade;
    ContourManager contours;
    ControlManager controls;
    ScriptedDJ dj;
    ScriptedTransition transition;
    RandomList randomList;
    std::array<std::shared_ptr<MediaSource>, 2> sources;
    MixerFrame last;
    double time = 0.0;
};

TEST_F(FrameMixerTest, FrameTimeCountsFromTheFirstFrameAndLookAheadIsClamped)
{
    struct Case {
        double now, output;
        bool nowValid, outputValid;
        double frameTime, lookAhead;
    };
    // The rows build on each other and must keep their order. The first fixes the start at its
    // output time, 10.01, and later rows are measured from there: output 11.6 gives 11.6 - 10.01 =
    // 1.59.
    const Case cases[] = {
        {10.0, 10.01, true, true, 0.0, 0.01},  // the first frame starts the frame clock
        {11.0, 11.01, true, true, 1.0, 0.01}, {11.0, 11.6, true, true, 1.59, 0.0},  // more than 0.5 s ahead
        {11.0, 10.9, true, true, 0.89, 0.0},                                        // output before now
        {9.0, 9.01, true, true, 9.01, 0.01},   // before the first frame: the output seconds
        {12.0, 12.01, false, true, 2.0, 0.0},  // no valid now: no look-ahead
        {12.0, 12.01, true, false, 0.0, 0.0},  // no valid output: output seconds 0
    };
    for (const Case& c : cases) {
        mixer.run(stamp(c.output, c.outputValid), stamp(c.now, c.nowValid), c.now, sources, last);
        EXPECT_NEAR(last.clock.frameTime, c.frameTime, 1e-9) << c.now << " " << c.output;
        EXPECT_NEAR(last.clock.lookAhead, c.lookAhead, 1e-9) << c.now << " " << c.output;
    }
    // Neither the frame from before the start nor the ones with an invalid stamp moved the start
    // time.
    EXPECT_EQ(mixer.startTime(), 10.01);
}

TEST_F(FrameMixerTest, FollowingDeckIsSetToTheDJPositionMovedByClampedVelocity)
{
    auto deckA = std::make_shared<ClockedSource>(), deckB = std::make_shared<ClockedSource>();
    sources = {deckA, deckB};
    struct Case {
        double position, velocity, lookAhead, expected;
    };
    // The expected time is the position plus the velocity, held to -2..2, times the look-ahead,
    // and not below 0. Velocity 5 over 0.1 s gives 10 + 2 x 0.1 = 10.2; position -1 gives -0.9,
    // which becomes 0.
    const Case cases[] = {
        {10.0, 1.0, 0.1, 10.1}, {10.0, 5.0, 0.1, 10.2},  // velocity held to 2
        {10.0, -5.0, 0.1, 9.8}, {10.0, 1.0, 0.6, 10.0},  // look-ahead beyond 0.5 s moves nothing
        {-1.0, 1.0, 0.1, 0.0},                           // before the song's start: 0
    };
    for (const Case& c : cases) {
        dj.position[0] = c.position;
        dj.velocity[0] = c.velocity;
        frame(100.0, c.lookAhead);
        EXPECT_NEAR(deckA->mediaTime, c.expected, 1e-6) << c.position << " " << c.velocity << " " << c.lookAhead;
        EXPECT_EQ(deckA->logic, kTimeLogicAbsolute);
        EXPECT_EQ(deckA->externalVelocity, c.velocity);  // the raw velocity, not the clamped one
    }
    // Without the DJ software both decks run on their own clocks from the output time.
    dj.connected = false;
    frame(200.0, 0.01);
    EXPECT_EQ(deckB->logic, kTimeLogicRelative);
    EXPECT_NEAR(deckB->mediaTime, 200.01, 1e-6);
    EXPECT_EQ(last.bpm[0], 120.0);
}

TEST_F(FrameMixerTest, DJCrossfaderGoesThroughTheCutCurveAndCanBeReversed)
{
    // A cut of 0.1 makes the outer tenth at each end count as fully open or closed and stretches
    // the rest over 0..1: fader 0.3 gives (0.3 - 0.1) / 0.8 = 0.25. Reversal comes after the
    // curve, turning that into 0.75.
    settings.useExternalControlCrossfader = true;
    settings.externalXFaderCut = 0.1;
    struct Case {
        bool reverse;
        double fader, position;
    };
    // The first value differs from the 0.5 taken as last read at start: only a change acts.
    const Case cases[] = {{false, 0.05, 0.0}, {false, 0.5, 0.5}, {false, 0.95, 1.0},
                          {false, 0.3, 0.25}, {true, 0.95, 0.0}, {true, 0.3, 0.75}};
    for (const Case& c : cases) {
        settings.reverseXFader = c.reverse;
        dj.crossfader = c.fader;
        frame();
        EXPECT_NEAR(mixer.externalXFaderPosition(), c.position, 1e-9) << c.fader << (c.reverse ? " reversed" : "");
    }
}

TEST_F(FrameMixerTest, LinkedCrossfaderMovesTheMixOnlyWhenItMoves)
{
    settings.useExternalControlCrossfader = true;
    settings.linkXFader = true;
    dj.crossfader = 0.3;
    frame();
    EXPECT_DOUBLE_EQ(decks.getMix(), 0.3);
    decks.setMix(0.8);  // the interface moves the mix
    // The DJ crossfader rests at 0.3 during these two frames. If its position were applied on each
    // frame instead of on a change, the mix would jump back from 0.8.
    frame();
    frame();
    EXPECT_DOUBLE_EQ(decks.getMix(), 0.8);
    dj.crossfader = 0.6;
    frame();
    EXPECT_DOUBLE_EQ(decks.getMix(), 0.6);

    // The crossfader control acts the same way, through its change stamp.
    touch(control::XFader, 0.2);
    frame();
    EXPECT_DOUBLE_EQ(decks.getMix(), 0.2);
    decks.setMix(0.9);
    frame();
    EXPECT_DOUBLE_EQ(decks.getMix(), 0.9);
}

TEST_F(FrameMixerTest, LinkedUpfadersSetTheMixAndShowBothDecksAtFullLevel)
{
    settings.useExternalControlCrossfader = true;
    settings.linkUpFaders = true;
    struct Case {
        double crossfader, upA, upB, mix;
    };
    // Between the crossfader's ends the mix is B's share of the upfaders, 0.6 / (0.2 + 0.6) =
    // 0.75, whatever the crossfader reads. With both upfaders down there is no share to compute
    // and the mix is 0.5. At either end the crossfader decides.
    const Case cases[] = {{0.3, 0.2, 0.6, 0.75}, {0.3, 0.0, 0.0, 0.5}, {1.0, 0.2, 0.6, 1.0}, {0.0, 0.5, 0.5, 0.0}};
    for (const Case& c : cases) {
        dj.crossfader = c.crossfader;
        decks.setUpfader(c.upA, 0);
        decks.setUpfader(c.upB, 1);
        frame();
        EXPECT_NEAR(decks.getMix(), c.mix, 1e-6) << c.crossfader << " " << c.upA << " " << c.upB;
        // The upfader levels have already gone into the mix, so the decks themselves are shown at
        // full level; applying them here too would count them twice.
        EXPECT_EQ(last.upfader[0], 1.0);
        EXPECT_EQ(last.upfader[1], 1.0);
    }
}

TEST_F(FrameMixerTest, WithBothLinksACrossfaderThatLeavesTheMixAloneLetsTheUpfadersDrive)
{
    settings.linkXFader = true;
    settings.linkUpFaders = true;
    touch(control::XFader, 0.3);
    frame();
    // Both upfaders are still at 1, which would give 1 / 2 = 0.5, so reading 0.3 shows that the
    // crossfader won this frame.
    ASSERT_NEAR(decks.getMix(), 0.3, 1e-6) << "a crossfader move sets the mix";
    decks.setUpfader(0.2, 0);
    decks.setUpfader(0.6, 1);
    touch(control::XFader, 0.3);  // moved again, but to where the mix already is
    frame();
    EXPECT_NEAR(decks.getMix(), 0.75, 1e-6) << "the upfaders set the mix";
    EXPECT_EQ(last.upfader[0], 1.0);
    EXPECT_EQ(last.upfader[1], 1.0);
}

TEST_F(FrameMixerTest, ControlsAreTakenOverOncePerChange)
{
    settings.linkUpfaderA = true;
    touch(FrameMixer::kCutToB, 1.0);
    frame();
    EXPECT_DOUBLE_EQ(decks.getSmoothedMix(), 1.0);
    // The cut control still holds 1.0, but its stamp has not changed since the last frame, so this
    // newer mix must survive.
    decks.setSmoothedMix(0.3);
    frame();
    EXPECT_DOUBLE_EQ(decks.getSmoothedMix(), 0.3);

    touch(FrameMixer::kUpFaderA, 0.4);
    touch(FrameMixer::kUpFaderB, 0.7);  // deck B is not linked
    frame();
    EXPECT_DOUBLE_EQ(decks.getUpfader(0), 0.4);
    EXPECT_DOUBLE_EQ(decks.getUpfader(1), 1.0);
    EXPECT_NEAR(last.upfader[0], 0.4, 1e-6);  // through the contour in single precision
    // The same rule for an upfader: the control's old 0.4 must not overwrite a level set later
    // from elsewhere.
    decks.setUpfader(0.9, 0);
    frame();
    EXPECT_DOUBLE_EQ(decks.getUpfader(0), 0.9);
}

TEST_F(FrameMixerTest, HoldAndCutFollowTheEndTheCrossfaderLastTouched)
{
    // The results depend on the path, not just the mix. Hold is the end last reached, so it
    // changes only on arriving at 1.0 or 0.0. Cut equals that end while the mix rests on it and
    // becomes the opposite deck as soon as the mix leaves: 0.01 after 0 gives 1, 0.99 after 1
    // gives 0.
    const float mixes[] = {0.0f, 0.01f, 0.5f, 1.0f, 0.99f, 0.0f};
    const int cut[] = {0, 1, 1, 1, 0, 0};
    const int hold[] = {0, 0, 0, 1, 1, 0};
    for (int i = 0; i < 6; ++i) {
        decks.setSmoothedMix(mixes[i]);
        frame();
        EXPECT_EQ(mixer.cutIndex(), cut[i]) << "mix " << mixes[i];
        EXPECT_EQ(mixer.holdIndex(), hold[i]) << "mix " << mixes[i];
    }
}

TEST_F(FrameMixerTest, RandomTransitionIsDrawnFromTheEnabledList)
{
    mixer.setRandom([] { return 4L; });
    transition.tag = FrameMixer::kRandomTransition;
    struct Case {
        std::optional<std::vector<uint32_t>> tags;
        uint32_t drawn;
    };
    const Case cases[] = {{std::vector<uint32_t>{3, 7, 9}, 7},  // 4 mod 3 = 1
                          {std::nullopt, 7},                    // no table: the last draw stays
                          {std::vector<uint32_t>{}, 1}};        // an empty table: Dissolve
    for (const Case& c : cases) {
        randomList.tags = c.tags;
        transition.shouldUpdate = true;
        // Cleared before each frame, so the check below proves that this frame raised it, even in
        // the case where the previous draw is kept.
        mixer.updateRandomTransitionUIElement() = false;
        frame();
        EXPECT_EQ(last.transitionTag, c.drawn);
        EXPECT_DOUBLE_EQ(last.transitionValue, c.drawn / 100.0);
        EXPECT_FALSE(transition.shouldUpdate);
        EXPECT_TRUE(mixer.updateRandomTransitionUIElement().load());
    }
    // Still 7 although the last case ended on tag 1: the fallback for an empty table is not
    // reported to the list as a selection.
    EXPECT_EQ(randomList.shown, 7u);
    // A chosen transition is taken as it is.
    transition.tag = 4;
    frame();
    EXPECT_EQ(last.transitionTag, 4u);
    // 0.25 comes from SAFEValue1(); the per-tag lookup would have given 4 / 100 = 0.04.
    EXPECT_DOUBLE_EQ(last.transitionValue, 0.25);
}

TEST_F(FrameMixerTest, StoppedDeckOnAirStartsAFadeTowardThePlayingDeck)
{
    settings.autofadeUsingVelocity = true;
    dj.velocity[0] = 0.0;
    dj.velocity[1] = 1.0;
    // Deck A is already stopped here but off air, so nothing happens. Only the mix changes before
    // the second frame, which shows that the fade depends on which deck is on air.
    decks.setSmoothedMix(1.0);
    frame();
    EXPECT_FALSE(fade.fading());  // already on deck B
    decks.setSmoothedMix(0.0);
    frame();
    EXPECT_TRUE(fade.fading());
    EXPECT_FALSE(fade.fadingLeft());
}

TEST_F(FrameMixerTest, PresetTargetsResolveAgainstTheMix)
{
    struct Case {
        uint32_t target;
        double mix;
        uint32_t resolved;
    };
    // Targets 0 and 2 stand for themselves. Target 3 resolves to the deck the mix is away from and
    // 4 to the deck it is on, so at mix 0 they give 1 and 0; halfway both give 2. The unknown
    // target 7 also gives 2.
    const Case cases[] = {{0, 0.5, 0}, {2, 1.0, 2}, {3, 0.0, 1}, {3, 0.5, 2}, {3, 1.0, 0},
                          {4, 0.0, 0}, {4, 0.5, 2}, {4, 1.0, 1}, {7, 0.0, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(FrameMixer::actualPresetTargetFor(c.target, c.mix), c.resolved) << c.target << " " << c.mix;
}

}  // namespace
}  // namespace prasket
