// What the desktop knows about other programs: the running processes of this user, starting a
// program detached from its starter, and the mounted volumes. A program's "bundle identifier"
// is the file name of its executable, so "prasket" names every running Prasket, wherever it
// was started from.
//
// Called from the main thread (the launcher's watchdog tick, Prasket's single-instance lock
// at start). Launching and scanning are safe from any thread: one mutex guards the set of
// children this process launched and has not reaped yet.
#pragma once

#include <string>
#include <vector>

namespace prasket::platform {

// The lock each running Prasket holds (holdInstanceLock), and by which its watchdog knows it runs.
inline constexpr char kPrasketInstanceLock[] = "prasket";

struct RunningApplication {
    int processIdentifier = 0;
    std::string executablePath;    // as the kernel resolved it (symbolic links followed)
    std::string bundleIdentifier;  // the executable's file name
};

struct MountedVolume {
    std::string rootPath;
    std::string name;  // the volume's label, else the last part of its root path
    bool readOnly = false;
};

struct LaunchResult {
    bool launched = false;
    int processIdentifier = 0;
    std::string errorText;  // why the system refused the launch; empty after a launch
};

class Workspace {
public:
    // Every live process of the current user whose executable can be read. Zombies are left
    // out, and children this process launched are reaped here so that they leave no zombies.
    static std::vector<RunningApplication> runningApplications();

    // A path (anything containing '/') matches the executable path after resolving links; any
    // other text matches the bundle identifier.
    static bool isRunning(const std::string& executableNameOrPath);
    // `path` made absolute with every symbolic link resolved, as the kernel names executables;
    // as given when it cannot be resolved.
    static std::string resolvedPath(const std::string& path);

    // Takes this user's lock named `name` ("<runtime folder>/<name>.lock") and holds it for the
    // rest of the process's life, whatever the executable is called or where it lies. True when
    // this process holds it; otherwise `holder` receives the process that holds it (0 when that
    // cannot be told) and `errorText` says why when the lock file could not be used at all.
    static bool holdInstanceLock(const std::string& name, int& holder, std::string& errorText);
    // The file of that lock: "<runtime folder>/<name>.lock", the runtime folder being this
    // login's (XDG_RUNTIME_DIR), so that another login of the same user has a lock of its own.
    static std::string instanceLockPath(const std::string& name);
    enum class LockState {
        held,     // a process has it: that copy runs in this login, wherever it was started from
        free,     // nobody has it (a copy that ended or crashed released it)
        unknown,  // its folder cannot be used, so copies run without it
    };
    // Whether some process holds the lock at `lockPath`, told without taking it: a copy
    // starting at that moment must not find it busy.
    static LockState instanceLockState(const std::string& lockPath);
    static bool otherProcessRunning(const std::string& executablePath, int excludingProcess);

    // Starts the executable at `path` literally (no shell, no arguments) in a session of its
    // own, so that it outlives its starter and does not see its starter's terminal.
    static LaunchResult launchApplication(const std::string& path);

    static std::vector<MountedVolume> mountedVolumes();
};

}  // namespace prasket::platform
