/*
 * Stores beat markers or a constant tempo and converts seconds to beats. A grid is filled first
 * and then closed with finish, which decides whether it is valid; until then its lookup gives 0.
 * BeatObject asks the marker grid first, then the tempo grid, and falls back on the tempo passed
 * in.
 */
#include "core/BeatGrid.h"

#include <algorithm>
#include <cmath>

namespace prasket {

BeatGrid::BeatGrid(unsigned capacity) : _position(capacity), _beats(capacity), _cummulativeBeats(capacity) {}

// The slots are cleared but stay allocated, so the grid can be refilled up to the same maximum.
void BeatGrid::reset()
{
    _isValid = false;
    _capacity = 0;
    std::fill(_position.begin(), _position.end(), 0.0f);
    std::fill(_beats.begin(), _beats.end(), 0u);
    std::fill(_cummulativeBeats.begin(), _cummulativeBeats.end(), 0.0f);
    _bpm = kDefaultBPM;
}

void BeatGrid::addPosition(float time, uint32_t beats, unsigned index)
{
    if (index >= maxCapacity()) return;
    _position[index] = time;
    _beats[index] = beats;
    // Readers add consecutive indices from 0, so the count is the next free slot.
    _capacity = std::min(_capacity + 1, maxCapacity());
}

void BeatGrid::finish()
{
    const unsigned n = _capacity;
    if (n == 0) return;
    for (unsigned i = 0; i + 1 < n; ++i) {
        // Written as a negated "<" so that a NaN time also invalidates the grid.
        if (!(_position[i] < _position[i + 1])) {
            _capacity = 0;
            _isValid = false;
            return;
        }
    }
    // Marker counts 9, 4, 4 give totals 0, 4, 8; the first count is ignored.
    _cummulativeBeats[0] = 0.0f;
    for (unsigned j = 1; j < n; ++j)
        _cummulativeBeats[j] = _cummulativeBeats[j - 1] + static_cast<float>(_beats[j]);
    _isValid = true;
}

float BeatGrid::beatForTime(float t) const
{
    const unsigned n = _capacity;
    if (!_isValid || n == 0) return 0.0f;
    const float* P = _position.data();
    // With the first marker at 2 s and 120 BPM, 1 s gives -2 beats.
    if (t < P[0]) return (P[0] - t) * (_bpm / -60.0f);
    unsigned lo = 0;
    unsigned hi = n - 1;
    unsigned i = 0;
    while (lo != hi) {
        // Neighbours need their own exit: mid would equal lo, and the loop could go on forever.
        if (hi == lo + 1) {
            lo = t > P[hi] ? hi : lo;
            break;
        }
        const unsigned mid = (lo + hi) / 2;
        if (P[mid] > t)
            hi = mid;
        else
            lo = mid;
    }
    i = lo;
    // A grid with a single marker also ends here.
    if (i == n - 1) return (t - P[n - 1]) * (_bpm / 60.0f);
    const float* C = _cummulativeBeats.data();
    // For markers at 0, 2 and 4 s, four beats apart, 3 s gives (8 - 4) x 0.5 = 2.
    return (C[i + 1] - C[i]) * ((t - P[i]) / (P[i + 1] - P[i]));
}

float BeatGrid::calculateBeat(float beat, float length)
{
    if (beat >= 0.0f) return beat - length * std::floor(beat / length);
    // For length 4, -1 gives 3, while -4 gives 4 and is folded to 0 to stay below the length.
    const float wrapped = length + std::fmod(beat, length);
    return wrapped == length ? 0.0f : wrapped;
}

void BPMGrid::reset()
{
    _isValid = false;
    _firstBeat = 0.0f;
    _bpm = BeatGrid::kDefaultBPM;
}

void BPMGrid::setBPM(float bpm)
{
    _bpm = bpm;
    _useBPM = true;
}

void BPMGrid::finish()
{
    if (_bpm > 0.0f) _isValid = true;
}

float BPMGrid::beatForTime(float time) const
{
    const float tempo = _useBPM ? _bpm : _externalControllerBPM;
    // The negated comparison also turns away a NaN tempo.
    if (!_isValid || !(tempo > 0.0f)) return 0.0f;
    return (time - _firstBeat) * (tempo / 60.0f);
}

float BPMGrid::beatForTime(float time, float bpm)
{
    return bpm > 0.0f ? (bpm / 60.0f) * time : 0.0f;
}

void BeatObject::reset()
{
    // Drops this object's references; other holders keep their grids.
    _beatGrid.reset();
    _bpmGrid.reset();
}

bool BeatObject::isValid() const
{
    return (_beatGrid && _beatGrid->isValid()) || (_bpmGrid && _bpmGrid->isValid());
}

float BeatObject::beatForTime(float time, float bpm) const
{
    if (_beatGrid && _beatGrid->isValid()) return _beatGrid->beatForTime(time);
    if (_bpmGrid && _bpmGrid->isValid()) return _bpmGrid->beatForTime(time);
    return BPMGrid::beatForTime(time, bpm);
}

}  // namespace prasket
