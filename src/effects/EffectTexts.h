// The texts that the built-in effect units show beside their two value knobs: the short title of
// each parameter code and the value text for a parameter value. Every unit answers them through
// two class operations; these helpers read the value out of the dictionary the caller hands over
// and format it. Pure functions, callable from any thread.
#pragma once

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "sdk/PrasketPlugin.h"

namespace prasket {

// The value stored under the code in a dictionary from code (as an unsigned number) to value.
inline std::optional<double> effectValueFor(int32_t code, const PluginObject& data)
{
    if (data.kind() != PluginObject::Kind::NumberDictionary) return std::nullopt;
    const double key = double(uint32_t(code));
    for (const auto& [entryKey, value] : data.entries())
        if (entryKey == key) return value;
    return std::nullopt;
}

// The integer nearest to x, halves away from zero.
inline int nearestInt(double x)
{
    return int(std::lround(x));
}

template <class... Args>
std::string formatText(const char* format, Args... args)
{
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The title for prm1 and prm2 (null: none).
inline std::optional<std::string> parameterTitle(int32_t code, const char* first, const char* second)
{
    if (code == kParameterCode1 && first) return std::string(first);
    if (code == kParameterCode2 && second) return std::string(second);
    return std::nullopt;
}

}  // namespace prasket
