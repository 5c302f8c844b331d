// Starts the real program under the test run's X server and quits it as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/TempHome.h"

extern char** environ;

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

class RunningPrasket {
public:
    RunningPrasket()
    {
        char* argv[] = {const_cast<char*>(PRASKET_EXECUTABLE), nullptr};
        if (posix_spawn(&pid_, PRASKET_EXECUTABLE, nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~RunningPrasket()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    // Waits for the process to end; its exit status, or -1 when it did not end in time.
    int waitForExit(std::chrono::seconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    void terminate() { kill(pid_, SIGTERM); }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

std::vector<std::string> logLines()
{
    std::ifstream log(TempHome::path() / "Videos/Prasket/Prasket.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        // Drop the time of day in front of each message.
        const auto blank = line.find(' ');
        lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return lines;
}

int countStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const auto& line : lines)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

bool waitForLogLine(const std::string& prefix, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (countStartingWith(logLines(), prefix) > 0) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class LaunchAndQuit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test run's X server";
    }
};

// One test, because Prasket refuses a second copy per user: two tests running at once would
// refuse each other.
TEST_F(LaunchAndQuit, StartsRefusesASecondCopyAndClosesOnSigterm)
{
    RunningPrasket prasket;
    ASSERT_TRUE(prasket.started());
    ASSERT_TRUE(waitForLogLine("GPU: ", 60s)) << "no GPU line in the log";

    RunningPrasket second;
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.waitForExit(30s), 0);

    std::this_thread::sleep_for(300ms);  // let a few frames run
    prasket.terminate();
    EXPECT_EQ(prasket.waitForExit(30s), 0);

    const auto lines = logLines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], std::string(64, '*'));
    EXPECT_EQ(lines[1].rfind("Loading Prasket ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], " ");
    EXPECT_EQ(countStartingWith(lines, "Operating System: "), 1);
    EXPECT_EQ(countStartingWith(lines, "CPU: "), 1);
    EXPECT_EQ(countStartingWith(lines, "Memory: (Total: "), 1);
    // The second copy made no contexts and wrote no banner; it only logged its own closing.
    EXPECT_EQ(countStartingWith(lines, "Loading Prasket "), 1);
    EXPECT_EQ(countStartingWith(lines, "GPU: llvmpipe"), 1);
    EXPECT_EQ(countStartingWith(lines, "Closing Prasket"), 2);
    // The control mappings are saved at quit.
    EXPECT_TRUE(std::filesystem::exists(TempHome::path() / "Videos/Prasket/Control Mappings/_AUTOSAVE.xml"));
    // MIDI names its backend once, and its device settings are saved at quit.
    EXPECT_EQ(countStartingWith(lines, "MIDI through "), 1);
    EXPECT_TRUE(std::filesystem::exists(TempHome::path() / "Videos/Prasket/MIDIDeviceSettings.xml"));
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 3], " ");
    EXPECT_EQ(lines[n - 2], "Closing Prasket");
    EXPECT_EQ(lines[n - 1], std::string(64, '*'));
}

}  // namespace
}  // namespace prasket::test
