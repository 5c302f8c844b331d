// Shared pieces of the effects tests: chunk files written byte by byte (not by our writer) and the
// registries the stores name effects through.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/EffectUtils.h"
#include "effects/FXVariableManager.h"
#include "effects/TransitionVariableManager.h"
#include "support/TempHome.h"

namespace prasket::test {

// One chunk: four tag bytes, the little-endian content size, the content.
inline std::string chunk(const std::string& tag, const std::string& content)
{
    std::string bytes = tag;
    const uint32_t size = uint32_t(content.size());
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(char((size >> shift) & 0xFF));
    return bytes + content;
}

inline std::string bytes(std::initializer_list<int> values)
{
    std::string result;
    for (int value : values)
        result.push_back(char(value));
    return result;
}

inline std::string u32(uint32_t value)
{
    return bytes({int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF), int(value >> 24)});
}

inline std::filesystem::path writeFile(const std::string& name, const std::string& content)
{
    const auto path = TempHome::path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built-in effects registered as the application registers them, and the default stores
// made afresh for each test.
class EffectsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EffectUtils::cleanEffectUtils();
        for (const char* title : EffectUtils::builtInTitles())
            EffectUtils::sharedEffectUtils().addTitle(title, nullptr);
        FXVariableManager::createDefaultManagerWithCapacity(30);
        TransitionVariableManager::createDefaultManagerWithCapacity(31);
    }
    void TearDown() override
    {
        FXVariableManager::releaseDefaultManager();
        TransitionVariableManager::releaseDefaultManager();
        EffectUtils::cleanEffectUtils();
    }
};

}  // namespace prasket::test
