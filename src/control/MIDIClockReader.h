// Follows the MIDI timing clock of an outside sequencer or DJ application and turns it into a
// running beat position: 24 clocks make one beat, and between two clocks the position moves on
// smoothly at the tempo measured from the last two clocks. The frame loop can take its deck beat
// from here instead of the DJ software's beat grid.
//
// Threads: MIDIControl owns one reader and makes every call into it under its own lock: the
// clock, start, continue and stop calls from the MIDI read threads, beat() from the display-link
// thread and the main thread. The reader takes no lock of its own.
#pragma once

namespace prasket {

class MIDIClockReader {
public:
    enum State : int { Running = 0, Stopped = 1 };

    // Counts one clock (0xF8) received at `time` (program-clock seconds).
    void OnMIDIClock(double time);
    // Start (0xFA): running from beat 0.
    void OnMIDIStart();
    // Continue (0xFB): running from the beat where Stop froze it, tempo and last time kept.
    void OnMIDIContinue();
    // Stop (0xFC): clocks are ignored until Start or Continue.
    void OnMIDIStop();
    void resetClock();

    // The beat position at `time`.
    double beat(double time) const;

    State state() const { return _state; }
    double bpm() const { return _bpm; }
    double lastClockTime() const { return _lastClockTime; }

private:
    static constexpr double kClocksPerBeat = 24.0;

    State _state = Running;
    double _lastClockTime = 0.0;
    double _beat = 0.0;
    double _bpm = 0.0;
};

}  // namespace prasket
