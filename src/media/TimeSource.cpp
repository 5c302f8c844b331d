/*
 * Advances a media clock step by step. Each setMediaTime call turns a clock reading or an absolute
 * time into new media and system times, and clipOrLoopTime wraps or clips both before they are
 * stored. The readings kept from the previous step give the elapsed time; -1 there means no
 * reading yet. A duration of -1 means the length is unknown, which turns off wrapping and
 * setProgress.
 */
#include "media/TimeSource.h"

#include <algorithm>
#include <cmath>

namespace prasket {

namespace {
// Media shorter than this loops even when looping is off, while the passthrough is on.
constexpr double kLoopingPassthroughLength = 60.0;
}  // namespace

bool TimeSource::isMediaRenderTimeWithinDuration() const
{
    if (!supportsProgress()) return true;
    const double renderTime = mediaRenderTime();
    return !(renderTime < 0.0 || renderTime > _duration);
}

void TimeSource::setDuration(double duration)
{
    if (duration > 0.0) _duration = duration;
}

bool TimeSource::isWithinDuration() const
{
    if (_duration <= 0.0) return true;
    return _mediaTime >= 0.0 && _mediaTime <= _duration;
}

bool TimeSource::isDurationPlayedWithin(double length) const
{
    return length > 0.0 && length > _durationPlayed;
}

double TimeSource::progressWithin(double length) const
{
    // The negated test also turns away NaN. Reverse play can make the duration played negative,
    // hence the clamp below.
    if (!(length > 0.0)) return 0.0;
    return std::clamp(_durationPlayed / length, 0.0, 1.0);
}

void TimeSource::setProgress(double progress)
{
    if (supportsProgress()) _mediaTime = progress * _duration;
}

void TimeSource::restart()
{
    // The last clock readings stay, so the next relative step measures from the previous reading
    // instead of pinning to the start.
    _durationPlayed = 0.0;
    _mediaTime = 0.0;
    _systemTime = 0.0;
}

void TimeSource::resetToTime(double time)
{
    _mediaTime = time;
    _systemTime = time;
    _durationPlayed = 0.0;
}

void TimeSource::play(bool playing, bool forward)
{
    _isPlaying = playing;
    _playForward = forward;
}

bool TimeSource::wraps() const
{
    // An unknown duration of -1 also passes the length test, so callers check supportsProgress
    // first.
    return _enableLooping || (_enableLoopingPassthrough && _duration < kLoopingPassthroughLength);
}

double TimeSource::clipOrLoopTime(double time) const
{
    if (time < 0.0) {
        if (!supportsProgress()) return 0.0;
        // With a duration of 10, -3 becomes 7. Without wrapping, a negative time is returned
        // unchanged.
        if (wraps()) time = _duration + std::fmod(time, _duration);
    }
    if (time > _duration && supportsProgress() && wraps()) return std::fmod(time, _duration);
    return time;
}

void TimeSource::setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic)
{
    const double previousMediaTime = _mediaTime;
    double media = _mediaTime;
    if (mediaTimeLogic == kTimeLogicAbsolute) {
        _lastMediaTime = mediaTime;
        media = mediaTime;
    } else if (mediaTimeLogic == kTimeLogicRelative) {
        if (_lastMediaTime == -1.0) {
            // The first relative update pins the media time to the start.
            _lastMediaTime = mediaTime;
            media = 0.0;
        }
        if (_isPlaying) {
            double advance = mediaTime - _lastMediaTime;
            // Fast forward wins over rewind, and both override the play direction. A reading 0.04
            // s later at rate 1.5 under fast forward advances 0.12 s.
            if (_fastForward)
                advance = 2.0 * advance;
            else if (_fastRewind)
                advance = -2.0 * advance;
            else if (!_playForward)
                advance = -advance;
            advance *= _playRate;
            media += advance;
            _durationPlayed = _durationPlayed + advance;
        }
        // Also kept while paused, so the paused time is not added on resuming.
        _lastMediaTime = mediaTime;
    }

    double system = _systemTime;
    if (systemTimeLogic == kTimeLogicAbsolute) {
        _lastSystemTime = systemTime;
        system = systemTime;
    } else if (systemTimeLogic == kTimeLogicRelative) {
        // The first reading gives 0; later ones add the elapsed time, whatever the transport
        // state.
        const bool first = _lastSystemTime == -1.0;
        const double base = first ? 0.0 : _systemTime.load();
        const double previous = first ? systemTime : _lastSystemTime.load();
        system = base + (systemTime - previous);
        _lastSystemTime = systemTime;
    }

    // Compared before wrapping, so a forward step that loops from the end to the start still
    // counts as forwards.
    _forwards = _systemTimeIsRenderTime ? true : !(previousMediaTime > media);
    _mediaTime = clipOrLoopTime(media);
    _systemTime = clipOrLoopTime(system);
    _useLocalVelocity = mediaTimeLogic == kTimeLogicRelative;
}

double TimeSource::velocity() const
{
    if (!_useLocalVelocity) return _externalVelocity;
    if (!_isPlaying) return 0.0;
    double speed = _playForward ? 1.0 : -1.0;
    if (_fastForward)
        speed = 2.0;
    else if (_fastRewind)
        speed = -2.0;
    return speed * _playRate;
}

}  // namespace prasket
