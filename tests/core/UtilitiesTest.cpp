/*
 * Checks two independent helpers: the hashing of a text into a two-level folder path, and the
 * program clock with its sleep lengths and time-of-day text. The hashing tests work beneath
 * TempHome and look at both the returned path and the folders left on disk. The clock tests
 * compare with fixed numbers, with earlier readings or with the system's local time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/Clock.h"
#include "core/NSMD5HashFile.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

// "NN/NN/<30 upper-case hex digits>" with both folder numbers from 01 to 16.
bool hasHashedPathShape(const std::string& path)
{
    // 36 is 2 + 1 + 2 + 1 + 30. The size has to be tested first, as it keeps the indexing here and
    // the substr calls below inside the string.
    if (path.size() != 36 || path[2] != '/' || path[5] != '/') return false;
    for (const size_t at : {0, 3}) {
        const int folder = std::stoi(path.substr(at, 2));
        if (folder < 1 || folder > 16) return false;
    }
    return path.find_first_not_of("0123456789ABCDEF", 6) == std::string::npos;
}

TEST(NSMD5HashFile, MakesTwoFolderLevelsFromTheDigest)
{
    // The first two hex digits of the MD5 digest, each plus one, name the folders and the other 30
    // the file. "abc" hashes to 90015098..., so 9 gives "10", 0 gives "01" and the name starts
    // with 015098.
    const struct {
        const char* text;
        const char* path;
    } cases[] = {
        {"abc", "10/01/0150983CD24FB0D6963F7D28E17F72"},
        {"", "14/05/1D8CD98F00B204E9800998ECF8427E"},
        {"/media/clips/Intro.mov", nullptr},  // only checks the shape and the folders
    };
    const fs::path base = TempHome::path() / "Thumbnails";
    fs::create_directory(base);
    for (const auto& c : cases) {
        const auto path = NSMD5HashFile::stringToPath(std::string(c.text), base.string() + "/");
        ASSERT_TRUE(path) << c.text;
        if (c.path) {
            EXPECT_EQ(*path, c.path);
        }
        EXPECT_TRUE(hasHashedPathShape(*path)) << *path;
        // The returned path is relative to the base. Its folders exist after the call, but the
        // file itself is left to the caller.
        EXPECT_TRUE(fs::is_directory(base / fs::path(*path).parent_path())) << *path;
        EXPECT_FALSE(fs::exists(base / *path));
    }
}

TEST(NSMD5HashFile, MissingTextCreatesNothing)
{
    const fs::path base = TempHome::path() / "Thumbnails";
    fs::create_directory(base);
    EXPECT_FALSE(NSMD5HashFile::stringToPath(std::nullopt, base.string()));
    EXPECT_TRUE(fs::is_empty(base));
}

TEST(NSMD5HashFile, CheckHashFolderMakesOneLevelOnly)
{
    const fs::path home = TempHome::path();
    // The tilde stands for the home folder, which is the temporary one here. A folder that already
    // exists counts as success, while a missing parent is a failure that leaves nothing behind.
    EXPECT_TRUE(NSMD5HashFile::checkHashFolder("~/cache"));
    EXPECT_TRUE(fs::is_directory(home / "cache"));
    EXPECT_TRUE(NSMD5HashFile::checkHashFolder((home / "cache").string()));
    EXPECT_FALSE(NSMD5HashFile::checkHashFolder((home / "missing" / "level").string()));
    EXPECT_FALSE(fs::exists(home / "missing"));
}

TEST(Clock, SecondsNowNeverGoesBack)
{
    double previous = secondsNow();
    for (int i = 0; i < 1000; ++i) {
        const double now = secondsNow();
        // Equal readings are allowed, since two calls may fall within one tick of the clock.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(Clock, SleepIsTruncatedToWholeMicroseconds)
{
    // Fractions are cut, not rounded: 1.5 microseconds give 1 and 0.9 give 0. Negative and NaN
    // inputs give 0, and a huge one is capped at 9e18, which still fits into int64_t; converting
    // 1e300 directly would be undefined.
    const struct {
        double seconds;
        int64_t microseconds;
    } cases[] = {{0.0000015, 1}, {0.0000009, 0},    {1.25, 1250000},
                 {-1.0, 0},      {std::nan(""), 0}, {1e300, 9000000000000000000}};
    for (const auto& c : cases)
        EXPECT_EQ(microsecondsToSleep(c.seconds), c.microseconds) << c.seconds;
}

TEST(Clock, TimeOfDayOfAProgramTimeIsTheLocalWallTimeThen)
{
    // A minute ago on the program clock reads as the local time a minute ago (to the second:
    // the two clocks are read a moment apart).
    const time_t then = std::time(nullptr) - 60;
    const std::string text = timeOfDayText(secondsNow() - 60.0);
    // Eight characters of time, the point and three more after it.
    ASSERT_EQ(text.size(), 12u) << text;
    EXPECT_EQ(text[8], '.');
    auto hms = [](time_t at) {
        tm local{};
        localtime_r(&at, &local);
        char out[16];
        std::snprintf(out, sizeof out, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
        return std::string(out);
    };
    const std::string seconds = text.substr(0, 8);
    EXPECT_TRUE(seconds == hms(then) || seconds == hms(then + 1) || seconds == hms(then - 1)) << text;
}

}  // namespace
}  // namespace prasket::test
