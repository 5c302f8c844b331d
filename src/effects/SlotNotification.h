// What an effect slot or the transition choice reports to the on-screen notifications after the
// main-thread poll moved its panel: the sender, what changed (1 the item, 2 a parameter), the
// title and the parameter lines. The notification windows turn it into their own records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace prasket {

struct SlotNotificationParameter {
    enum Type : uint32_t { kValue = 0, kMix = 1, kMappingRange = 2 };
    std::string title;
    uint32_t position = 0;  // 0 left, 1 right
    uint32_t type = kValue;
    double value = 0.0;
    // With kMappingRange: output top, output bottom, input top, input bottom (bytes 0..255).
    std::array<uint32_t, 4> mapping{};
};

struct SlotNotification {
    static constexpr uint32_t kItemChanged = 1, kParameterChanged = 2;
    const void* sender = nullptr;
    uint32_t flags = 0;
    std::string title;
    std::vector<SlotNotificationParameter> parameters;
};

}  // namespace prasket
