// The titles of the 22 ways a sample channel is laid over the picture, by tag: 0 "Normal", then
// the 21 blend modes "Darken" (1) to "Luminosity" (21). Sample settings store the title, the
// frame turns it into a tag and the composition units draw by tag. The table is constant;
// any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace prasket {

constexpr uint32_t kSampleCompositionCount = 22;

// The title of the tag; none above 21.
std::optional<std::string_view> sampleCompositionTitle(uint32_t tag);
// The tag of the exact title; 0 ("Normal") for any title outside the table.
uint32_t sampleCompositionTag(std::string_view title);
bool sampleCompositionTitleExists(std::string_view title);

}  // namespace prasket
