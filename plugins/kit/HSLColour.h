// The standard HSL colour model, for the effects that colour by hue.
#pragma once

#include <array>

namespace prasket::bundle {

// Hue, saturation and lightness 0..1 to red, green and blue 0..1.
std::array<float, 3> HSLToRGB(float hue, float saturation, float lightness);

}  // namespace prasket::bundle
