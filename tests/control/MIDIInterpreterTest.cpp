// The MIDI interpreter without ports: messages go through MIDIControl's parser into its queue,
// the manager drains it, and the control table shows the result. The control clock is held
// still so that change times and ramps are exact.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ControlTableFixture.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"

using namespace prasket;

namespace {

// Seconds on the held control clock. It sits at namespace scope so that the captureless lambda
// installed in SetUp can read it, and tests move time simply by assigning to it.
double fakeNow = 100.0;

// Each test gets its own manager and its own MIDIControl. A test maps a control, sends bytes and
// polls; the table entry changes only in poll(), so a check placed between send() and poll() would
// still see the old value.
class Interpreter : public test::WithControlTable {
protected:
    ControlManager manager;
    std::shared_ptr<MIDIControl> midi = std::make_shared<MIDIControl>(MIDIControl::Backend::None);

    void SetUp() override
    {
        WithControlTable::SetUp();
        // The variable outlives the fixture and earlier tests leave it advanced, so each test
        // starts again from 100.
        fakeNow = 100.0;
        // The lambda reads fakeNow at every call, so later assignments take effect without
        // installing the clock again.
        setControlClock([] { return fakeNow; });
        manager.lockObject();
        manager.setMIDIControl(midi);
        manager.unlockObject();
    }
    void TearDown() override
    {
        // The clock setting is not tied to this object. Left installed, the frozen time would
        // carry over to later tests in the same process.
        setControlClock(nullptr);
        WithControlTable::TearDown();
    }

    // Goes from key text to control number to table entry. The pointer refers to the shared table
    // itself, so tests see what poll() wrote by reading its fields directly.
    static ControlDefinition* entry(const std::string& key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key));
    }

    // Fills in the mapping before adding it under the manager's lock. The returned pointer is the
    // same object that was handed to the set, which lets a test add the 14-bit or modifier
    // settings afterwards.
    std::shared_ptr<MapControlDataMIDI> map(const std::string& key, uint32_t eventType, uint32_t number, uint32_t mode,
                                            bool reversed = false, uint32_t channel = kAnyMIDIChannel)
    {
        auto mapping = std::make_shared<MapControlDataMIDI>();
        mapping->setControlMIDIEventType(eventType);
        mapping->setControlMIDIID(number);
        mapping->setControlInterpretationMode(mode);
        mapping->setControlReversed(reversed);
        mapping->setControlChannel(channel);
        manager.lockObject();
        manager.currentControlMapping()->addMapping(mapping, key);
        manager.unlockObject();
        return mapping;
    }

    // One delivery of bytes, received now.
    void send(std::initializer_list<uint8_t> bytes)
    {
        const std::vector<uint8_t> packet(bytes);
        // All bytes of one call share one receive time. The 14-bit test depends on this to tell
        // one delivery from two.
        midi->parseMIDIPacket(packet.data(), packet.size(), fakeNow, fakeNow);
    }

    // One pass of the manager, made with its lock held. It takes the queued events and also
    // advances held ramps, so a ramp moves only when a test polls, by the time that fakeNow has
    // gained.
    void poll()
    {
        manager.lockObject();
        manager.updateControlDefinitions();
        manager.unlockObject();
    }
};

constexpr uint32_t kNote = MIDIMappingNote;
constexpr uint32_t kCC = MIDIMappingControlChange;

struct ModeCase {
    const char* what;
    const char* key;
    uint32_t eventType;
    uint32_t mode;
    bool reversed;
    double start;
    std::vector<uint8_t> message;
    double expected;
    bool touched;
};

}  // namespace

