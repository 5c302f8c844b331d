#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TarnletFixture.h"
#include "launcher/AppIconView.h"

using prasket::platform::Workspace;
using prasket::test::StandInProgram;
using prasket::test::TarnletTest;
using prasket::test::TempHome;

extern char** environ;

namespace {

// Starts `program` as another login of the same user would: the same environment but for its
// runtime folder. Its process id, or -1.
pid_t startInAnotherLogin(const std::filesystem::path& program, const std::filesystem::path& runtimeFolder)
{
    std::filesystem::create_directories(runtimeFolder);
    std::filesystem::permissions(runtimeFolder, std::filesystem::perms::owner_all);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0) variables.emplace_back(*entry);
    variables.push_back("XDG_RUNTIME_DIR=" + runtimeFolder.string());
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string argument0 = program.string();
    char* argv[] = {argument0.data(), nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, argument0.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

Workspace::LockState lockIn(const std::filesystem::path& runtimeFolder)
{
    return Workspace::instanceLockState((runtimeFolder / "prasket.lock").string());
}

std::filesystem::path thisLoginsRuntimeFolder()
{
    return std::getenv("XDG_RUNTIME_DIR");
}

}  // namespace

TEST_F(TarnletTest, StartsTheProgramWhenItIsMissingAndNotWhileItRuns)
{
    standIn->setStays(true);
    start();
    EXPECT_TRUE(controller->externalLoadTimer().interval() == 1000 && !controller->externalLoadTimer().isSingleShot());
    EXPECT_EQ(launchesText(), "0");

    tickAt(10);  // the first tick that finds it missing starts it
    EXPECT_EQ(runningText(), "NO");
    EXPECT_EQ(launchesText(), "1");
    ASSERT_TRUE(standIn->waitForStarts(1));
    EXPECT_FALSE(standIn->shellRan());
    ASSERT_TRUE(StandInProgram::waitUntil([this] { return standInRuns(); }));

    tickAt(20);
    tickAt(30);
    EXPECT_EQ(runningText(), "YES");
    EXPECT_EQ(controller->prasketLaunches(), 1u);

    standIn->setStays(false);  // it quits: started again on the next tick
    ASSERT_TRUE(waitUntilStandInEnded());
    tickAt(31);
    EXPECT_EQ(runningText(), "NO");
    EXPECT_EQ(launchesText(), "2");
    EXPECT_TRUE(standIn->waitForStarts(2));
}

TEST_F(TarnletTest, AProgramThatKeepsDyingIsStartedAtMostOnceInFourSeconds)
{
    start();
    const struct {
        double at;
        unsigned launches;
    } ticks[] = {
        {100.0, 1}, {101.0, 1}, {104.0, 1},  // exactly 4 s later is still too early
        {104.5, 2}, {105.0, 2}, {108.4, 2}, {108.6, 3},
    };
    for (const auto& tick : ticks) {
        tickAt(tick.at);
        EXPECT_EQ(controller->prasketLaunches(), tick.launches) << "at " << tick.at;
        EXPECT_EQ(launchesText(), std::to_string(tick.launches)) << "at " << tick.at;
        // Each copy ends at once; wait for that so that the next tick sees it missing.
        ASSERT_TRUE(standIn->waitForStarts(tick.launches));
        ASSERT_TRUE(waitUntilStandInEnded());
    }
    EXPECT_EQ(standIn->startedProcesses().size(), 3u);
}

TEST_F(TarnletTest, WithRelaunchingOffTheStateStillFollowsButNothingIsStarted)
{
    defaults->setBool(false, "launchPrasket");
    start();
    standIn->setStays(true);
    ASSERT_TRUE(Workspace::launchApplication(standIn->path().string()).launched);
    ASSERT_TRUE(StandInProgram::waitUntil([this] { return standInRuns(); }));
    // The watchdog timer drives the ticks (sped up here).
    controller->externalLoadTimer().start(10);
    EXPECT_TRUE(StandInProgram::waitUntil([this] {
        QCoreApplication::processEvents();
        return runningText() == "YES";
    }));
    controller->externalLoadTimer().stop();

    standIn->setStays(false);
    ASSERT_TRUE(waitUntilStandInEnded());
    for (double at : {20.0, 30.0, 40.0})
        tickAt(at);
    EXPECT_EQ(runningText(), "NO");
    EXPECT_EQ(launchesText(), "0");
    EXPECT_EQ(standIn->startedProcesses().size(), 1u);  // only the test's own start
}

TEST_F(TarnletTest, ARefusedLaunchIsNotCountedShowsWhyAndIsRetriedAfterFourSeconds)
{
    const auto path = standIn->path();
    const struct {
        const char* what;
        std::function<void()> breakPath;
        std::function<void()> mendPath;
        const char* error;
    } cases[] = {
        {"not executable", [&] { chmod(path.c_str(), 0644); }, [&] { chmod(path.c_str(), 0755); }, "Permission denied"},
        {"missing", [&] { std::filesystem::rename(path, path.string() + ".away"); },
         [&] { std::filesystem::rename(path.string() + ".away", path); }, "No such file or directory"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.what);
        start();  // the path is valid when Tarnlet takes it, and goes bad afterwards
        refused.breakPath();
        testing::internal::CaptureStderr();
        tickAt(10);
        tickAt(12);  // too early to try again: a try would succeed after the mend below
        refused.mendPath();
        tickAt(13);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(launchesText(), "0");
        EXPECT_NE(errorText().find(refused.error), std::string::npos) << errorText();
        // Logged once, not at every failed try.
        EXPECT_NE(log.find(std::string("could not start ") + path.string() + ": " + refused.error), std::string::npos)
            << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_TRUE(standIn->startedProcesses().empty());

        tickAt(14.5);
        EXPECT_EQ(launchesText(), "1");
        EXPECT_EQ(errorText(), "");
        ASSERT_TRUE(standIn->waitForStarts(1));
        ASSERT_TRUE(waitUntilStandInEnded());
        std::filesystem::remove(standIn->folder() / "launches.log");
    }
}

TEST_F(TarnletTest, ThePathComesFromTheDefaultsWithTheTildeExpanded)
{
    const auto relative = std::filesystem::relative(standIn->path(), prasket::test::TempHome::path());
    defaults->setString("~/" + relative.string(), "pathPrasket");
    start(false);
    EXPECT_EQ(controller->prasketAppIconView()->appPath().toStdString(), standIn->path().string());
    // Taking the path at start does not write it back.
    EXPECT_EQ(defaults->stringForKey("pathPrasket"), "~/" + relative.string());
}

TEST_F(TarnletTest, AStoredPathThatNamesNoProgramLaunchesNothingAndSaysWhy)
{
    const auto plainFile = standIn->folder() / "notes.txt";
    std::ofstream(plainFile) << "text";
    for (const auto& stored : {plainFile, standIn->folder() / "missing" / "prasket"}) {
        SCOPED_TRACE(stored);
        defaults->setString(stored.string(), "pathPrasket");
        start(false);
        EXPECT_TRUE(controller->prasketAppIconView()->appPath().isEmpty());
        EXPECT_EQ(controller->prasketAppIconView()->toolTip(), "Drag and drop the Prasket application here.");
        testing::internal::CaptureStderr();
        tickAt(10);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(runningText(), "NO");
        EXPECT_EQ(launchesText(), "0");
        EXPECT_EQ(errorText(), "Could not start prasket: no program at " + stored.string());
    }
}

// The kernel names a running program by its resolved path: a program configured through a
// link is recognised once started, and not started again every few seconds.
TEST_F(TarnletTest, AProgramReachedThroughALinkIsRecognisedAsRunning)
{
    const auto links = TempHome::path() / "bin";
    std::filesystem::create_directories(links);
    std::filesystem::create_symlink(standIn->path(), links / "prasket");
    defaults->setString((links / "prasket").string(), "pathPrasket");
    standIn->setStays(true);
    start(false);
    tickAt(10);
    ASSERT_TRUE(standIn->waitForStarts(1));
    ASSERT_TRUE(StandInProgram::waitUntil([this] { return standInRuns(); }));
    for (double at : {20.0, 30.0, 40.0}) {
        tickAt(at);
        EXPECT_EQ(runningText(), "YES") << "at " << at;
    }
    EXPECT_EQ(launchesText(), "1");
    EXPECT_EQ(standIn->startedProcesses().size(), 1u);
}

// Tarnlet keeps this login's Prasket running: a copy of the same program run by another login of
// the same user (its own runtime folder, its own lock) does not stand in for it, so this login's
// copy is started, and started again after it crashed.
TEST_F(TarnletTest, AnotherLoginsCopyOfTheProgramDoesNotCountAsRunning)
{
    standIn->setStays(true);
    const pid_t otherLogin = startInAnotherLogin(standIn->path(), TempHome::path() / "other-login");
    ASSERT_GT(otherLogin, 0);
    ASSERT_TRUE(StandInProgram::waitUntil(
        [&] { return lockIn(TempHome::path() / "other-login") == Workspace::LockState::held; }));
    ASSERT_TRUE(standInRuns());
    EXPECT_EQ(lockIn(thisLoginsRuntimeFolder()), Workspace::LockState::free);

    start();
    tickAt(10);
    EXPECT_EQ(runningText(), "NO");
    EXPECT_EQ(launchesText(), "1");
    ASSERT_TRUE(standIn->waitForStarts(2));
    ASSERT_TRUE(
        StandInProgram::waitUntil([&] { return lockIn(thisLoginsRuntimeFolder()) == Workspace::LockState::held; }));
    tickAt(20);
    EXPECT_EQ(runningText(), "YES");

    // This login's copy crashes; the lock file stays behind with its process id.
    const pid_t ours = standIn->startedProcesses().back();
    ASSERT_NE(ours, otherLogin);
    kill(ours, SIGKILL);
    ASSERT_TRUE(StandInProgram::waitUntil([&] { return StandInProgram::hasEnded(ours); }));
    ASSERT_TRUE(std::filesystem::exists(thisLoginsRuntimeFolder() / "prasket.lock"));
    EXPECT_EQ(lockIn(thisLoginsRuntimeFolder()), Workspace::LockState::free);
    tickAt(30);
    EXPECT_EQ(runningText(), "NO");
    EXPECT_EQ(launchesText(), "2");
    ASSERT_TRUE(standIn->waitForStarts(3));
    ASSERT_TRUE(
        StandInProgram::waitUntil([&] { return lockIn(thisLoginsRuntimeFolder()) == Workspace::LockState::held; }));
    tickAt(40);
    EXPECT_EQ(runningText(), "YES");
    EXPECT_EQ(launchesText(), "2");

    kill(otherLogin, SIGKILL);
    waitpid(otherLogin, nullptr, 0);
}

// This login's Prasket started from another path (a build tree, while Tarnlet points at the
// installed one) holds the lock: it counts as running, and no copy is started beside it to quit
// at once as "already running".
TEST_F(TarnletTest, ThisLoginsCopyFromAnotherPathCountsAsRunning)
{
    const auto otherFolder = TempHome::path() / "build tree" / "src";
    std::filesystem::create_directories(otherFolder);
    std::filesystem::copy_file(standIn->path(), otherFolder / "prasket");
    std::ofstream(otherFolder / "stay").put('\n');
    ASSERT_TRUE(Workspace::launchApplication((otherFolder / "prasket").string()).launched);
    ASSERT_TRUE(
        StandInProgram::waitUntil([&] { return lockIn(thisLoginsRuntimeFolder()) == Workspace::LockState::held; }));

    start();
    for (double at : {10.0, 15.0, 20.0, 25.0}) {
        tickAt(at);
        EXPECT_EQ(runningText(), "YES") << "at " << at;
    }
    EXPECT_EQ(launchesText(), "0");
    EXPECT_TRUE(standIn->startedProcesses().empty());

    // Once it has quit, Tarnlet's own program is started.
    std::filesystem::remove(otherFolder / "stay");
    ASSERT_TRUE(
        StandInProgram::waitUntil([&] { return lockIn(thisLoginsRuntimeFolder()) == Workspace::LockState::free; }));
    tickAt(30);
    EXPECT_EQ(runningText(), "NO");
    EXPECT_EQ(launchesText(), "1");
    EXPECT_TRUE(standIn->waitForStarts(1));
}

// Without a chosen program, Tarnlet starts the Prasket installed or built beside it.
TEST(TarnletDefaults, TheDefaultProgramIsThePrasketBesideTarnlet)
{
    const auto root = TempHome::path();
    const auto makeProgram = [](const std::filesystem::path& path) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    };
    makeProgram(root / "installed/bin/prasket");
    makeProgram(root / "build/src/prasket");
    std::filesystem::create_directories(root / "build/launcher");
    std::filesystem::create_directories(root / "bare/bin");
    std::ofstream(root / "bare/bin/prasket") << "not executable";
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {root / "installed/bin", (root / "installed/bin/prasket").string()},
        {root / "build/launcher", (root / "build/src/prasket").string()},
        {root / "bare/bin", TARNLET_INSTALLED_PRASKET},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(
            prasket::tarnlet::AppController::defaultProgramPath(QString::fromStdString(folder.string())).toStdString(),
            expected)
            << folder;
}
