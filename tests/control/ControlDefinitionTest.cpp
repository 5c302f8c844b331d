/*
 * Exercises the table of control definitions: its defaults, clamped value writes, stepping, and
 * the two time stamps on each entry. The broadcast stamp follows value changes and touches, while
 * the update stamp moves on a touch and is what a polling consumer compares with the last one it
 * applied. The fixture builds the table before a test and frees it afterwards, and all expected
 * stamps come from a fake clock that the tests advance by hand. Keys are turned into entry numbers
 * by ControlKeyUtils.
 */
#include <gtest/gtest.h>

#include <map>

#include "control/ControlDefinition.h"

using namespace prasket;

namespace {

double fakeNow = 100.0;
// A plain function over a global, because setControlClock is given a function's address; tests
// move time by assigning fakeNow.
double fakeClock()
{
    return fakeNow;
}

// A fresh table for each test, stamped by a clock that only moves when the test moves it.
class ControlTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 100.0;
        setControlClock(&fakeClock);
        createControlDefinitions();
        // A fatal failure here makes googletest skip the test body, so the tests can use entries
        // without first checking for a table.
        ASSERT_NE(controlDefinitionAt(0), nullptr);
    }
    void TearDown() override
    {
        freeControlDefinitions();
        // The clock is global state, so the fake one must not stay installed for later tests in
        // the same program.
        setControlClock(nullptr);
    }
    static ControlDefinition* entry(const char* key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key));
    }
};

}  // namespace

// Runs without the fixture, so no table exists. Lookups and initialisation answer null, and since
// callers may pass that null straight on, writing, touching and stepping must accept it.
TEST(ControlTableLifecycle, NoTableMeansNoEntriesAndWritesDoNothing)
{
    EXPECT_EQ(controlDefinitionAt(0), nullptr);
    EXPECT_EQ(initControlDefinitionValue(0, ControlTypeRange, 0.3), nullptr);
    setControlDefinitionValue(nullptr, 0.7);
    touchControlDefinition(nullptr);
    stepControlDefinition(nullptr, true);
    EXPECT_EQ(controlDefinitionUpdateFlag(nullptr), 0.0);
}

TEST_F(ControlTable, EveryEntryKnowsItsNumberAndTheTypesAddUp)
{
    std::map<int32_t, int> typeCounts;
    for (ControlEnum number = 0; number < kControlCount; ++number) {
        const ControlDefinition* cdef = controlDefinitionAt(number);
        EXPECT_EQ(cdef->_key, number);
        // The on flag mirrors the value with a strict comparison: exactly 0.5 counts as off.
        EXPECT_EQ(cdef->_boolValue, cdef->_doubleValue > 0.5) << number;
        EXPECT_EQ(cdef->_updateFlag, 0.0);
        ++typeCounts[cdef->_type];
    }
    // The three counts add up to 249 + 804 + 325 = 1378, the size of the whole table, so no entry
    // has some other type. Adding a control means raising the count of its type here.
    EXPECT_EQ(typeCounts[ControlTypeRange], 249);
    EXPECT_EQ(typeCounts[ControlTypeSignal], 804);
    EXPECT_EQ(typeCounts[ControlTypeSwitch], 325);
    EXPECT_EQ(controlDefinitionAt(kNoControl), nullptr);
}

