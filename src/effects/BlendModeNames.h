// The names of the 22 blend modes, the vocabulary in which effect presets, FX sequences,
// mappings, the composition-overlay settings and recordings store a blend mode and in which the
// menus list them. Names are exact and case-sensitive; anything unknown reads as Normal.
//
// Stateless; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace prasket {

constexpr uint32_t kBlendModeCount = 22;  // 0 "Normal" to 21 "Luminosity"

// The name of the mode; 0 and every number above 21 answer "Normal".
const char* stringForBlendMode(uint32_t blendMode);
// The mode of that exact name; any other string answers 0 (Normal).
uint32_t blendModeForString(std::string_view name);

}  // namespace prasket
