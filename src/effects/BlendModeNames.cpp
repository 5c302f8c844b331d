/*
 * One table, indexed by mode number, serves both directions of the conversion, so a number and its
 * name cannot drift apart.
 */
#include "effects/BlendModeNames.h"

namespace prasket {

namespace {

constexpr const char* kBlendModeNames[kBlendModeCount] = {
    "Normal",
    "Darken",
    "Multiply",
    "Color Burn",
    "Linear Color Burn",
    "Lighten",
    "Screen",
    "Color Dodge",
    "Linear Dodge (Add)",
    "Overlay",
    "Soft Light",
    "Hard Light",
    "Vivid Light",
    "Linear Light",
    "Pin Light",
    "Hard Mix",
    "Difference",
    "Exclusion",
    "Hue",
    "Saturation",
    "Color",
    "Luminosity",
};

}  // namespace

const char* stringForBlendMode(uint32_t blendMode)
{
    return kBlendModeNames[blendMode < kBlendModeCount ? blendMode : 0];
}

uint32_t blendModeForString(std::string_view name)
{
    // Starts at 1 because "Normal" and an unknown name share the answer 0, which the final return
    // gives.
    for (uint32_t mode = 1; mode < kBlendModeCount; ++mode)
        if (name == kBlendModeNames[mode]) return mode;
    return 0;
}

}  // namespace prasket
