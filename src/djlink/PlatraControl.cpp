#include "djlink/PlatraControl.h"

#include <algorithm>
#include <cmath>

namespace prasket::djlink {

int32_t PlatraKnob::value() const
{
    return int32_t(std::round(_value));
}

bool PlatraKnob::setSource(int32_t count)
{
    if (count == _lastCount) return false;
    // Each encoder step moves the knob by 6 of its 255 positions.
    double next = _value + 6.0 * (double(count) - double(_lastCount));
    _lastCount = count;
    next = std::clamp(next, 0.0, 255.0);
    if (next == _value) return false;  // a knob at its end stops without a change time
    touch();
    _value = next;
    return true;
}

bool PlatraButton::setSource(int32_t reading)
{
    const bool pressed = reading != 0;
    if (pressed == _lastPressed) return false;
    touch();
    if (pressed) _state = !_state;
    _lastPressed = pressed;
    return true;
}

}  // namespace prasket::djlink
