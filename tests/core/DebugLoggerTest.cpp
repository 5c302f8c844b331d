/*
 * Lets the logger write to the real file system, then reads the log back and checks its lines or
 * its size. Tests that look at single messages split the file into lines and strip the time stamp,
 * so they compare text without knowing the clock. The paths come from the settings folder, and the
 * first test needs that folder and its parent to be absent before a logger exists.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/DebugLogger.h"
#include "platform/StandardPaths.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const fs::path& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The message of a line "HH:MM:SS <message>", or none when the line has another form.
std::optional<std::string> messageOfTimedLine(const std::string& line)
{
    // A '0' in the pattern stands for any digit and the other characters for themselves: "12:34:56
    // hi" gives "hi", "1:34:56 hi" gives none. Hours and minutes are not range-checked, so
    // "99:99:99 hi" passes too.
    const std::string form = "00:00:00 ";
    if (line.size() < form.size()) return std::nullopt;
    for (size_t i = 0; i < form.size(); ++i) {
        // isdigit is undefined for negative values, which a plain char may hold for bytes above
        // 127, hence the cast.
        const bool matches =
            form[i] == '0' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == form[i];
        if (!matches) return std::nullopt;
    }
    return line.substr(form.size());
}

void writeFileOfSize(const fs::path& path, size_t size, char fill)
{
    // The temporary stream closes at the end of this statement, so the full size is on disk before
    // a logger looks at the file.
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

TEST(DebugLogger, CreatesTheSettingsFolderWithItsParentsAndWritesTimedLines)
{
    const fs::path folder = platform::settingsFolder();
    // If the parent were already there, the check below would prove nothing about the constructor
    // making it.
    ASSERT_FALSE(fs::exists(folder.parent_path()));
    DebugLogger logger;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(logger.logPath()), folder / "Prasket.log");

    // A missing message does not even create the file, while the empty string further down gives a
    // line with only the time stamp.
    logger.logString(std::nullopt);
    EXPECT_FALSE(fs::exists(logger.logPath()));
    logger.logString("Launching Prasket");
    logger.logString("");
    const auto lines = linesOf(logger.logPath());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(messageOfTimedLine(lines[0]), "Launching Prasket") << lines[0];
    EXPECT_EQ(messageOfTimedLine(lines[1]), "") << lines[1];
}

TEST(DebugLogger, RotatesOnlyALogLargerThanTwoMillionBytes)
{
    const struct {
        size_t size;
        bool rotated;
    } cases[] = {{2000000, false}, {2000001, true}};
    const fs::path folder = platform::settingsFolder();
    fs::create_directories(folder);
    for (const auto& c : cases) {
        writeFileOfSize(folder / "Prasket.log", c.size, 'n');
        // The ten bytes tell the outcomes apart: they survive when nothing rotates and are
        // replaced by the whole former log when it does.
        writeFileOfSize(folder / "Prasket.old.log", 10, 'o');
        DebugLogger logger;
        logger.logString("after");
        const auto logSize = fs::file_size(folder / "Prasket.log");
        if (c.rotated) {
            EXPECT_EQ(fs::file_size(folder / "Prasket.old.log"), c.size);
            // Nine bytes of time stamp, five of text and the line feed: 15 bytes, alone in a fresh
            // log or added to the 2000000 already there.
            EXPECT_EQ(logSize, std::string("00:00:00 after\n").size());
        } else {
            EXPECT_EQ(fs::file_size(folder / "Prasket.old.log"), 10u);
            EXPECT_EQ(logSize, c.size + std::string("00:00:00 after\n").size());
        }
    }
}

TEST(DebugLogger, LinesFromTwoThreadsArriveWhole)
{
    DebugLogger logger;
    const int linesPerThread = 1000;
    auto writer = [&logger](char letter) {
        for (int i = 0; i < linesPerThread; ++i)
            logger.logString(std::string(300, letter) + std::to_string(i));
    };
    std::thread first(writer, 'a'), second(writer, 'b');
    first.join();
    second.join();

    int countA = 0, countB = 0;
    for (const auto& line : linesOf(logger.logPath())) {
        const auto message = messageOfTimedLine(line);
        ASSERT_TRUE(message) << line.substr(0, 80);
        const char letter = message->front();
        const size_t digits = message->find_first_not_of(letter);
        // Precisely 300 equal letters and then only digits: a line mixed with the other thread's
        // would show a foreign letter or a digit too early.
        ASSERT_TRUE(digits == 300 && message->find_first_not_of("0123456789", digits) == std::string::npos)
            << line.substr(0, 80);
        (letter == 'a' ? countA : countB)++;
    }
    EXPECT_EQ(countA, linesPerThread);
    EXPECT_EQ(countB, linesPerThread);
}

TEST(DebugLogger, SharedLoggerWritesEachMessage)
{
    DebugLogger::cleanUpDebugLogger();  // forget a logger of an earlier test's home
    DebugLogger::logMessage("one");
    DebugLogger::logMessage(std::nullopt);
    EXPECT_EQ(DebugLogger::sharedDebugLogger(), DebugLogger::sharedDebugLogger());
    DebugLogger::cleanUpDebugLogger();
    EXPECT_EQ(linesOf(fs::path(platform::settingsFolder()) / "Prasket.log").size(), 1u);
}

}  // namespace
}  // namespace prasket::test
