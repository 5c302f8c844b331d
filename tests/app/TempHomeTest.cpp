/*
 * Checks two helpers the other tests rest on: the home folder given to a test, which must match
 * HOME and hold nothing from the test before, and the clips made with ffmpeg, which must be
 * non-empty and lie outside that home.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/MediaFixtures.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

// Two tests in a row: the second must not see what the first wrote.
TEST(TempHome, EachTestGetsAFreshHome)
{
    const std::filesystem::path home = std::getenv("HOME");
    EXPECT_EQ(home, TempHome::path());
    EXPECT_NE(home.string().find("prasket-"), std::string::npos);
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), (home / ".config").string());
    std::ofstream(home / "marker") << "x";
}

TEST(TempHome, EachTestGetsAFreshHomeAgain)
{
    // Proves something only after the test above has written its marker; run alone it passes
    // regardless.
    EXPECT_FALSE(std::filesystem::exists(TempHome::path() / "marker"));
}

TEST(MediaFixture, FfmpegMakesAClipInTheBuildTree)
{
    const auto clip = mediaFixture("harness-testsrc.mov",
                                   {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1", "-c:v", "mjpeg"});
    ASSERT_FALSE(clip.empty());
    EXPECT_GT(std::filesystem::file_size(clip), 0u);
    EXPECT_EQ(clip.string().find(TempHome::path().string()), std::string::npos);
}

}  // namespace
}  // namespace prasket::test
