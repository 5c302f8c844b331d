/*
 * Holds one heap array of control entries behind an atomic pointer and fills it from a table of
 * default runs plus a loop over the preset blocks. Callers look an entry up by number, write its
 * value through one shared setter, then touch it when consumers should apply the change; the
 * setter alone stamps no more than the broadcast time. Stamps come from one replaceable clock.
 * Creation has to come first: before it, lookups give null and definitions do nothing.
 */
#include "control/ControlDefinition.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <new>

namespace prasket {

namespace {

// Published once at launch and cleared at quit; atomic so that a reader on another thread never
// sees a half-published pointer.
std::atomic<ControlDefinition*> controlTable{nullptr};

// Setting the system's time of day does not move this clock, so stored change times stay
// comparable. 12 s and 500000000 ns give 12.5.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Never null: it starts at the monotonic clock and setControlClock swaps null for it, so the call
// in controlClockSecondsNow needs no check.
std::atomic<ControlClock> currentClock{&monotonicSeconds};

// Two touches must never leave the same time, or a consumer that applied the first would
// miss the second.
constexpr double kTouchSeparation = 0.00001;

// Both ends are inclusive. A number covered by no run and no preset block keeps the zeroed entry,
// whose type is ControlTypeNone.
struct DefaultRun {
    ControlEnum first;
    ControlEnum last;
    ControlType type;
    double value;
};

constexpr DefaultRun kDefaultRuns[] = {
    {0, 0, ControlTypeRange, 1.0},
    {1, 4, ControlTypeSwitch, 0.0},
    {5, 6, ControlTypeRange, 0.0},
    {7, 8, ControlTypeSignal, 0.0},
    {9, 10, ControlTypeRange, 0.0},
    {11, 12, ControlTypeSignal, 0.0},
    {13, 14, ControlTypeRange, 1.0},
    {15, 16, ControlTypeSwitch, 0.0},
    // Transport of deck A (17-23), then deck B (24-30).
    {17, 17, ControlTypeSignal, 0.0},
    {18, 18, ControlTypeSwitch, 0.0},
    {19, 21, ControlTypeSwitch, 1.0},
    {22, 22, ControlTypeRange, 1.0},
    {23, 23, ControlTypeSignal, 0.0},
    {24, 24, ControlTypeSignal, 0.0},
    {25, 25, ControlTypeSwitch, 0.0},
    {26, 28, ControlTypeSwitch, 1.0},
    {29, 29, ControlTypeRange, 1.0},
    {30, 48, ControlTypeSignal, 0.0},
    {49, 56, ControlTypeSwitch, 0.0},
    {57, 72, ControlTypeSignal, 0.0},
    {73, 80, ControlTypeRange, 0.5},
    {81, 81, ControlTypeSwitch, 1.0},
    {82, 86, ControlTypeSwitch, 0.0},
    {87, 87, ControlTypeSwitch, 1.0},
    {88, 89, ControlTypeRange, 1.0},
    {90, 98, ControlTypeSwitch, 0.0},
    {99, 100, ControlTypeRange, 0.0},
    {101, 111, ControlTypeSwitch, 0.0},
    {112, 112, ControlTypeSignal, 0.0},
    {113, 136, ControlTypeRange, 0.0},
    {137, 137, ControlTypeSwitch, 0.0},
    {138, 138, ControlTypeRange, 0.0},
    {139, 140, ControlTypeRange, 1.0},
    {141, 142, ControlTypeRange, 0.5},
    {143, 144, ControlTypeRange, 0.0},
    {145, 145, ControlTypeSwitch, 0.0},
    {146, 146, ControlTypeRange, 0.0},
    {147, 147, ControlTypeRange, 0.5},
    {148, 148, ControlTypeRange, 1.0},
    {149, 151, ControlTypeRange, 0.5},
    {152, 153, ControlTypeRange, 0.0},
    {154, 154, ControlTypeSwitch, 0.0},
    {155, 155, ControlTypeRange, 1.0},
    {156, 156, ControlTypeSwitch, 0.0},
    {157, 157, ControlTypeRange, 0.0},
    {158, 158, ControlTypeRange, 1.0},
    {159, 160, ControlTypeRange, 0.5},
    {161, 161, ControlTypeSwitch, 0.0},
    {162, 164, ControlTypeRange, 0.0},
    // 165-1004: the preset blocks, defined by definePresetBlocks().
    {1005, 1005, ControlTypeRange, 0.0},
    {1006, 1007, ControlTypeRange, 0.5},
    {1008, 1008, ControlTypeRange, 0.0},
    {1009, 1009, ControlTypeSwitch, 0.0},
    {1010, 1010, ControlTypeRange, 0.5},
    {1011, 1011, ControlTypeSignal, 0.0},
    {1012, 1019, ControlTypeSwitch, 1.0},
    {1020, 1147, ControlTypeSwitch, 0.0},
    {1148, 1152, ControlTypeRange, 0.5},
    {1153, 1161, ControlTypeSwitch, 1.0},
    {1162, 1166, ControlTypeRange, 0.5},
    {1167, 1175, ControlTypeSwitch, 1.0},
    {1176, 1181, ControlTypeSwitch, 0.0},
    {1182, 1277, ControlTypeSwitch, 0.0},
    {1278, 1373, ControlTypeRange, 0.0},
    {1374, 1377, ControlTypeSwitch, 0.0},
};

void definePresetBlocks()
{
    for (ControlEnum kind = 0; kind < 10; ++kind) {
        // Blocks lie back to back. With the range 165-1004 noted in the table, ten blocks take 84
        // numbers each, so kind 1 starts at 249 and its presets run from 261 to 332.
        const ControlEnum base = control::PresetBlocksStart + control::PresetBlockSize * kind;
        initControlDefinitionValue(base, ControlTypeSignal, 0.0);      // bank down
        initControlDefinitionValue(base + 1, ControlTypeSignal, 0.0);  // bank up
        for (ControlEnum list = base + 2; list <= base + 8; ++list)
            initControlDefinitionValue(list, ControlTypeRange, 0.0);
        initControlDefinitionValue(base + 9, ControlTypeSignal, 0.0);   // reset
        initControlDefinitionValue(base + 10, ControlTypeSignal, 0.0);  // save
        initControlDefinitionOn(base + 11, ControlTypeSwitch, false);   // individual bank mappings
        for (ControlEnum preset = base + 12; preset < base + control::PresetBlockSize; ++preset)
            initControlDefinitionValue(preset, ControlTypeSignal, 0.0);
    }
}

// Resets everything except the value, which the two init functions write afterwards. Steps go back
// to 1 and wrapping to off, so any stepping setup must follow the definition. Zero times mean a
// default does not look like a fresh change.
ControlDefinition* defineEntry(ControlEnum number, ControlType type)
{
    ControlDefinition* table = controlTable.load();
    if (!table || number >= kControlCount) return nullptr;
    ControlDefinition& cdef = table[number];
    cdef._key = number;
    cdef._type = type;
    cdef._steps = 1;
    cdef._loopSteps = false;
    cdef._updateFlag = 0.0;
    cdef._broadcastFlag = 0.0;
    return &cdef;
}

}  // namespace

double controlClockSecondsNow()
{
    return currentClock.load()();
}

void setControlClock(ControlClock clock)
{
    currentClock.store(clock ? clock : &monotonicSeconds);
}

ControlDefinition* controlDefinitionAt(ControlEnum number)
{
    ControlDefinition* table = controlTable.load();
    return table && number < kControlCount ? &table[number] : nullptr;
}

void setControlDefinitionState(bool on, double value, ControlDefinition* cdef)
{
    if (!cdef) return;
    // Compared before the fields are overwritten. Rewriting the same state leaves the broadcast
    // time alone, so MIDI feedback gets no repeat. Signals are left out here because they fire by
    // touch, which stamps both times.
    const bool changed = cdef->_boolValue != on || cdef->_doubleValue != value;
    cdef->_boolValue = on;
    cdef->_doubleValue = value;
    if (changed && cdef->_type != ControlTypeSignal) cdef->_broadcastFlag = controlClockSecondsNow();
}

void setControlDefinitionValue(ControlDefinition* cdef, double value)
{
    // The on state needs strictly more than half: 0.5 is stored as off, while 1.7 becomes on with
    // 1.0.
    setControlDefinitionState(value > 0.5, std::clamp(value, 0.0, 1.0), cdef);
}

void setControlDefinitionOn(ControlDefinition* cdef, bool on)
{
    setControlDefinitionState(on, on ? 1.0 : 0.0, cdef);
}

double controlDefinitionUpdateFlag(const ControlDefinition* cdef)
{
    return cdef ? cdef->_updateFlag : 0.0;
}

void touchControlDefinition(ControlDefinition* cdef)
{
    if (!cdef) return;
    // With 5.0 stored and the clock still at 5.0, the touch stores 5.00001; if the next reading is
    // 5.000004, it stores 5.00002. Update times of an entry therefore always rise, even with a
    // clock held still.
    double now = controlClockSecondsNow();
    // Not only an equal reading: after a nudged touch the next reading can lie below the stored
    // time, and going back would hide this touch from a consumer that applied the nudged one.
    if (now <= cdef->_updateFlag) now = cdef->_updateFlag + kTouchSeparation;
    cdef->_updateFlag = now;
    cdef->_broadcastFlag = now;
}

// Leaves the update time alone, so feedback reports the entry but consumers are not asked to apply
// it.
void setControlDefinitionBroadcastFlag(ControlDefinition* cdef)
{
    if (cdef) cdef->_broadcastFlag = controlClockSecondsNow();
}

void setControlDefinitionSteps(ControlDefinition* cdef, uint32_t steps)
{
    if (cdef) cdef->_steps = steps;
}

void setControlDefinitionWrap(ControlDefinition* cdef, bool wrap)
{
    if (cdef) cdef->_loopSteps = wrap;
}

// Counts of 0 and 1 both answer false, although stepControlDefinition treats 0 as a plain on/off
// case.
bool controlDefinitionIsStepped(const ControlDefinition* cdef)
{
    return cdef && cdef->_steps > 1;
}

// Changes the value without touching the entry; a caller whose step must reach consumers has to
// call touchControlDefinition afterwards.
void stepControlDefinition(ControlDefinition* cdef, bool up)
{
    if (!cdef) return;
    // Handled first because the count is a divisor below. Up means on and down means off, whatever
    // the current state.
    if (cdef->_steps == 0) {
        setControlDefinitionState(up, up ? 1.0 : 0.0, cdef);
        return;
    }
    const int64_t steps = static_cast<int32_t>(cdef->_steps);
    // The value snaps to the nearest step before moving. A count of n gives n + 1 positions: with
    // 2 steps, 0.3 rounds to step 1, so up gives 1.0 and down gives 0.0.
    int64_t step = static_cast<int64_t>(std::round(cdef->_doubleValue * static_cast<double>(steps))) + (up ? 1 : -1);
    // With 9 steps and wrapping, up from 1.0 reaches step 10 and lands on 0; down from 0 lands on
    // 9, which is 1.0. Without wrapping the value stays at the end.
    if (step > steps) step = cdef->_loopSteps ? 0 : steps;
    if (step < 0) step = cdef->_loopSteps ? steps : 0;
    const double value = static_cast<double>(step) / static_cast<double>(steps);
    setControlDefinitionState(value > 0.5, std::clamp(value, 0.0, 1.0), cdef);
}

// Stores the value as given, without clamping, and stamps no time. The result is the whole table,
// not the entry, and is null when no table exists.
ControlDefinition* initControlDefinitionValue(ControlEnum number, ControlType type, double value)
{
    if (ControlDefinition* cdef = defineEntry(number, type)) {
        cdef->_doubleValue = value;
        cdef->_boolValue = value > 0.5;
    }
    return controlTable.load();
}

ControlDefinition* initControlDefinitionOn(ControlEnum number, ControlType type, bool on)
{
    if (ControlDefinition* cdef = defineEntry(number, type)) {
        cdef->_boolValue = on;
        cdef->_doubleValue = on ? 1.0 : 0.0;
    }
    return controlTable.load();
}

void createControlDefinitions()
{
    // A repeated call keeps the existing table with its current values.
    if (controlTable.load()) return;
    // The pointer is stored before the entries are filled because the init functions reach the
    // table through it. Readers must therefore wait until this function returns. The trailing
    // parentheses zero the entries.
    controlTable.store(new (std::nothrow) ControlDefinition[kControlCount]());
    if (!controlTable.load()) return;
    for (const DefaultRun& run : kDefaultRuns) {
        for (ControlEnum number = run.first; number <= run.last; ++number)
            initControlDefinitionValue(number, run.type, run.value);
    }
    definePresetBlocks();
    // These come after the defaults, since defining an entry sets its steps back to 1.
    setControlDefinitionSteps(controlDefinitionAt(control::XFader), 2);
    setControlDefinitionSteps(controlDefinitionAt(control::ImageOverlayOutput), 3);
    setControlDefinitionSteps(controlDefinitionAt(control::TextOverlayOutput), 3);
    setControlDefinitionSteps(controlDefinitionAt(control::TabPresetSelect), 9);
    setControlDefinitionWrap(controlDefinitionAt(control::TabPresetSelect), true);
}

void freeControlDefinitions()
{
    // The pointer is cleared before the memory goes, so later lookups give null and a second call
    // deletes nothing. Entry pointers obtained earlier dangle from here on.
    delete[] controlTable.exchange(nullptr);
}

}  // namespace prasket
