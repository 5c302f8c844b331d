#include "control/MIDIClockReader.h"

namespace prasket {

void MIDIClockReader::OnMIDIClock(double time)
{
    if (_state == Stopped) return;
    // A clock stamped no later than the last one cannot measure a tempo; it only moves the
    // reference time, so the next clock measures from it.
    if (time > _lastClockTime) {
        _beat += 1.0 / kClocksPerBeat;
        _bpm = 60.0 / ((time - _lastClockTime) * kClocksPerBeat);
    }
    _lastClockTime = time;
}

void MIDIClockReader::OnMIDIStart()
{
    _state = Running;
    resetClock();
}

void MIDIClockReader::OnMIDIContinue()
{
    _state = Running;
}

void MIDIClockReader::OnMIDIStop()
{
    _state = Stopped;
}

void MIDIClockReader::resetClock()
{
    _lastClockTime = 0.0;
    _beat = 0.0;
    _bpm = 0.0;
}

double MIDIClockReader::beat(double time) const
{
    if (time <= _lastClockTime || _bpm <= 0.0) return _beat;
    const double secondsPerBeat = 60.0 / _bpm;
    const double sinceClock = time - _lastClockTime;
    // Past one clock interval the clock has stopped or fallen behind: hold the last position
    // rather than run ahead of the sender.
    if (sinceClock >= secondsPerBeat / kClocksPerBeat) return _beat;
    return _beat + sinceClock / secondsPerBeat;
}

}  // namespace prasket