// Each row maps one control, gives it a start value, sends one message and checks both the value
// and whether a write took place. In the Signal rows the expected value is 1.0 throughout, even
// where nothing fires, so there only the touched column tells the outcomes apart.
TEST_F(Interpreter, EveryModeWritesItsControl)
{
    // Step 3 of the 9-step control, so one step up is expected at 4/9 and one step down at 2/9,
    // both well away from the wrap. Relative rows on the fader count in 64ths instead: binary
    // offset 63 takes 0.5 to 0.515625 and 65 takes it to 0.484375.
    const double third = 3.0 / 9.0;
    // UpFaderA: continuous Range; TabPresetSelect: Range of 9 wrapping steps; LinkXFader:
    // Switch; CutToA: Signal.
    const std::vector<ModeCase> cases = {
        {"analog 127", "UpFaderA", kCC, ModeRangeCCAnalog, false, 0.5, {0xB0, 7, 127}, 1.0, true},
        {"analog 0", "UpFaderA", kCC, ModeRangeCCAnalog, false, 0.5, {0xB0, 7, 0}, 0.0, true},
        {"analog 64", "UpFaderA", kCC, ModeRangeCCAnalog, false, 0.0, {0xB0, 7, 64}, 64 / 127.0, true},
        {"analog reversed", "UpFaderA", kCC, ModeRangeCCAnalog, true, 0.5, {0xB0, 7, 127}, 0.0, true},
        {"two's complement 1",
         "UpFaderA",
         kCC,
         ModeRangeCCRelativeTwosComplement,
         false,
         0.5,
         {0xB0, 7, 1},
         0.5 + 2 / 64.0,
         true},
        {"two's complement 127",
         "UpFaderA",
         kCC,
         ModeRangeCCRelativeTwosComplement,
         false,
         0.5,
         {0xB0, 7, 127},
         0.5 - 2 / 64.0,
         true},
        {"two's complement 0",
         "UpFaderA",
         kCC,
         ModeRangeCCRelativeTwosComplement,
         false,
         0.5,
         {0xB0, 7, 0},
         0.5 + 1 / 64.0,
         true},
        {"two's complement reversed",
         "UpFaderA",
         kCC,
         ModeRangeCCRelativeTwosComplement,
         true,
         0.5,
         {0xB0, 7, 1},
         0.5 - 2 / 64.0,
         true},
        {"binary offset 64", "UpFaderA", kCC, ModeRangeCCRelativeBinaryOffset, false, 0.5, {0xB0, 7, 64}, 0.5, true},
        {"binary offset 63",
         "UpFaderA",
         kCC,
         ModeRangeCCRelativeBinaryOffset,
         false,
         0.5,
         {0xB0, 7, 63},
         0.5 + 1 / 64.0,
         true},
        {"binary offset 65",
         "UpFaderA",
         kCC,
         ModeRangeCCRelativeBinaryOffset,
         false,
         0.5,
         {0xB0, 7, 65},
         0.5 - 1 / 64.0,
         true},
        {"MSB 64", "UpFaderA", kCC, ModeRangeCCRelativeMSB, false, 0.5, {0xB0, 7, 64}, 1.0, true},
        {"MSB 65", "UpFaderA", kCC, ModeRangeCCRelativeMSB, false, 0.5, {0xB0, 7, 65}, 0.5 - 1 / 64.0, true},
        {"MSB 0", "UpFaderA", kCC, ModeRangeCCRelativeMSB, false, 0.5, {0xB0, 7, 0}, 0.5, true},
        {"CC increment", "TabPresetSelect", kCC, ModeRangeCCIncrement, false, third, {0xB0, 7, 127}, 4 / 9.0, true},
        {"CC increment low", "TabPresetSelect", kCC, ModeRangeCCIncrement, false, third, {0xB0, 7, 10}, third, true},
        {"CC decrement", "TabPresetSelect", kCC, ModeRangeCCDecrement, false, third, {0xB0, 7, 127}, 2 / 9.0, true},
        {"CC inc/dec low", "TabPresetSelect", kCC, ModeRangeCCIncDec, false, third, {0xB0, 7, 0}, 2 / 9.0, true},
        {"note analog on", "UpFaderA", kNote, ModeRangeNoteAnalog, false, 0.0, {0x90, 60, 100}, 1.0, true},
        {"note analog off", "UpFaderA", kNote, ModeRangeNoteAnalog, false, 1.0, {0x80, 60, 0}, 0.0, true},
        {"note increment",
         "TabPresetSelect",
         kNote,
         ModeRangeNoteIncrement,
         false,
         third,
         {0x90, 60, 1},
         4 / 9.0,
         true},
        {"note increment off",
         "TabPresetSelect",
         kNote,
         ModeRangeNoteIncrement,
         false,
         third,
         {0x90, 60, 0},
         third,
         true},
        {"note decrement",
         "TabPresetSelect",
         kNote,
         ModeRangeNoteDecrement,
         false,
         third,
         {0x90, 60, 1},
         2 / 9.0,
         true},
        {"note inc/dec off", "TabPresetSelect", kNote, ModeRangeNoteIncDec, false, third, {0x80, 60, 0}, 2 / 9.0, true},
        {"note toggle on", "UpFaderA", kNote, ModeRangeNoteToggle, false, 0.0, {0x90, 60, 1}, 1.0, true},
        {"note toggle off", "UpFaderA", kNote, ModeRangeNoteToggle, false, 1.0, {0x80, 60, 0}, 1.0, false},
        {"switch CC on/off high", "LinkXFader", kCC, ModeSwitchCCBoth, false, 0.0, {0xB0, 7, 100}, 1.0, true},
        {"switch CC on/off low", "LinkXFader", kCC, ModeSwitchCCBoth, false, 1.0, {0xB0, 7, 10}, 0.0, true},
        {"switch CC toggle high", "LinkXFader", kCC, ModeSwitchCCToggle, false, 1.0, {0xB0, 7, 100}, 0.0, true},
        {"switch CC toggle low", "LinkXFader", kCC, ModeSwitchCCToggle, false, 1.0, {0xB0, 7, 0}, 1.0, false},
        {"switch note analog off", "LinkXFader", kNote, ModeSwitchNoteAnalog, false, 1.0, {0x80, 60, 0}, 0.0, true},
        {"switch note toggle on", "LinkXFader", kNote, ModeSwitchNoteToggle, false, 0.0, {0x90, 60, 1}, 1.0, true},
        {"switch note toggle off", "LinkXFader", kNote, ModeSwitchNoteToggle, false, 0.0, {0x80, 60, 0}, 0.0, false},
        {"signal CC any", "CutToA", kCC, ModeSignalCCAll, false, 0.0, {0xB0, 7, 0}, 1.0, true},
        {"signal CC > 50% low", "CutToA", kCC, ModeSignalCCOn, false, 0.0, {0xB0, 7, 0}, 1.0, false},
        {"signal CC > 50% high", "CutToA", kCC, ModeSignalCCOn, false, 0.0, {0xB0, 7, 127}, 1.0, true},
        {"signal note both off", "CutToA", kNote, ModeSignalNoteBoth, false, 0.0, {0x80, 60, 0}, 1.0, true},
        {"signal note on", "CutToA", kNote, ModeSignalNoteOn, false, 0.0, {0x90, 60, 1}, 1.0, true},
        {"signal note on, off", "CutToA", kNote, ModeSignalNoteOn, false, 0.0, {0x80, 60, 0}, 1.0, false},
        {"signal note on reversed, off", "CutToA", kNote, ModeSignalNoteOn, true, 0.0, {0x80, 60, 0}, 1.0, true},
        {"signal note on reversed, on", "CutToA", kNote, ModeSignalNoteOn, true, 0.0, {0x90, 60, 1}, 1.0, false},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows reuse the same controls and the numbers 7 and 60. Without the reset, mappings of
        // earlier rows would answer the message too.
        manager.resetMapping();
        map(c.key, c.eventType, c.message[1], c.mode, c.reversed);
        ControlDefinition* cdef = entry(c.key);
        setControlDefinitionValue(cdef, c.start);
        // _updateFlag holds the time of the last change. The start value was written at the old
        // time, so a write during poll() must leave a different stamp; without this step both
        // would be equal and a touched row would look untouched.
        fakeNow += 1.0;
        // Taken after the start value is set, so that setting it does not count as the message's
        // write.
        const double updateBefore = cdef->_updateFlag;
        midi->parseMIDIPacket(c.message.data(), c.message.size(), fakeNow, fakeNow);
        poll();
        EXPECT_NEAR(cdef->_doubleValue, c.expected, 1e-12);
        EXPECT_EQ(cdef->_updateFlag != updateBefore, c.touched);
    }
}

