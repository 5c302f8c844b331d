#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/BinaryFileIO.h"
#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "core/XMLFiles.h"
#include "platform/FileWriting.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PerformerProblemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DebugLogger::cleanUpDebugLogger();  // the log of this test's home
        takeReportedProblems();
        // A regular file where a folder should be: no write beneath it succeeds, even for root.
        std::ofstream(blocker) << "not a folder";
    }
    std::string logText() { return readAll(DebugLogger::sharedDebugLogger()->logPath()); }

    const fs::path blocker = TempHome::path() / "blocker";
};

// Every settings writer goes through one of the two file layers: a failure of either is logged
// with its path and reason each time and told to the performer once for that path.
TEST_F(PerformerProblemsTest, AFailedSaveIsLoggedWithPathAndReasonAndToldOnce)
{
    pugi::xml_document document;
    document.append_child("settings");
    const std::string xmlPath = (blocker / "VideoInput.xml").string();
    EXPECT_FALSE(writeXMLFileAtomically(document, xmlPath));
    EXPECT_FALSE(writeXMLFileAtomically(document, xmlPath));  // a later save of the same file

    // A full disk: the binary preset file cannot be written to its end.
    const std::string presetPath = (TempHome::path() / "FXA1Presets").string();
    const bool written = withFileSizeLimit(4096, [&] {
        BinaryFileIO io;
        if (!io.openFileForWriting(presetPath)) return true;
        io.setMaxArraySize(16384);
        io.addHeader("vrsn");
        io.addString(std::string(8000, 'v'));
        io.calculateHeaderSize();
        io.flushBuffer();
        return io.closeFile();
    });
    EXPECT_FALSE(written);

    const std::vector<std::string> told = takeReportedProblems();
    ASSERT_EQ(told.size(), 2u) << "one message per file";
    EXPECT_EQ(told[0], "Could not save " + xmlPath + ": Not a directory");
    EXPECT_EQ(told[1].rfind("Could not save " + presetPath + ": File too large", 0), 0u) << told[1];
    const std::string log = logText();
    EXPECT_NE(log.find(told[0]), std::string::npos) << log;
    EXPECT_NE(log.find(told[1]), std::string::npos) << log;
    EXPECT_NE(log.find(told[0], log.find(told[0]) + 1), std::string::npos) << "each failure is logged";
    EXPECT_TRUE(takeReportedProblems().empty());
}

// With the log itself unwritable the performer still hears of it, once.
TEST_F(PerformerProblemsTest, ALogThatCannotBeWrittenIsTold)
{
    const fs::path log = DebugLogger::sharedDebugLogger()->logPath();
    fs::remove(log);
    fs::create_directories(log);  // a folder where the log should be
    DebugLogger::logMessage("first line");
    DebugLogger::logMessage("second line");
    const std::vector<std::string> told = takeReportedProblems();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Could not write the log " + log.string() + ": Is a directory");
    fs::remove(log);
}

// A full settings folder must show at launch: creating an empty probe file succeeds on a full
// disk, writing to it does not.
TEST_F(PerformerProblemsTest, AFullSettingsFolderIsFoundAtLaunch)
{
    const std::string folder = (TempHome::path() / "Full").string();
    EXPECT_EQ(platform::folderWriteProblem(folder), "");
    const std::string problem = withFileSizeLimit(0, [&] { return platform::folderWriteProblem(folder); });
    EXPECT_EQ(problem, "File too large");
    EXPECT_EQ(platform::folderWriteProblem((blocker / "Prasket").string()), "Not a directory");
}

}  // namespace
}  // namespace prasket::test
