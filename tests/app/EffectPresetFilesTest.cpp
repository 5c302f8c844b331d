// The effect slots' and the transition's preset files across launches: a file that exists but
// cannot be read is kept aside at launch, so the quit save cannot replace the user's presets
// with the defaults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/EffectsServices.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EffectPresetFiles, ADamagedPresetFileIsKeptAsideBeforeTheQuitSave)
{
    auto& defaults = platform::UserDefaults::standardUserDefaults();
    const fs::path folder = test::TempHome::path() / "settings";
    fs::create_directories(folder);
    {
        EffectsServices first(folder.string(), defaults);
        first.save();
    }
    const char* const damagedFiles[] = {"FXA1Presets", "TransitionO1Presets"};
    std::string damaged[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path file = folder / damagedFiles[i];
        ASSERT_GT(fs::file_size(file), 64u);
        fs::resize_file(file, fs::file_size(file) - 37);  // a chunk now runs past the end
        damaged[i] = bytesOf(file);
    }
    const std::string intact = bytesOf(folder / "FXB1Presets");
    {
        EffectsServices second(folder.string(), defaults);
        second.save();  // as at quit
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(damagedFiles[i]);
        const fs::path file = folder / damagedFiles[i];
        EXPECT_EQ(bytesOf(fs::path(file.string() + ".unreadable")), damaged[i]);
        EXPECT_TRUE(fs::exists(file));  // the defaults, written anew
        EXPECT_NE(bytesOf(file), damaged[i]);
    }
    EXPECT_FALSE(fs::exists(folder / "FXB1Presets.unreadable"));
    EXPECT_EQ(bytesOf(folder / "FXB1Presets"), intact);
}

}  // namespace
}  // namespace prasket
