// Starts the real program under the test run's X server and quits it as a user would.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "support/PlatraSimulator.h"
#include "support/ProgramLog.h"
#include "support/TempHome.h"

extern char** environ;

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// The real program, started with the test's environment changed by `environment` ("NAME=value"
// sets, "NAME" alone removes) and pointed at the test's own DJ application names and key files,
// its standard error kept in a file of the test's home. With a `command`, that command is started
// (in a session of its own, as a terminal starts a job) instead of the program.
class RunningPrasket {
public:
    explicit RunningPrasket(const std::vector<std::string>& environment = {},
                            const std::string& executable = PRASKET_EXECUTABLE, std::vector<std::string> command = {})
        : stderrPath_(TempHome::path() / ("stderr-" + std::to_string(++count_) + ".txt"))
    {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable)
            variables.emplace_back(*variable);
        // The program follows only this test's DJ application names and key files.
        std::vector<std::string> changes;
        for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
            changes.push_back(name + "=" + value);
        changes.insert(changes.end(), environment.begin(), environment.end());
        for (const auto& change : changes) {
            const std::string name = change.substr(0, change.find('='));
            std::erase_if(variables, [&](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
            if (change.find('=') != std::string::npos) variables.push_back(change);
        }
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (!command.empty()) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        if (command.empty()) command = {executable};
        std::vector<char*> argv;
        for (auto& argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningPrasket()
    {
        if (pid_ > 0 && !exited_) {
            kill(-pid_, SIGKILL);  // a command's whole group, when it has one
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True until the process ends; the process is left unreaped, so waitForExit still reads its status.
    bool running() const
    {
        if (pid_ <= 0 || exited_) return false;
        siginfo_t info{};
        return waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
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
    void signal(int number) { kill(pid_, number); }
    // As Ctrl+C in a terminal does: to every process of the job's group.
    void signalGroup(int number) { kill(-pid_, number); }
    void terminate() { signal(SIGTERM); }
    std::string standardError() const
    {
        std::ifstream file(stderrPath_);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    // True once the process catches `number` (its handler is installed).
    bool catches(int number) const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
        }
        return false;
    }

private:
    static inline int count_ = 0;
    std::filesystem::path stderrPath_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The id of a process that has ended.
pid_t endedProcess()
{
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

int countStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const auto& line : lines)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

// How long a start-up may take: the program compiles its shaders on the processor under a
// software rasteriser, which took over a minute at load 85.
constexpr std::chrono::seconds kStartUpLimit = 240s;

// Waits until the log holds `count` lines starting with `prefix` while `program` runs: false as
// soon as the program has ended without writing them (no point waiting then), or after the limit.
bool waitForLogLine(const RunningPrasket& program, const std::string& prefix, int count = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartUpLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (countStartingWith(programLogMessages(), prefix) >= count) return true;
        if (!program.running()) return countStartingWith(programLogMessages(), prefix) >= count;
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

const std::filesystem::path mappingsFolder()
{
    return TempHome::path() / "Videos/Prasket/Control Mappings";
}

// One running copy at a time: a copy of another name, or started twice, is refused by the
// first; tests running at once would refuse each other, so the refusals share this test.
TEST_F(LaunchAndQuit, StartsRefusesOtherCopiesAndClosesOnSigterm)
{
    // A save that a kill cut short left its temporary behind.
    std::filesystem::create_directories(mappingsFolder());
    const auto stale = mappingsFolder() / ("._AUTOSAVE.xml.tmp-" + std::to_string(endedProcess()) + "-0");
    std::ofstream(stale) << "<mapping";

    // A copy of one of the build's bundles in the user's plug-in folder is taken from there; the
    // build tree's own copy is then refused.
    const auto userPlugIns = TempHome::path() / ".local/share/Prasket/Plug-Ins";
    std::filesystem::create_directories(userPlugIns);
    std::filesystem::create_directory_symlink(PRASKET_BUILD_PLUGINS "/Tolvenna.plugin",
                                              userPlugIns / "Tolvenna.plugin");

    RunningPrasket prasket;
    ASSERT_TRUE(prasket.started());
    ASSERT_TRUE(waitForLogLine(prasket, "GPU: "))
        << "no GPU line in the log; running: " << prasket.running() << ", standard error: " << prasket.standardError();
    EXPECT_FALSE(std::filesystem::exists(stale));

    // The lock does not depend on where the program lies or what it is called.
    const auto renamed = TempHome::path() / "another-name";
    std::filesystem::copy_file(PRASKET_EXECUTABLE, renamed);
    for (const std::string& executable : {std::string(PRASKET_EXECUTABLE), renamed.string()}) {
        RunningPrasket second({}, executable);
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.waitForExit(30s), 0) << executable;
        EXPECT_EQ(second.standardError(),
                  "Prasket is already running (process " + std::to_string(prasket.pid()) + "); this copy quits.\n");
    }

    std::this_thread::sleep_for(300ms);  // let a few frames run
    prasket.terminate();
    EXPECT_EQ(prasket.waitForExit(30s), 0);

    const auto lines = programLogMessages();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0], std::string(64, '*'));
    EXPECT_EQ(lines[1].rfind("Loading Prasket ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], " ");
    EXPECT_EQ(countStartingWith(lines, "Operating System: "), 1);
    EXPECT_EQ(countStartingWith(lines, "CPU: "), 1);
    EXPECT_EQ(countStartingWith(lines, "Memory: (Total: "), 1);
    // The refused copies made no contexts and wrote nothing to the running copy's log.
    EXPECT_EQ(countStartingWith(lines, "Loading Prasket "), 1);
    EXPECT_EQ(countStartingWith(lines, "GPU: llvmpipe"), 1);
    EXPECT_EQ(countStartingWith(lines, "Closing Prasket"), 1);
    EXPECT_EQ(countStartingWith(lines, "Plug-In Error"), 1);
    EXPECT_EQ(
        countStartingWith(lines, "Plug-In Error [" PRASKET_BUILD_PLUGINS "/Tolvenna.plugin]: Unable to get class"), 1);
    // The control mappings are saved at quit.
    EXPECT_TRUE(std::filesystem::exists(mappingsFolder() / "_AUTOSAVE.xml"));
    // So are the media bank, the link library, the preset files of the effect slots and of the
    // transition choice, and the FX sequencer and mixer FX settings.
    for (const char* name : {"MediaBank.xml", "LinkLibrary"})
        EXPECT_TRUE(std::filesystem::exists(TempHome::path() / "Videos/Prasket" / name)) << name;
    for (const char* name : {"FXA1Presets", "FXB1Presets", "FXO1Presets", "TransitionO1Presets",
                             "FXSequencerSettings.xml", "MixerFXSettings.xml"})
        EXPECT_TRUE(std::filesystem::exists(TempHome::path() / "Videos/Prasket" / name)) << name;
    // MIDI names its backend once, or says once that it is off (no server here), and its device
    // settings are saved at quit.
    EXPECT_EQ(countStartingWith(lines, "MIDI through ") + countStartingWith(lines, "MIDI is off: "), 1);
    EXPECT_TRUE(std::filesystem::exists(TempHome::path() / "Videos/Prasket/MIDIDeviceSettings.xml"));
    EXPECT_TRUE(std::filesystem::exists(TempHome::path() / "Videos/Prasket/MediaSamplePlayerSettings.xml"));
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 3], " ");
    EXPECT_EQ(lines[n - 2], "Closing Prasket");
    EXPECT_EQ(lines[n - 1], std::string(64, '*'));

    // Once it has quit, the next start is not refused.
    RunningPrasket next;
    ASSERT_TRUE(waitForLogLine(next, "GPU: ", 2)) << next.standardError();
    next.terminate();
    EXPECT_EQ(next.waitForExit(30s), 0);
}

// A hang-up, and a termination that comes as soon as the program can catch it, both run the
// whole quit sequence: closing lines in the log, the mappings saved.
TEST_F(LaunchAndQuit, HangUpAndAnEarlyTerminationQuitAsTheQuitCommandDoes)
{
    const struct {
        int signal;
        bool early;
    } cases[] = {{SIGHUP, false}, {SIGTERM, true}, {SIGINT, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        std::filesystem::remove_all(TempHome::path() / "Videos");
        RunningPrasket prasket;
        ASSERT_TRUE(prasket.started());
        if (c.early) {
            ASSERT_TRUE(waitFor([&] { return prasket.catches(c.signal); }, 30s));
            // Caught before the program has written anything that quit must close.
            EXPECT_FALSE(std::filesystem::exists(TempHome::path() / "Videos/Prasket/Prasket.log"));
        } else {
            ASSERT_TRUE(waitForLogLine(prasket, "GPU: ")) << prasket.standardError();
        }
        prasket.signal(c.signal);
        EXPECT_EQ(prasket.waitForExit(60s), 0) << prasket.standardError();
        const auto lines = programLogMessages();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[lines.size() - 2], "Closing Prasket");
        EXPECT_TRUE(std::filesystem::exists(mappingsFolder() / "_AUTOSAVE.xml"));
    }
}

// Ctrl+C on a program run in a virtual X server (what scripts/run does on a machine without a
// display) reaches the whole job; the X server must outlive the program's quit, which saves.
TEST_F(LaunchAndQuit, CtrlCInAVirtualDisplayQuitsAndSaves)
{
    RunningPrasket job({"DISPLAY", "WAYLAND_DISPLAY"}, PRASKET_EXECUTABLE,
                       {PRASKET_SOURCE_DIR "/scripts/with-virtual-display", PRASKET_EXECUTABLE});
    ASSERT_TRUE(job.started());
    ASSERT_TRUE(waitForLogLine(job, "GPU: ")) << job.standardError();
    std::this_thread::sleep_for(300ms);
    job.signalGroup(SIGINT);
    EXPECT_EQ(job.waitForExit(60s), 0) << job.standardError();
    const auto lines = programLogMessages();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "Closing Prasket");
    EXPECT_TRUE(std::filesystem::exists(mappingsFolder() / "_AUTOSAVE.xml"));
    EXPECT_EQ(job.standardError().find("X11 connection"), std::string::npos) << job.standardError();
}

// What a new user may lack: each ends the program at once with one line that says what.
TEST_F(LaunchAndQuit, MissingHomeOrDisplayIsSaidInOneLine)
{
    const struct {
        std::vector<std::string> environment;
        std::string said;
    } cases[] = {
        {{"HOME"}, "Prasket needs a home folder for its settings, but HOME is not set. Set HOME and start it again.\n"},
        {{"HOME=relative"},
         "Prasket needs a home folder for its settings, but HOME is not an absolute path. Set HOME "
         "and start it again.\n"},
        {{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
         "Prasket needs a display, but DISPLAY is not set: start it in a desktop session, or with scripts/run, "
         "which starts a virtual X server.\n"},
        {{"DISPLAY=:4241"}, "Prasket cannot open the display \":4241\".\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.front());
        RunningPrasket prasket(c.environment);
        ASSERT_TRUE(prasket.started());
        EXPECT_EQ(prasket.waitForExit(30s), 1);
        const std::string said = prasket.standardError();
        // Qt may warn before the line; the line is the last thing said.
        ASSERT_GE(said.size(), c.said.size()) << said;
        EXPECT_EQ(said.substr(said.size() - c.said.size()), c.said) << said;
        EXPECT_FALSE(std::filesystem::exists(TempHome::path() / "Videos")) << said;
    }
}

// A settings folder that cannot be written is reported at start, with its path, not at the
// first save; the program runs on under the alert, and a termination still quits.
TEST_F(LaunchAndQuit, AnUnusableSettingsFolderIsReportedAtStart)
{
    const auto folder = TempHome::path() / "Videos/Prasket";
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder) << "a file where the folder should be";
    RunningPrasket prasket;
    ASSERT_TRUE(prasket.started());
    const std::string said = "Prasket cannot write its settings folder " + folder.string() + ": Not a directory. ";
    ASSERT_TRUE(waitFor([&] { return prasket.standardError().find(said) != std::string::npos; }, 60s))
        << prasket.standardError();
    std::this_thread::sleep_for(500ms);  // the alert is up
    EXPECT_EQ(prasket.waitForExit(1s), -1) << "the program did not run on";
    prasket.terminate();
    EXPECT_EQ(prasket.waitForExit(60s), 0) << prasket.standardError();
}

}  // namespace
}  // namespace prasket::test
