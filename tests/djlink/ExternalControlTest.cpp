// The front of the DJ-software link and the video-panel controls: what following no DJ software
// answers, how the selection connects and disconnects, and how knobs and buttons turn readings
// into control-table values.
#include <gtest/gtest.h>

#include "control/ControlDefinition.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"

namespace prasket::djlink {
namespace {

// An interface that records what the front asks of it.
class RecordingInterface : public ExternalControlInterface {
public:
    std::string controllerTitle() override { return "Recorder"; }
    bool connect() override
    {
        // Counts calls rather than state changes, so a needless connect on an already connected
        // interface would still show in the tests' numbers.
        ++connects;
        connected = true;
        return true;
    }
    void disconnect() override
    {
        ++disconnects;
        connected = false;
    }
    bool isConnected(bool) override { return connected; }
    double BPM(int deck) override { return 100.0 + deck; }
    // One input for the cue fader and none elsewhere, which sets a forwarded answer apart from the
    // defaults, where no fader is supported.
    unsigned numberOfSupportedControlInputs(unsigned fader) override { return fader == kCueFader ? 1 : 0; }
    bool connected = false;
    int connects = 0, disconnects = 0;
};

// Entry 0 is the program itself, entry 1 the interface handed in. With 0 selected the answers must
// be fixed ones: BPM(0) is 120, where the recorder would say 100.
TEST(ExternalControl, FollowingNoDJSoftwareAnswersTheDefaults)
{
    auto owned = std::make_unique<RecordingInterface>();
    ExternalControl front(std::move(owned));
    front.setSelectedController(0);
    EXPECT_FALSE(front.isConnected(true));
    EXPECT_EQ(front.connectionLevel(), -1.0);
    EXPECT_EQ(front.BPM(0), 120.0);
    EXPECT_EQ(front.outputLevel(1), -10000.0);
    // The f suffix matters: the default is the largest float widened to double, and the same
    // digits read as a double are a slightly different number, which would fail this exact
    // comparison.
    EXPECT_EQ(front.songLength(0), double(3.4028235e38f));
    // Joined, the three texts are empty only if each one is.
    EXPECT_EQ(front.getSongName(0) + front.getVideoPath(1) + front.getLibraryMatchForSong("a", "b", "c"), "");
    for (unsigned fader = 0; fader < 9; ++fader)
        EXPECT_FALSE(front.supportsControl(fader)) << fader;
    EXPECT_EQ(front.controllerTitle(0), "Prasket");
    EXPECT_EQ(front.controllerTitle(1), "Recorder");
    EXPECT_EQ(front.controllerTitle(2), "");
    EXPECT_EQ(front.numControllers(), 2u);
}

TEST(ExternalControl, SelectionDisconnectsTheOldAndConnectsTheNew)
{
    auto owned = std::make_unique<RecordingInterface>();
    // Taken before the move: ownership passes to front but the object stays where it is, so the
    // reference holds as long as front lives.
    RecordingInterface& recorder = *owned;
    ExternalControl front(std::move(owned));
    EXPECT_EQ(front.selectedController(), 1u);
    front.setSelectedController(1);  // the current one: nothing happens
    front.setSelectedController(2);  // out of range: nothing happens
    EXPECT_EQ(recorder.connects, 0);
    EXPECT_TRUE(front.connect());
    EXPECT_EQ(front.BPM(1), 101.0);                                           // forwarded
    EXPECT_TRUE(front.supportsControl(ExternalControlInterface::kCueFader));  // the base rule on the answer
    front.setSelectedController(0);
    EXPECT_EQ(recorder.disconnects, 1);
    front.setSelectedController(1);
    // One connect came from the explicit call and one from this selection; choosing entry 0 in
    // between added only a disconnect.
    EXPECT_EQ(recorder.connects, 2);
    EXPECT_TRUE(front.isConnected(false));
}

// The tests below use this as their clock. They set it outright or add to it, so none relies on
// where another left it.
double frozenTime = 10.0;
double frozenClock()
{
    return frozenTime;
}

TEST(PlatraControls, KnobsStepBySixAndStopAtTheirEnds)
{
    PlatraKnob knob([] { return frozenTime; });
    // A knob moves by the difference between readings, six per step. Primed at 0, reading 41 gives
    // 41 * 6 = 246, and 43 then adds 2 * 6.
    knob.primeSource(0);
    EXPECT_TRUE(knob.setSource(41));  // 246
    EXPECT_EQ(knob.value(), 246);
    frozenTime = 11.0;
    EXPECT_TRUE(knob.setSource(43));  // 258 is held at 255
    EXPECT_EQ(knob.value(), 255);
    EXPECT_EQ(knob.changeTime(), 11.0);
    frozenTime = 12.0;
    EXPECT_FALSE(knob.setSource(44));  // at its end: no change time
    EXPECT_EQ(knob.changeTime(), 11.0);
    EXPECT_FALSE(knob.setSource(44));

    PlatraKnob low([] { return frozenTime; });
    low.primeSource(0);
    low.setSource(2);   // 12
    low.setSource(-1);  // 12 - 18 held at 0
    EXPECT_EQ(low.value(), 0);
}

TEST(PlatraControls, ButtonsTogglePerPressAndStampEveryReading)
{
    // Reading 1 flips the value and reading 0 leaves it, so 1, 0, 1 gives 1, 1, 0. The release
    // still returns true and moves the change time.
    PlatraButton button([] { return frozenTime; });
    const struct {
        int32_t reading;
        int32_t value;
    } steps[] = {{1, 1}, {0, 1}, {1, 0}};
    for (const auto& step : steps) {
        frozenTime += 1.0;
        EXPECT_TRUE(button.setSource(step.reading));
        EXPECT_EQ(button.value(), step.value);
        EXPECT_EQ(button.changeTime(), frozenTime);
    }
    EXPECT_FALSE(button.setSource(1));  // the same reading again
}

TEST(PlatraControls, SlotsFeedTheControlTableOnlyWhenNewer)
{
    // Definitions and link share one clock because a slot's change time is compared with a
    // definition's stamp. The definitions must exist before controlDefinitionAt is asked for them.
    setControlClock(&frozenClock);
    createControlDefinitions();
    PlatraLinkSettings settings;
    settings.clock = [] { return frozenTime; };
    PlatraExternalControl link(settings);
    EXPECT_EQ(link.control(1), nullptr);
    EXPECT_FALSE(link.hasNewValue(36, 0.0));
    EXPECT_EQ(link.getDoubleValue(1), 0.0);

    ControlDefinition* mixMode = controlDefinitionAt(5);  // MixMode
    ControlDefinition* linkXFader = controlDefinitionAt(control::LinkXFader);
    frozenTime = 20.0;
    link.control(32)->setSource(43);  // the video fader knob to 255
    link.control(8)->setSource(1);    // the crossfader link button on
    EXPECT_EQ(link.getDoubleValue(32), 1.0);
    // Moves past the slots' change time of 20, so the stamp of 21 below shows that a definition
    // takes the time of its update, not of the reading.
    frozenTime = 21.0;
    for (auto [definition, slot] : {std::pair{mixMode, 32u}, std::pair{linkXFader, 8u}})
        link.updateControlDefinition(definition, slot);
    EXPECT_EQ(mixMode->_doubleValue, 1.0);
    EXPECT_TRUE(linkXFader->_boolValue);
    EXPECT_EQ(controlDefinitionUpdateFlag(mixMode), 21.0);

    // Not newer than the definition's stamp: left alone.
    setControlDefinitionValue(mixMode, 0.25);
    // The slot last changed at 20 and the definition is stamped 21, so the knob's 1.0 must not
    // replace 0.25.
    link.updateControlDefinition(mixMode, 32);
    EXPECT_EQ(mixMode->_doubleValue, 0.25);
    link.updateControlDefinition(nullptr, 32);
    // Definitions and clock outlive the test body; left in place, they would carry over into later
    // tests.
    freeControlDefinitions();
    setControlClock(nullptr);
}

}  // namespace
}  // namespace prasket::djlink