TEST_F(ControlTable, DefaultsHoldRightAfterCreation)
{
    struct Case {
        const char* key;
        ControlType type;
        double value;
        // Number of steps between 0 and 1, not of positions: 2 steps give the positions 0, 0.5 and
        // 1. With wraps set, stepping past one end continues at the other.
        uint32_t steps;
        bool wraps;
    };
    const Case cases[] = {
        {"XFader", ControlTypeRange, 1.0, 2, false},
        {"UpFaderA", ControlTypeRange, 1.0, 1, false},
        {"PlayForwardB", ControlTypeSwitch, 1.0, 1, false},
        {"EjectB", ControlTypeSignal, 0.0, 1, false},
        {"SamplePitch1", ControlTypeRange, 0.5, 1, false},
        {"SampleBank1", ControlTypeSwitch, 1.0, 1, false},
        {"SampleOutputM", ControlTypeSwitch, 1.0, 1, false},
        {"MixerFXWindowDisplay", ControlTypeSwitch, 0.0, 1, false},
        {"ImageOverlayOutput", ControlTypeRange, 0.0, 3, false},
        {"TextOverlayOutput", ControlTypeRange, 0.0, 3, false},
        {"TabPresetSelect", ControlTypeRange, 0.0, 9, true},
        {"PresetMediaBankBankDown", ControlTypeSignal, 0.0, 1, false},
        {"PresetSampleBanksListB6", ControlTypeRange, 0.0, 1, false},
        {"PresetQCOverlayIndividualBankMappings", ControlTypeSwitch, 0.0, 1, false},
        {"PresetB6SampleBanks12", ControlTypeSignal, 0.0, 1, false},
        {"FXSequencerEnableRow1", ControlTypeSwitch, 1.0, 1, false},
        {"MixerFXHi1", ControlTypeRange, 0.5, 1, false},
        {"MixerFXFXEnable2", ControlTypeSwitch, 1.0, 1, false},
        {"POS32", ControlTypeRange, 0.0, 1, false},
        {"ShiftButton1", ControlTypeSwitch, 0.0, 1, false},
    };
    for (const Case& c : cases) {
        const ControlDefinition* cdef = entry(c.key);
        ASSERT_NE(cdef, nullptr) << c.key;
        EXPECT_EQ(cdef->_type, c.type) << c.key;
        EXPECT_EQ(cdef->_doubleValue, c.value) << c.key;
        EXPECT_EQ(cdef->_steps, c.steps) << c.key;
        EXPECT_EQ(cdef->_loopSteps, c.wraps) << c.key;
    }
}

TEST_F(ControlTable, ValueWritesClampAndStampOnlyRealChanges)
{
    struct Case {
        double before;
        double written;
        double stored;
        bool on;
        bool stamps;
    };
    const Case cases[] = {
        {0.0, 1.7, 1.0, true, true}, {0.5, -0.2, 0.0, false, true}, {0.0, 0.5, 0.5, false, true},
        {0.5, 0.6, 0.6, true, true}, {0.3, 0.4, 0.4, false, true},  {0.4, 0.4, 0.4, false, false},
    };
    ControlDefinition* cdef = entry("MixMode");
    for (const Case& c : cases) {
        setControlDefinitionValue(cdef, c.before);
        // The first write may itself stamp the entry. Moving the clock between the writes lets the
        // check below tell the second stamp from the first.
        fakeNow += 1.0;
        setControlDefinitionValue(cdef, c.written);
        EXPECT_EQ(cdef->_doubleValue, c.stored) << c.written;
        EXPECT_EQ(cdef->_boolValue, c.on) << c.written;
        // Writing 0.4 over 0.4 leaves the older stamp in place, whereas 0.3 to 0.4 stamps although
        // the on flag stays false.
        EXPECT_EQ(cdef->_broadcastFlag == fakeNow, c.stamps) << c.before << " -> " << c.written;
        EXPECT_EQ(cdef->_updateFlag, 0.0) << "a value write alone never stamps the update time";
    }
}

TEST_F(ControlTable, SignalsFireOnlyByBeingTouched)
{
    ControlDefinition* cdef = entry("CutToA");
    // Switching a signal on changes its flag but leaves the broadcast stamp at 0, unlike a value
    // write on a range. Only the touch below sets both stamps.
    setControlDefinitionOn(cdef, true);
    EXPECT_TRUE(cdef->_boolValue);
    EXPECT_EQ(cdef->_broadcastFlag, 0.0);
    touchControlDefinition(cdef);
    EXPECT_EQ(cdef->_broadcastFlag, 100.0);
    EXPECT_EQ(cdef->_updateFlag, 100.0);
    fakeNow = 101.0;
    setControlDefinitionBroadcastFlag(cdef);
    EXPECT_EQ(cdef->_broadcastFlag, 101.0);
}

