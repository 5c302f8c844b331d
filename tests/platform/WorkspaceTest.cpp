#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/Workspace.h"
#include "support/StandInProgram.h"

using prasket::platform::Workspace;
using prasket::test::StandInProgram;

namespace {

bool listed(const std::string& path, int pid)
{
    const auto applications = Workspace::runningApplications();
    return std::any_of(applications.begin(), applications.end(), [&](const auto& application) {
        return application.processIdentifier == pid && application.executablePath == path &&
               application.bundleIdentifier == "prasket";
    });
}

}  // namespace

TEST(Workspace, LaunchStartsTheProgramLiterallyInASessionOfItsOwn)
{
    StandInProgram standIn;
    standIn.setStays(true);

    const auto result = Workspace::launchApplication(standIn.path());
    ASSERT_TRUE(result.launched) << result.errorText;
    EXPECT_TRUE(result.errorText.empty());
    ASSERT_TRUE(standIn.waitForStarts(1));
    EXPECT_EQ(standIn.startedProcesses().front(), result.processIdentifier);
    EXPECT_FALSE(standIn.shellRan());
    // Detached: its own session, so it survives the launcher and its terminal.
    EXPECT_EQ(getsid(result.processIdentifier), result.processIdentifier);

    EXPECT_TRUE(listed(standIn.path(), result.processIdentifier));
    EXPECT_TRUE(Workspace::isRunning("prasket"));
    EXPECT_TRUE(Workspace::isRunning(standIn.path()));
    EXPECT_FALSE(Workspace::isRunning("prask"));
    EXPECT_FALSE(Workspace::isRunning((standIn.folder() / "elsewhere" / "prasket").string()));
}

TEST(Workspace, AnEndedProgramIsNoLongerRunningAndLeavesNoZombie)
{
    StandInProgram standIn;
    const auto result = Workspace::launchApplication(standIn.path());
    ASSERT_TRUE(result.launched) << result.errorText;
    ASSERT_TRUE(standIn.waitForStarts(1));

    EXPECT_TRUE(StandInProgram::waitUntil([&] { return !Workspace::isRunning(standIn.path()); }));
    // A scan collects the ended child: no /proc entry remains for it. The child may still have been
    // on its way out during the scan above, so the scans go on while the test waits.
    EXPECT_TRUE(StandInProgram::waitUntil([&] {
        Workspace::isRunning(standIn.path());
        return access(("/proc/" + std::to_string(result.processIdentifier)).c_str(), F_OK) != 0;
    }));
}

TEST(Workspace, RefusedLaunchesSayWhy)
{
    StandInProgram standIn;
    const auto folder = standIn.folder();
    const auto plainFile = folder / "not executable";
    std::ofstream(plainFile) << "data";
    // Without an interpreter line a shell would run this; a literal start must refuse it.
    const auto scriptWithoutInterpreter = folder / "script";
    std::ofstream(scriptWithoutInterpreter) << "touch pwned\n";
    chmod(scriptWithoutInterpreter.c_str(), 0755);

    const struct {
        std::string path;
        int error;
    } cases[] = {
        {(folder / "missing").string(), ENOENT},
        {plainFile.string(), EACCES},
        {folder.string(), EACCES},
        {"", ENOENT},
        {scriptWithoutInterpreter.string(), ENOEXEC},
    };
    for (const auto& refused : cases) {
        const auto result = Workspace::launchApplication(refused.path);
        EXPECT_FALSE(result.launched) << refused.path;
        EXPECT_EQ(result.errorText, std::strerror(refused.error)) << refused.path;
    }
    EXPECT_FALSE(standIn.shellRan());
}

TEST(Workspace, AnotherProcessOfTheSameExecutableIsFoundButNotItself)
{
    StandInProgram standIn;
    standIn.setStays(true);
    const auto result = Workspace::launchApplication(standIn.path());
    ASSERT_TRUE(result.launched) << result.errorText;
    ASSERT_TRUE(standIn.waitForStarts(1));

    EXPECT_FALSE(Workspace::otherProcessRunning(standIn.path(), result.processIdentifier));
    EXPECT_TRUE(Workspace::otherProcessRunning(standIn.path(), getpid()));
}

// The single-instance lock lives in the runtime folder (the test's own) and is held until the
// process ends; the process that holds it is named to a refused one.
TEST(Workspace, TheInstanceLockIsHeldByOneProcessAtATime)
{
    const std::string folder = std::getenv("XDG_RUNTIME_DIR");
    int holder = -1;
    std::string error;
    ASSERT_TRUE(Workspace::holdInstanceLock("ours", holder, error)) << error;
    EXPECT_TRUE(Workspace::holdInstanceLock("ours", holder, error));  // asked again: still ours
    // Another process cannot take it while this one lives.
    EXPECT_NE(std::system(("flock -n '" + folder + "/ours.lock' true").c_str()), 0);

    // Held elsewhere: refused, naming the holder when it wrote its id.
    const std::string busy = folder + "/busy.lock";
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(busy.c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        const std::string pid = std::to_string(getpid());
        [[maybe_unused]] const ssize_t written = ::write(fd, pid.data(), pid.size());
        ::pause();
        _exit(0);
    }
    ASSERT_TRUE(StandInProgram::waitUntil([&] { return std::system(("flock -n '" + busy + "' true").c_str()) != 0; }));
    EXPECT_FALSE(Workspace::holdInstanceLock("busy", holder, error));
    EXPECT_EQ(holder, child);
    EXPECT_EQ(error, "");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // An ended holder, however it ended, leaves the lock free.
    EXPECT_TRUE(Workspace::holdInstanceLock("busy", holder, error)) << error;
}

TEST(Workspace, MountedVolumesIncludeTheRootFileSystem)
{
    const auto volumes = Workspace::mountedVolumes();
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(),
                            [](const auto& volume) { return volume.rootPath == "/" && !volume.name.empty(); }));
}
