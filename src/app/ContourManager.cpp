#include "app/ContourManager.h"

#include <algorithm>
#include <cmath>

namespace prasket {

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
// Level of a closed fader, in decibels.
constexpr double kSilence = -100.0;
// A fader at or below this is closed: the contour bends it toward silence, not toward full level.
constexpr float kClosedFader = 0.008f;

// A contour of 0..1 as its byte. The DJ software's knobs come from another program, so a value
// outside 0..1 is held at the nearest end rather than wrapped around.
uint8_t contourByte(float contour)
{
    const double scaled = std::clamp(static_cast<double>(contour) * 255.0, 0.0, 255.0);
    return static_cast<uint8_t>(std::lround(scaled));
}

float contourValue(uint8_t byte)
{
    return static_cast<float>(byte / 255.0);
}

}  // namespace

float ContourManager::contour(float contour, float fader)
{
    const double level = fader > 0.0f ? 20.0 * std::log10(static_cast<double>(fader)) : kSilence;
    const double floor = fader > kClosedFader ? 0.0 : kSilence;
    const double shaped = level - (level - floor) * contour;
    const double gain = std::pow(10.0, shaped / 20.0);
    return static_cast<float>(std::round(gain * 1000.0) / 1000.0);
}

float ContourManager::contourFader(float value, uint32_t type, unsigned channel) const
{
    if (!_contourEnabled.load(kRelaxed)) return value;
    const float contourInUse = contourForType(type, channel);
    const float gain = contour(contourInUse, value);
    if (type == kUpfaderContour) return gain;
    if (type == kCrossfaderContour) {
        const float otherSide = contour(contourInUse, 1.0f - value);
        return gain / (otherSide + gain);
    }
    return value;
}

float ContourManager::contourForType(uint32_t type, unsigned channel) const
{
    const bool external = _useExternalControllerContour.load(kRelaxed);
    if (type == kUpfaderContour) {
        if (channel > 1) return 0.0f;
        return contourValue(external ? _SAFExcUpfaderContour[channel].load(kRelaxed)
                                     : _SAFEupfaderContour.load(kRelaxed));
    }
    if (type == kCrossfaderContour) {
        return contourValue(external ? _SAFExcCrossfaderContour.load(kRelaxed) : _SAFEcrossfaderContour.load(kRelaxed));
    }
    return 0.0f;
}

void ContourManager::setContourEnabled(bool enabled)
{
    _contourEnabled.store(enabled, kRelaxed);
}

void ContourManager::setUseExternalContourEnabled(bool enabled)
{
    _useExternalControllerContour.store(enabled, kRelaxed);
}

void ContourManager::setContour(float contour, uint32_t type)
{
    if (type == kUpfaderContour) _SAFEupfaderContour.store(contourByte(contour), kRelaxed);
    if (type == kCrossfaderContour) _SAFEcrossfaderContour.store(contourByte(contour), kRelaxed);
}

void ContourManager::setExternalControllerContour(float contour, uint32_t type, unsigned channel)
{
    if (type == kUpfaderContour && channel <= 1) _SAFExcUpfaderContour[channel].store(contourByte(contour), kRelaxed);
    if (type == kCrossfaderContour) _SAFExcCrossfaderContour.store(contourByte(contour), kRelaxed);
}

}  // namespace prasket
