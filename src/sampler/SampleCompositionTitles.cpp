/*
 * Holds one constant list in which a title's position is its tag. Both title lookups scan it for
 * exact, case-sensitive text, and the tag lookup indexes it directly.
 */
#include "sampler/SampleCompositionTitles.h"

namespace prasket {

namespace {

// Reordering entries changes what stored tags mean. A list shorter than kSampleCompositionCount
// still compiles and ends in empty titles.
constexpr std::string_view kTitles[kSampleCompositionCount] = {
    "Normal",      "Darken",       "Multiply",
    "Color Burn",  "Linear Burn",  "Lighten",
    "Screen",      "Color Dodge",  "Linear Dodge (Add)",
    "Overlay",     "Soft Light",   "Hard Light",
    "Vivid Light", "Linear Light", "Pin Light",
    "Hard Mix",    "Difference",   "Exclusion",
    "Hue",         "Saturation",   "Color",
    "Luminosity",
};

std::optional<uint32_t> findTitle(std::string_view title)
{
    for (uint32_t tag = 0; tag < kSampleCompositionCount; ++tag)
        if (kTitles[tag] == title) return tag;
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> sampleCompositionTitle(uint32_t tag)
{
    if (tag >= kSampleCompositionCount) return std::nullopt;
    return kTitles[tag];
}

uint32_t sampleCompositionTag(std::string_view title)
{
    // An unknown title and "Normal" both give 0; only sampleCompositionTitleExists tells them
    // apart.
    return findTitle(title).value_or(0);
}

bool sampleCompositionTitleExists(std::string_view title)
{
    return findTitle(title).has_value();
}

}  // namespace prasket
