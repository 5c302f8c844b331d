// The position of a beat inside a repeating cycle of `length` beats: the positive remainder,
// in [0, length) for a positive length (an exact negative multiple gives 0). The FX sequencer
// wraps its step position with it and the mixer FX its beat cycles. Pure; any thread.
#pragma once

#include <cmath>

namespace prasket {

inline float beatWithinLength(float beat, float length)
{
    if (beat >= 0.0f) return beat - length * std::floor(beat / length);
    const float wrapped = length + std::fmod(beat, length);
    return wrapped == length ? 0.0f : wrapped;
}

}  // namespace prasket
