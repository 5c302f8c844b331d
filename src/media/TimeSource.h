// The clock of one media source: turns the frame loop's per-frame time updates into the media
// time (position in the media, seconds) and the render time, applies the transport state (play,
// direction, fast forward, rewind, rate), wraps or clips the time at the media's ends, and
// reports the velocity at which the media moves.
//
// No lock of its own. A video source steps and reads it under its source lock while a decode
// thread reads it too; transport setters and progress reads also come from the main thread
// (decks, sample triggers, faders) without that lock. Every field is therefore a shared value,
// read and written whole; values that must agree with each other (a step's time and its
// duration played) rely on the stepping owner's lock.
#pragma once

#include "core/SharedValue.h"

namespace prasket {

// Codes of the time-logic arguments of setMediaTime.
enum : int {
    kTimeLogicRelative = 0,  // the argument is a clock reading; the time advances by the elapsed clock time
    kTimeLogicAbsolute = 1,  // the argument is the new time
    // any other value keeps the time unchanged
};

class TimeSource {
public:
    TimeSource() = default;

    void setLoopingEnabled(bool enabled) { _enableLooping = enabled; }
    bool isLoopingEnabled() const { return _enableLooping; }
    // Wrap anyway when the media is shorter than 60 s.
    void setLoopingPassthroughEnabled(bool enabled) { _enableLoopingPassthrough = enabled; }

    bool isMediaRenderTimeWithinDuration() const;
    // Takes the value only when it is above 0.
    void setDuration(double duration);
    double duration() const { return _duration; }
    bool isWithinDuration() const;
    bool isDurationPlayedWithin(double length) const;
    void setSystemTimeIsRenderTime(bool systemTimeIsRenderTime) { _systemTimeIsRenderTime = systemTimeIsRenderTime; }

    // Whether the clock knows the media's length.
    bool supportsProgress() const { return _duration != -1.0; }
    // Media time / duration, unchecked: ask supportsProgress first.
    double doubleProgress() const { return _mediaTime / _duration; }
    double progressWithin(double length) const;
    void setProgress(double progress);

    void restart();
    void resetToTime(double time);

    // Transport state; takes effect at the next relative update.
    void play(bool playing, bool forward);
    void fastForward(bool held) { _fastForward = held; }
    void rewind(bool held) { _fastRewind = held; }
    void setRate(double rate) { _playRate = rate; }

    // Wraps the time into the duration when the clock loops, else clips only below 0 without a
    // duration; a time exactly at the end is kept.
    double clipOrLoopTime(double time) const;

    double mediaTime() const { return _mediaTime; }
    double mediaRenderTime() const { return _systemTimeIsRenderTime ? _systemTime : _mediaTime; }
    // One clock step: media argument and its logic, system argument and its logic.
    void setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic);
    void setExternalVelocity(double velocity) { _externalVelocity = velocity; }
    double velocity() const;
    // The last update did not move the media time backwards.
    bool forwards() const { return _forwards; }
    double durationPlayed() const { return _durationPlayed; }
    bool isPlaying() const { return _isPlaying; }

private:
    bool wraps() const;

    SharedValue<bool> _enableLooping{true};
    SharedValue<bool> _enableLoopingPassthrough{true};
    SharedValue<double> _duration{-1.0};
    SharedValue<double> _durationPlayed{0.0};
    SharedValue<double> _mediaTime{0.0};
    SharedValue<double> _lastMediaTime{-1.0};
    SharedValue<double> _systemTime{0.0};
    SharedValue<double> _lastSystemTime{-1.0};
    SharedValue<bool> _isPlaying{true};
    SharedValue<bool> _playForward{true};
    SharedValue<bool> _fastForward{false};
    SharedValue<bool> _fastRewind{false};
    SharedValue<double> _playRate{1.0};
    SharedValue<bool> _forwards{true};
    SharedValue<bool> _useLocalVelocity{true};
    SharedValue<double> _externalVelocity{1.0};
    SharedValue<bool> _systemTimeIsRenderTime{false};
};

}  // namespace prasket
