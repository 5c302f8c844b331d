// The control table: one ControlDefinition per control (1378 of them, indexed by ControlEnum),
// where every input writes and every consumer reads. Nobody is notified of a change: each
// consumer compares an entry's change time with the time it last applied.
//
// Change-time protocol: a writer other than the control's own widget writes the value and then
// touches the entry (both times stamped); a widget's own write stamps only _broadcastFlag, so
// MIDI feedback reports it but the widget is not moved back by its own change. Signal controls
// fire by being touched. A consumer applies an entry when its _updateFlag is newer than the last
// one it applied, then stores that _updateFlag.
//
// Threads and locks: the table has no lock of its own. Every caller of these functions (main
// thread and display-link thread) holds ControlManager's control-definition lock around its
// reads and writes, and keeps entry pointers only while it holds it. The table is created once
// at launch before any consumer exists and freed at quit after every consumer has stopped; the
// records never move in between. None of these functions takes a lock; all do nothing when
// given no entry.
#pragma once

#include <cstdint>
#include <string>

#include "control/ControlKeyUtils.h"

namespace prasket {

enum ControlType : int32_t {
    ControlTypeNone = 0,
    ControlTypeSignal = 1,  // momentary trigger
    ControlTypeSwitch = 2,  // on/off
    ControlTypeRange = 3,   // continuous
};

struct ControlDefinition {
    uint32_t _key;          // the control's number, equal to its index in the table
    int32_t _type;          // ControlType; never changes after creation
    bool _boolValue;        // every value write sets it to _doubleValue > 0.5
    double _doubleValue;    // 0..1
    uint32_t _steps;        // steps of the value range for stepping; 1 for an ordinary control
    bool _loopSteps;        // stepping past either end wraps around
    double _updateFlag;     // seconds: last change by a source other than the control's own widget
    double _broadcastFlag;  // seconds: last change of the value from any source (drives MIDI feedback)
};

// The clock that stamps change times: seconds of the program's monotonic clock. The application
// may point it at its own clock function at launch (before any thread uses the table); tests
// use it to hold time still.
using ControlClock = double (*)();
double controlClockSecondsNow();
void setControlClock(ControlClock clock);  // nullptr restores the monotonic clock

// The entry of a control number; nullptr above 1377 or when the table does not exist.
ControlDefinition* controlDefinitionAt(ControlEnum number);

void setControlDefinitionState(bool on, double value, ControlDefinition* cdef);
void setControlDefinitionValue(ControlDefinition* cdef, double value);
void setControlDefinitionOn(ControlDefinition* cdef, bool on);
double controlDefinitionUpdateFlag(const ControlDefinition* cdef);
void touchControlDefinition(ControlDefinition* cdef);
void setControlDefinitionBroadcastFlag(ControlDefinition* cdef);
void setControlDefinitionSteps(ControlDefinition* cdef, uint32_t steps);
void setControlDefinitionWrap(ControlDefinition* cdef, bool wrap);
bool controlDefinitionIsStepped(const ControlDefinition* cdef);
void stepControlDefinition(ControlDefinition* cdef, bool up);

// Define one entry of the table (nothing above 1377 or before the table exists); answer the table.
ControlDefinition* initControlDefinitionValue(ControlEnum number, ControlType type, double value);
ControlDefinition* initControlDefinitionOn(ControlEnum number, ControlType type, bool on);

// Called once at launch (before anything reads controls) and once at quit (after every
// consumer has stopped). A failed allocation leaves the table absent: every access answers none.
void createControlDefinitions();
void freeControlDefinitions();

}  // namespace prasket