// With the crossfader reversed, an absolute 127 lands on 0.0 instead of 1.0, while a relative
// message still moves the way it does on an unreversed control.
TEST_F(Interpreter, ReversedCrossfaderTurnsAbsoluteButNotRelativeMappings)
{
    ControlDefinition* xfader = entry("XFader");
    manager.reverseXFader(true);
    map("XFader", kCC, 8, ModeRangeCCAnalog);
    map("XFader", kCC, 9, ModeRangeCCRelativeTwosComplement);
    send({0xB0, 8, 127});
    poll();
    EXPECT_DOUBLE_EQ(xfader->_doubleValue, 0.0);
    // From the middle a step in either direction would show: up gives 0.53125, down would give
    // 0.46875. At 0.0 a step down could be hidden by the end of the range.
    setControlDefinitionValue(xfader, 0.5);
    send({0xB0, 9, 1});
    poll();
    EXPECT_DOUBLE_EQ(xfader->_doubleValue, 0.5 + 2 / 64.0);
}

// The value is coarse * 128 + fine over 16383. The pair 64 and 0 gives 8192 / 16383, and 127 and
// 127 gives 16383 / 16383, exactly 1.0.
TEST_F(Interpreter, FourteenBitPairsNeedBothHalvesOfOneDelivery)
{
    ControlDefinition* fader = entry("UpFaderA");
    auto mapping = map("UpFaderA", kCC, 7, ModeRangeCCAnalog);
    // The mapping is already in the manager's set. Number 7 stays the coarse half and 39 becomes
    // the fine one.
    mapping->setControlIs14Bit(true);
    mapping->setControl14BitMIDIID(39);

    send({0xB0, 7, 64, 0xB0, 39, 0});
    poll();
    EXPECT_DOUBLE_EQ(fader->_doubleValue, 8192 / 16383.0);

    send({0xB0, 7, 127, 0xB0, 39, 127});
    poll();
    EXPECT_DOUBLE_EQ(fader->_doubleValue, 1.0);

    // The coarse half alone, or with its fine half in a later delivery, changes nothing.
    setControlDefinitionValue(fader, 0.25);
    send({0xB0, 7, 64});
    // Ten milliseconds separate the receive times, so the halves do not belong together even
    // though a single poll() takes both.
    fakeNow += 0.01;
    send({0xB0, 39, 0});
    poll();
    EXPECT_DOUBLE_EQ(fader->_doubleValue, 0.25);
}

