/*
 * Converts between knob position and play rate with two linear maps, one the inverse of the other.
 */
#include "panels/sampler/SamplerPanelKit.h"

#include <algorithm>

namespace prasket {

namespace {

constexpr double kPitchRange = 0.08;  // the knob's ends change the speed by 8 %

}  // namespace

double playRateForPitch(double normalised)
{
    return (2.0 * normalised - 1.0) * kPitchRange + 1.0;
}

double pitchForPlayRate(double playRate)
{
    // Rate 1.04 gives 0.75; rate 1.2 gives 1.75, limited to 1.
    return std::clamp(((playRate - 1.0) / kPitchRange + 1.0) / 2.0, 0.0, 1.0);
}

QString pitchText(double normalised)
{
    return QString::asprintf("%0.02f%%", (2.0 * normalised - 1.0) * kPitchRange * 100.0);
}

}  // namespace prasket
