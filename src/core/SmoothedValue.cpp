/*
 * Moves a current value toward a target in time steps, with an acceleration that grows with the
 * square of the distance, and limits each step's result to 0 to 1. The setters record the target
 * and its time, and smoothValue advances by the time since the step before. The state is guarded
 * by _stateLock; overloads without a time pass secondsNow to the ones that lock.
 */
#include "core/SmoothedValue.h"

#include <algorithm>
#include <cmath>

#include "core/Clock.h"

namespace prasket {

namespace {

// A reversal of the target sooner than this after the previous one means scratching; a target
// set this long after pass-through was last entered ends it.
constexpr double kScratchWindow = 0.3;
constexpr double kSnapDistance = 0.001;
// Slowest approach to an end stop, so that the value always arrives at 0 or 1.
constexpr double kEndStopSpeed = 0.25;
constexpr double kMaxAcceleration = 10.0;
constexpr double kMinAcceleration = 0.01;
// Gain of a step of dt seconds is kGainPerSecond / dt; a step of no duration uses the gain of 0.01 s.
constexpr double kGainPerSecond = 0.0166667 * 120.0;
constexpr double kZeroStepGain = 200.0004;
constexpr double kVelocityDamping = 0.9;

}  // namespace

// Chooses only which value is answered. smoothValue keeps stepping the current value while
// smoothing is off, so switching it on does not resume from an old position.
void SmoothedValue::useSmoothing(bool smoothing)
{
    std::lock_guard guard(_stateLock);
    _useSmoothing = smoothing;
}

bool SmoothedValue::isSmoothing() const
{
    std::lock_guard guard(_stateLock);
    return _useSmoothing;
}

void SmoothedValue::setTargetValue(double value)
{
    setTargetValue(value, secondsNow());
}

void SmoothedValue::setTargetValue(double value, double at)
{
    std::lock_guard guard(_stateLock);
    setTargetLocked(value, at);
}

void SmoothedValue::setSmoothedValue(double value)
{
    setSmoothedValue(value, secondsNow());
}

void SmoothedValue::setSmoothedValue(double value, double at)
{
    std::lock_guard guard(_stateLock);
    setTargetLocked(value, at);
    _currentValue = value;
}

// Expects _stateLock to be held. Reversals at 1.0 s and 1.2 s are 0.2 s apart and start
// scratching; a target set at 1.6 s, 0.4 s after the later one, ends it. Time alone does not, as
// the check runs only when a target is set.
void SmoothedValue::setTargetLocked(double value, double at)
{
    const double change = value - _targetValue;
    if (change != 0.0 && (change > 0.0) != _positiveDirection) {
        if (at - _lastDirectionChangeTime < kScratchWindow) {
            _scratching = true;
            _lastScratchTime = at;
        }
        _lastDirectionChangeTime = at;
        _positiveDirection = change > 0.0;
    }
    if (_scratching && at - _lastScratchTime > kScratchWindow) _scratching = false;
    _targetValue = value;
    _targetSetTime = at;
    if (_lastSmoothTime == 0.0) _lastSmoothTime = at;
}

double SmoothedValue::getTargetValue() const
{
    std::lock_guard guard(_stateLock);
    return _targetValue;
}

double SmoothedValue::getCurrentValue() const
{
    std::lock_guard guard(_stateLock);
    return _useSmoothing ? _currentValue : _targetValue;
}

double SmoothedValue::smoothValueNow()
{
    return smoothValue(secondsNow());
}

double SmoothedValue::smoothValue(double time)
{
    std::lock_guard guard(_stateLock);
    const double target = _targetValue;
    const double current = _currentValue;
    const double distance = target - current;
    const double dt = time - _lastSmoothTime;

    const double gain = dt > 0.0 ? kGainPerSecond / dt : kZeroStepGain;
    double acceleration = distance * distance * gain;
    // Without this floor the squared distance would make the last stretch ever slower.
    if (acceleration > 0.0 && acceleration < kMinAcceleration) acceleration = kMinAcceleration;
    if (!(distance > 0.0)) acceleration = -acceleration;
    acceleration = std::clamp(acceleration, -kMaxAcceleration, kMaxAcceleration);
    _acceleration = acceleration;

    // From rest at 0 toward 0.5 with dt 1/60 s, gain is about 120, 0.25 * 120 = 30 is held to 10,
    // velocity becomes 1.67 and next 0.028.
    double velocity = _velocity + 10.0 * acceleration * dt;
    if (target == 0.0 && current > 0.0 && std::fabs(velocity) < kEndStopSpeed) velocity = -kEndStopSpeed;
    if (target == 1.0 && current < 1.0 && std::fabs(velocity) < kEndStopSpeed) velocity = kEndStopSpeed;

    double next = std::fabs(distance) <= kSnapDistance ? target : current + velocity * dt;
    // The velocity always follows the acceleration's sign, so a value that passed its target turns back.
    if (velocity * acceleration < 0.0) velocity = -velocity;
    // next is already computed, so the turn and the damping take effect at the following step.
    _velocity = kVelocityDamping * velocity;

    if ((current < target && target < next) || (next < target && target < current)) next = target;
    // A step that brings the value no nearer is dropped and the motion stops, as when the target
    // has reversed but the velocity still points the old way. A value already on its target also
    // loses its leftover velocity here.
    if (std::fabs(target - next) >= std::fabs(distance)) {
        _velocity = 0.0;
        _acceleration = 0.0;
        next = current;
    }
    next = std::clamp(next, 0.0, 1.0);
    _currentValue = next;
    _lastSmoothTime = time;

    if (_scratching) {
        _velocity = 0.0;
        _acceleration = 0.0;
        _currentValue = target;
    }
    return _useSmoothing ? next : target;
}

void SmoothedValue::resetSmoothing()
{
    std::lock_guard guard(_stateLock);
    _velocity = 0.0;
    _acceleration = 0.0;
    _currentValue = _targetValue;
}

// Unlike resetSmoothing, keeps the current value, so the next step starts from rest where it
// stands.
void SmoothedValue::resetVariables()
{
    std::lock_guard guard(_stateLock);
    _velocity = 0.0;
    _acceleration = 0.0;
}

double SmoothedValue::velocity() const
{
    std::lock_guard guard(_stateLock);
    return _velocity;
}

bool SmoothedValue::isScratching() const
{
    std::lock_guard guard(_stateLock);
    return _scratching;
}

}  // namespace prasket
