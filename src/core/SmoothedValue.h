// SmoothedValue: a value that an outside controller sets in jumps (a MIDI fader, the DJ
// software's crossfader, a mouse drag) and that follows its target smoothly from frame to
// frame. A velocity and acceleration model moves it, it snaps to the target within 0.001, a
// minimum speed makes it always reach the end stops 0 and 1, and when the target reverses
// direction twice within 0.3 s (scratching) it passes the target straight through until the
// target has settled for 0.3 s.
//
// Threads: targets are set from any thread (the main thread's control handlers, the frame
// loop's DJ-software input); one thread advances the value (the crossfader's by the frame
// loop). _stateLock guards every field. It is held only for a fixed handful of arithmetic
// steps and never around anything that can block, so the frame thread waits at most for
// another such step. Nothing allocates.
#pragma once

#include <mutex>

namespace prasket {

class SmoothedValue {
public:
    SmoothedValue() = default;
    SmoothedValue(const SmoothedValue&) = delete;
    SmoothedValue& operator=(const SmoothedValue&) = delete;

    void useSmoothing(bool smoothing);
    bool isSmoothing() const;

    // A new target now / at time `at` (seconds of secondsNow).
    void setTargetValue(double value);
    void setTargetValue(double value, double at);
    // A new target that the value jumps to without gliding (velocity and acceleration stay).
    void setSmoothedValue(double value);
    void setSmoothedValue(double value, double at);

    double getTargetValue() const;
    // The smoothed value while smoothing is on, else the target.
    double getCurrentValue() const;

    // One smoothing step to now / to time `time`; answers the new value (the target while
    // smoothing is off). The state advances also while smoothing is off, so that switching it
    // on continues from where the target is.
    double smoothValueNow();
    double smoothValue(double time);

    // Stops the motion and puts the value on the target.
    void resetSmoothing();
    // Stops the motion where the value is.
    void resetVariables();

    // For tests and the information window.
    double velocity() const;
    bool isScratching() const;

private:
    void setTargetLocked(double value, double at);

    mutable std::mutex _stateLock;
    double _targetValue = 0.0;
    double _targetSetTime = 0.0;
    double _currentValue = 0.0;
    double _lastSmoothTime = 0.0;  // 0 until the first target is set
    bool _positiveDirection = false;
    double _velocity = 0.0;
    double _acceleration = 0.0;
    double _lastDirectionChangeTime = 0.0;
    bool _scratching = false;
    double _lastScratchTime = 0.0;
    bool _useSmoothing = false;
};

}  // namespace prasket
