// What the sampler's panel, pads and settings pop-up share: the pitch knob's mapping to a play
// rate, and the clipboard and drag types of the sampler.
//
// Main thread only.
#pragma once

#include <QString>

namespace prasket {

// Clipboard and drag types of the sampler.
inline constexpr const char* kSampleSlotPBType = "PrasketSampleSlotPBType";
inline constexpr const char* kSampleSlotDragPBType = "PrasketSampleSlotDragPBType";
inline constexpr const char* kSampleSettingsPBType = "PrasketSampleSettingsPBType";
// The stand-in path under which the settings of a pad without media travel on the clipboard.
inline constexpr const char* kPasteboardPath = "Pasteboard";

// The pitch knob (0..1, 0.5 the middle) spans play rates 0.92 to 1.08.
double playRateForPitch(double normalised);
// The knob position of a play rate, limited to 0..1.
double pitchForPlayRate(double playRate);
// The knob's read-out: the change of speed in percent, "-8.00%" to "8.00%".
QString pitchText(double normalised);

}  // namespace prasket