TEST_F(Interpreter, ChannelsAndModifiersSelectTheMappings)
{
    ControlDefinition* a = entry("UpFaderA");
    ControlDefinition* b = entry("UpFaderB");
    // The last argument is the zero-based channel, so status byte 0xB2 reaches both mappings and
    // 0xB0 neither.
    map("UpFaderA", kCC, 7, ModeRangeCCAnalog, false, 2);
    map("UpFaderB", kCC, 7, ModeRangeCCAnalog, false, 2)->setControlModifierMask(ModifierShiftKey);
    setControlDefinitionValue(a, 0.0);
    setControlDefinitionValue(b, 0.0);

    send({0xB0, 7, 127});  // channel 0: neither mapping listens there
    poll();
    EXPECT_EQ(a->_doubleValue, 0.0);
    EXPECT_EQ(b->_doubleValue, 0.0);

    midi->setKeyboardModifierMask(ModifierShiftKey);
    send({0xB2, 7, 127});  // Shift held: the Shift mapping takes precedence
    poll();
    EXPECT_EQ(a->_doubleValue, 0.0);
    EXPECT_EQ(b->_doubleValue, 1.0);

    // The mask stays in force until it is changed, so Shift has to be released before the next
    // part.
    midi->setKeyboardModifierMask(0);
    midi->setModifierMask(ModifierButton2);  // a modifier the masked mapping does not want
    // 64 instead of 127 gives UpFaderA a value that cannot be confused with the 1.0 that UpFaderB
    // keeps from the step before.
    send({0xB2, 7, 64});
    poll();
    EXPECT_DOUBLE_EQ(a->_doubleValue, 64 / 127.0);
    EXPECT_EQ(b->_doubleValue, 1.0);
}

// A relative mode is used because a repeated event would add up. Two messages of one step each
// give 0.53125; if the second poll replayed them, the result would be 0.5625. An absolute mode
// would hide the repeat.
TEST_F(Interpreter, EventsAreConsumedOnce)
{
    ControlDefinition* fader = entry("UpFaderA");
    map("UpFaderA", kCC, 7, ModeRangeCCRelativeBinaryOffset);
    setControlDefinitionValue(fader, 0.5);
    send({0xB0, 7, 63});
    send({0xB0, 7, 63});
    poll();
    poll();
    EXPECT_DOUBLE_EQ(fader->_doubleValue, 0.5 + 2 / 64.0);
}

