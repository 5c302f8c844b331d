/*
 * Turns elapsed time into crossfader movement, with 0 as deck A's end and 1 as deck B's. beginFade
 * picks a direction and stamps the time; fadeForFade then moves the value it is given by the share
 * of the duration that has passed since the stamp, and stamps again. The crossfader position
 * itself is not kept here, so the caller passes the last result back in for the next step.
 */
#include "app/AutoFadeController.h"

#include <algorithm>

#include "core/Clock.h"

namespace prasket {

namespace {

constexpr double kSlowestBPM = 60.0;
constexpr double kFastestBPM = 180.0;

}  // namespace

AutoFadeController::AutoFadeController(std::function<double()> clock) : _clock(std::move(clock)) {}

double AutoFadeController::now() const
{
    return _clock ? _clock() : secondsNow();
}

void AutoFadeController::lock()
{
    _lock.lock();
    _isLocked.store(true);
}

void AutoFadeController::unlock()
{
    // If the mutex were released first, the next holder could set the flag and then have it
    // cleared here, and its calls would do nothing.
    _isLocked.store(false);
    _lock.unlock();
}

bool AutoFadeController::isLocked() const
{
    return _isLocked.load();
}

bool AutoFadeController::fading() const
{
    return _fadeLeft.load() || _fadeRight.load();
}

bool AutoFadeController::fadingLeft() const
{
    return _fadeLeft.load();
}

void AutoFadeController::beginFade(bool towardDeckA)
{
    if (!isLocked()) return;
    _fadeLeft.store(towardDeckA);
    _fadeRight.store(!towardDeckA);
    _lastFadeTime = now();
}

void AutoFadeController::cancelFade()
{
    if (!isLocked()) return;
    _fadeLeft.store(false);
    _fadeRight.store(false);
}

double AutoFadeController::fadeForFade(double crossfader)
{
    if (!isLocked()) return crossfader;
    // With a 2 s duration and 0.02 s since the last step, the step is 0.01, so 0.40 becomes 0.39
    // toward deck A or 0.41 toward deck B.
    const double duration = _fadeUsingBeats.load() ? _bpmFadeDuration : _fadeDuration;
    const double time = now();
    // A fade of no duration completes in one step.
    const double step = duration > 0.0 ? (time - _lastFadeTime) / duration : 1.0;
    double value = crossfader;
    if (_fadeLeft.load()) value -= step;
    if (_fadeRight.load()) value += step;
    // A fade that lands exactly on an end runs one more step, which then stops it.
    if (value < 0.0) {
        cancelFade();
        value = 0.0;
    } else if (value > 1.0) {
        cancelFade();
        value = 1.0;
    }
    _lastFadeTime = time;
    return value;
}

void AutoFadeController::setFadeDuration(double seconds)
{
    if (!isLocked()) return;
    _fadeDuration = seconds;
}

void AutoFadeController::setFadeBeatDuration(int32_t beats)
{
    if (!isLocked() || beats < 0) return;
    _fadeBeatDuration = beats;
    // The deck at the held end sets the tempo: 4 beats at 120 BPM last 4 * 60 / 120 = 2 s.
    const double bpm = _autofadeUsingCrossfaderHoldChannel == 1 ? _bpmB : _bpmA;
    _bpmFadeDuration = beats * 60.0 / bpm;
}

void AutoFadeController::setFadeUsingBeats(bool usingBeats)
{
    _fadeUsingBeats.store(usingBeats);
}

void AutoFadeController::setFadeUsingCrossfader(bool usingCrossfader, double fadePoint)
{
    _autofadeUsingCrossfader.store(usingCrossfader);
    _autofadeUsingCrossfaderPoint.store(fadePoint);
}

bool AutoFadeController::fadeUsingCrossfader() const
{
    return _autofadeUsingCrossfader.load();
}

void AutoFadeController::updateWithCrossfader(double crossfader)
{
    if (!_autofadeUsingCrossfader.load()) return;
    if (crossfader <= 0.0) {
        _autofadeUsingCrossfaderHoldChannel = 0;
        _bpmFadeDuration = _fadeBeatDuration * 60.0 / _bpmA;
    } else if (crossfader >= 1.0) {
        _autofadeUsingCrossfaderHoldChannel = 1;
        _bpmFadeDuration = _fadeBeatDuration * 60.0 / _bpmB;
    }
    // The trigger point is measured from the end that the crossfader last touched.
    const double point = _autofadeUsingCrossfaderPoint.load();
    // With a point of 0.25, a move away from deck A's end turns the fade to deck B from 0.25 on,
    // and one away from deck B's end turns it to deck A at 0.75 or below.
    const bool towardDeckA = _autofadeUsingCrossfaderHoldChannel == 0 ? crossfader < point : crossfader <= 1.0 - point;
    // Restarting the fade every frame keeps each fade step one frame long.
    beginFade(towardDeckA);
}

void AutoFadeController::updateWithBPMA(double bpmA, double BPMB)
{
    // The lower bound keeps the tempo divisors above zero. _bpmFadeDuration is not recalculated
    // here.
    _bpmA = std::clamp(bpmA, kSlowestBPM, kFastestBPM);
    _bpmB = std::clamp(BPMB, kSlowestBPM, kFastestBPM);
}

}  // namespace prasket
