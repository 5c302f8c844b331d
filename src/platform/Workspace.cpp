#include "platform/Workspace.h"

#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>

extern char** environ;

namespace prasket::platform {

namespace {

std::mutex launchedMutex;
std::set<pid_t> launchedChildren;  // guarded by launchedMutex

// A launched program that has ended stays a zombie until its parent collects it; collect
// only our own children so that nobody else's wait is stolen.
void reapLaunchedChildren()
{
    std::lock_guard lock(launchedMutex);
    for (auto it = launchedChildren.begin(); it != launchedChildren.end();) {
        const pid_t result = waitpid(*it, nullptr, WNOHANG);
        if (result == *it || (result < 0 && errno == ECHILD)) {
            it = launchedChildren.erase(it);
        } else {
            ++it;
        }
    }
}

std::string executableOf(const std::string& processFolder)
{
    std::error_code error;
    std::string path = std::filesystem::read_symlink(processFolder + "/exe", error).string();
    if (error) return {};
    // A binary replaced while it runs (an update) still names the same program.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
}

// Whether the kernel's table of file locks has a whole-file lock (flock) on this file. Taking the
// lock to see whether it is free would make a copy starting at that moment give up.
bool flockHeld(const struct stat& file)
{
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:408224 0 EOF"; a waiter's line has "->" after
        // the number and holds nothing.
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, place;
        if (!(fields >> number >> kind) || kind != "FLOCK") continue;
        if (!(fields >> mode >> access >> pid >> place)) continue;
        unsigned deviceMajor = 0, deviceMinor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(place.c_str(), "%x:%x:%llu", &deviceMajor, &deviceMinor, &inode) != 3) continue;
        if (inode == file.st_ino && deviceMajor == major(file.st_dev) && deviceMinor == minor(file.st_dev)) return true;
    }
    return false;
}

bool processHasFileOpen(long pid, const struct stat& file)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = opendir(folder.c_str());
    if (!descriptors) return false;
    bool open = false;
    while (const dirent* entry = readdir(descriptors)) {
        if (entry->d_name[0] == '.') continue;
        struct stat target {};
        if (::stat((folder + "/" + entry->d_name).c_str(), &target) == 0 && target.st_dev == file.st_dev &&
            target.st_ino == file.st_ino) {
            open = true;
            break;
        }
    }
    closedir(descriptors);
    return open;
}

}  // namespace

std::vector<RunningApplication> Workspace::runningApplications()
{
    reapLaunchedChildren();
    std::vector<RunningApplication> applications;
    DIR* proc = opendir("/proc");
    if (!proc) return applications;
    const uid_t user = geteuid();
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        struct stat info {};
        if (stat(folder.c_str(), &info) != 0 || info.st_uid != user) continue;
        // Zombies and kernel threads have no readable executable.
        std::string executable = executableOf(folder);
        if (executable.empty()) continue;
        RunningApplication application;
        application.processIdentifier = static_cast<int>(pid);
        application.bundleIdentifier = std::filesystem::path(executable).filename().string();
        application.executablePath = std::move(executable);
        applications.push_back(std::move(application));
    }
    closedir(proc);
    return applications;
}

std::string Workspace::resolvedPath(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

bool Workspace::isRunning(const std::string& executableNameOrPath)
{
    const bool isPath = executableNameOrPath.find('/') != std::string::npos;
    const std::string wanted = isPath ? resolvedPath(executableNameOrPath) : executableNameOrPath;
    for (const auto& application : runningApplications()) {
        if ((isPath ? application.executablePath : application.bundleIdentifier) == wanted) return true;
    }
    return false;
}

bool Workspace::holdInstanceLock(const std::string& name, int& holder, std::string& errorText)
{
    holder = 0;
    errorText.clear();
    // Asked again (a second controller in one process), the lock this process holds answers.
    static std::mutex heldMutex;
    static std::set<std::string> held;
    std::lock_guard lock(heldMutex);
    if (held.contains(name)) return true;
    const std::string path = instanceLockPath(name);
    // Kept open (and so locked) until the process ends; an ended process, however it ended,
    // releases its lock with its descriptors.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        errorText = path + ": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        char text[32] = {};
        if (::pread(fd, text, sizeof text - 1, 0) > 0) holder = std::atoi(text);
        ::close(fd);
        if (cause != EWOULDBLOCK) errorText = path + ": " + std::strerror(cause);
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    // The holder's id, for the message of a copy that is refused.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    held.insert(name);
    return true;
}

std::string Workspace::instanceLockPath(const std::string& name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return (folder.isEmpty() ? std::string("/tmp") : folder.toStdString()) + "/" + name + ".lock";
}

Workspace::LockState Workspace::instanceLockState(const std::string& lockPath)
{
    struct stat lockFile {};
    if (::stat(lockPath.c_str(), &lockFile) != 0) {
        if (errno != ENOENT) return LockState::unknown;
        // No copy has taken it here yet; but where its folder cannot be written, copies run
        // without the lock and only their processes tell.
        const std::string folder = std::filesystem::path(lockPath).parent_path().string();
        return ::access(folder.c_str(), W_OK | X_OK) == 0 ? LockState::free : LockState::unknown;
    }
    if (flockHeld(lockFile)) return LockState::held;
    // The holder writes its id into the file; it is the holder while it keeps the file open (the
    // devices that /proc/locks names are not those of every file system's files).
    std::ifstream text(lockPath);
    long holder = 0;
    if (text >> holder && holder > 0 && processHasFileOpen(holder, lockFile)) return LockState::held;
    return LockState::free;
}

bool Workspace::otherProcessRunning(const std::string& executablePath, int excludingProcess)
{
    const std::string wanted = resolvedPath(executablePath);
    for (const auto& application : runningApplications()) {
        if (application.processIdentifier != excludingProcess && application.executablePath == wanted) return true;
    }
    return false;
}

LaunchResult Workspace::launchApplication(const std::string& path)
{
    LaunchResult result;
    if (path.empty()) {
        result.errorText = std::strerror(ENOENT);
        return result;
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t allSignals;
    sigfillset(&allSignals);
    // A new session detaches the program from our terminal and process group; it starts with
    // no blocked signals and default handlers whatever the starter had set up.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);

    posix_spawn_file_actions_t fileActions;
    posix_spawn_file_actions_init(&fileActions);
    posix_spawn_file_actions_addopen(&fileActions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Our own open files (sockets, settings files) are none of the started program's business.
    posix_spawn_file_actions_addclosefrom_np(&fileActions, STDERR_FILENO + 1);

    std::string argument0 = path;
    char* arguments[] = {argument0.data(), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &fileActions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&fileActions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        result.errorText = std::strerror(error);
        return result;
    }
    {
        std::lock_guard lock(launchedMutex);
        launchedChildren.insert(child);
    }
    result.launched = true;
    result.processIdentifier = static_cast<int>(child);
    return result;
}

std::vector<MountedVolume> Workspace::mountedVolumes()
{
    std::vector<MountedVolume> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady()) continue;
        MountedVolume volume;
        volume.rootPath = storage.rootPath().toStdString();
        const QString label = storage.name();
        volume.name = label.isEmpty() ? QDir(storage.rootPath()).dirName().toStdString() : label.toStdString();
        if (volume.name.empty()) volume.name = volume.rootPath;
        volume.readOnly = storage.isReadOnly();
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

}  // namespace prasket::platform