TEST_F(Interpreter, HeldSteppedRampMovesEveryHalfSecondAndAtMostTenStepsPerPoll)
{
    ControlDefinition* tab = entry("TabPresetSelect");
    // Twenty steps without wrapping leave room for the capped jump. With the usual nine wrapping
    // steps, ten steps could not be told from one.
    setControlDefinitionSteps(tab, 20);
    setControlDefinitionWrap(tab, false);
    map("TabPresetSelect", kNote, 60, ModeRangeNoteHoldIncrement);
    map("TabPresetSelect", kNote, 61, ModeRangeNoteHoldIncrement);
    setControlDefinitionValue(tab, 0.0);

    send({0x90, 60, 100, 0x90, 61, 100});  // two notes on one control keep one ramp
    poll();
    EXPECT_EQ(manager.heldControls().size(), 1u);
    const double pressed = fakeNow;
    // Time is computed from the moment of the press instead of adding 1/60 each turn, so rounding
    // does not build up around the half-second marks.
    for (int tick = 1; tick <= 72; ++tick) {  // 1.2 s of polls: steps just after 0.5 s and 1.0 s
        fakeNow = pressed + tick / 60.0;
        poll();
    }
    EXPECT_NEAR(tab->_doubleValue, 2 / 20.0, 1e-12);

    // Eight seconds would be sixteen half-second steps. Ten are made, from step 2 to step 12.
    fakeNow += 8.0;  // a stalled poll moves ten steps and drops the rest of the time
    poll();
    EXPECT_NEAR(tab->_doubleValue, 12 / 20.0, 1e-12);
    // The next half second counts from the stalled poll: 0.4 s later nothing moves, and at 0.6 s
    // one step follows. Had the unused time been kept, the ramp would already move here.
    fakeNow += 0.4;
    poll();
    EXPECT_NEAR(tab->_doubleValue, 12 / 20.0, 1e-12);
    fakeNow += 0.2;
    poll();
    EXPECT_NEAR(tab->_doubleValue, 13 / 20.0, 1e-12);

    // Only note 60 is released, yet the ramp ends although note 61 was never let go.
    send({0x80, 60, 0});
    poll();
    EXPECT_TRUE(manager.heldControls().empty());
}

TEST_F(Interpreter, HeldRampOfAWrappingEntryCyclesPastItsEnd)
{
    ControlDefinition* tab = entry("TabPresetSelect");  // 9 wrapping steps
    map("TabPresetSelect", kNote, 60, ModeRangeNoteHoldDecrement);
    setControlDefinitionValue(tab, 0.0);
    send({0x90, 60, 100});
    poll();
    // Just over one half-second interval, so exactly one step down is due. From 0.0 it wraps to
    // 1.0, and the control stays held because a wrapping range has no end to stop at.
    fakeNow += 0.6;
    poll();
    EXPECT_DOUBLE_EQ(tab->_doubleValue, 1.0);
    EXPECT_EQ(manager.heldControls().size(), 1u);
}

// A continuous control covers its whole range in two seconds, so one second gives 0.5. The next
// 1.5 s would add 0.75 and reach 1.25, which is held at 1.0.
TEST_F(Interpreter, HeldContinuousRampSweepsInTwoSecondsAndEndsAtTheTop)
{
    ControlDefinition* fader = entry("UpFaderB");
    map("UpFaderB", kNote, 62, ModeRangeNoteHoldIncrement);
    setControlDefinitionValue(fader, 0.0);
    send({0x90, 62, 100});
    poll();
    fakeNow += 1.0;
    poll();
    EXPECT_DOUBLE_EQ(fader->_doubleValue, 0.5);
    fakeNow += 1.5;
    poll();
    EXPECT_DOUBLE_EQ(fader->_doubleValue, 1.0);
    // No note off is sent. One more poll after reaching the top finds the ramp gone by itself.
    fakeNow += 0.1;
    poll();
    EXPECT_TRUE(manager.heldControls().empty());
}