TEST_F(ControlTable, StepsWithAndWithoutLooping)
{
    struct Case {
        uint32_t steps;
        bool loop;
        double from;
        bool up;
        double to;
    };
    // A step moves by 1/steps: with 4 steps, 0.25 goes up to 0.5. A value between positions goes
    // to the next one in that direction, so with 3 steps 0.5 goes down to 1/3. At an end the value
    // stays put unless looping is on, and 0 steps behaves like 1, jumping straight to 0 or 1.
    const Case cases[] = {
        {9, true, 8.0 / 9.0, true, 1.0}, {9, true, 1.0, true, 0.0},   {9, true, 0.0, false, 1.0},
        {3, false, 0.0, false, 0.0},     {3, false, 1.0, true, 1.0},  {3, false, 0.5, false, 1.0 / 3.0},
        {1, false, 0.2, true, 1.0},      {1, false, 0.8, false, 0.0}, {1, true, 1.0, true, 0.0},
        {0, false, 0.3, true, 1.0},      {0, false, 0.3, false, 0.0}, {4, false, 0.25, true, 0.5},
    };
    ControlDefinition* cdef = entry("FXA1Select");
    for (const Case& c : cases) {
        setControlDefinitionSteps(cdef, c.steps);
        setControlDefinitionWrap(cdef, c.loop);
        setControlDefinitionValue(cdef, c.from);
        fakeNow += 1.0;
        stepControlDefinition(cdef, c.up);
        EXPECT_DOUBLE_EQ(cdef->_doubleValue, c.to) << c.steps << " steps from " << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(cdef->_boolValue, c.to > 0.5);
        // A step that is stopped at an end changes no value and so must not stamp, as with 3 steps
        // from 0 down.
        EXPECT_EQ(cdef->_broadcastFlag == fakeNow, c.to != c.from);
    }
    // The last case left the entry with 4 steps. A single step covers the whole range and does not
    // count as stepped.
    EXPECT_TRUE(controlDefinitionIsStepped(cdef));
    setControlDefinitionSteps(cdef, 1);
    EXPECT_FALSE(controlDefinitionIsStepped(cdef));
}

// A consumer in the manner of the poll: it applies an entry when its update time is newer than
// the last one it applied.
TEST_F(ControlTable, ConsumerSeesEachTouchExactlyOnceEvenWithinOneClockReading)
{
    ControlDefinition* cdef = entry("FXA1Mix");
    double lastApplied = 0.0;
    int applied = 0;
    // The comparison is strict, so two touches with equal stamps would be seen as one; touching
    // must therefore always raise the update time.
    auto poll = [&] {
        if (cdef->_updateFlag > lastApplied) {
            lastApplied = cdef->_updateFlag;
            ++applied;
        }
    };
    poll();
    EXPECT_EQ(applied, 0);
    for (int touch = 1; touch <= 3; ++touch) {  // three touches while the clock stands still
        setControlDefinitionValue(cdef, 0.1 * touch);
        touchControlDefinition(cdef);
        poll();
        poll();
        EXPECT_EQ(applied, touch);
    }
    // The first touch takes the clock's 100.0; the next two find the clock unmoved and nudge the
    // stamp past its previous value, together by 0.00002.
    EXPECT_NEAR(cdef->_updateFlag, 100.00002, 1e-9);
    EXPECT_EQ(cdef->_broadcastFlag, cdef->_updateFlag);
    fakeNow = 200.0;
    touchControlDefinition(cdef);
    poll();
    EXPECT_EQ(applied, 4);
    // Once the clock has moved past the nudged stamp, its reading is taken as it is.
    EXPECT_EQ(cdef->_updateFlag, 200.0);
}
