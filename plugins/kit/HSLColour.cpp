/*
 * Converts HSL to RGB by reading one curve over the hue circle at three points a third apart.
 */
#include "kit/HSLColour.h"

namespace prasket::bundle {

namespace {

float hueToRGB(float f1, float f2, float hue)
{
    if (hue < 0) hue += 1;
    if (hue > 1) hue -= 1;
    if (6 * hue < 1) return f1 + (f2 - f1) * 6 * hue;
    if (2 * hue < 1) return f2;
    if (3 * hue < 2) return f1 + (f2 - f1) * (2.0f / 3.0f - hue) * 6;
    return f1;
}

}  // namespace

// Hue 0, saturation 1 and lightness 0.5 give f2 = 1 and f1 = 0, so red takes f2, green and blue
// f1: pure red.
std::array<float, 3> HSLToRGB(float hue, float saturation, float lightness)
{
    if (saturation == 0) return {lightness, lightness, lightness};
    const float f2 = lightness < 0.5f ? lightness * (1 + saturation) : lightness + saturation - saturation * lightness;
    const float f1 = 2 * lightness - f2;
    return {hueToRGB(f1, f2, hue + 1.0f / 3.0f), hueToRGB(f1, f2, hue), hueToRGB(f1, f2, hue - 1.0f / 3.0f)};
}

}  // namespace prasket::bundle
