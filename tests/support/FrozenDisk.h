// A disk that hangs rather than fails, as a network or USB disk does: a small ext4 image
// loop-mounted at a folder in a mount namespace of the calling thread's own (seen by that thread
// and the threads it starts afterwards, gone with the process), which the test freezes and thaws
// (FIFREEZE, FITHAW): while frozen, every write() to it waits. Whatever the test does, the disk is
// thawed and unmounted at the end, and a watchdog thaws it after `limit`, so that a program held
// by it (the fault a test looks for) ends the test with a failure instead of hanging it.
// Header-only; needs root and a loop device.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/ChildProcess.h"

namespace prasket::test {

// linux/fs.h's, which clashes with sys/mount.h.
inline constexpr unsigned long kFreezeRequest = _IOWR('X', 119, int);
inline constexpr unsigned long kThawRequest = _IOWR('X', 120, int);

class FrozenDisk {
public:
    explicit FrozenDisk(std::chrono::seconds limit = std::chrono::seconds(60)) : _limit(limit) {}
    FrozenDisk(const FrozenDisk&) = delete;
    FrozenDisk& operator=(const FrozenDisk&) = delete;
    ~FrozenDisk()
    {
        {
            std::lock_guard<std::mutex> guard(_lock);
            _ending = true;
        }
        _changed.notify_all();
        if (_watchdog.joinable()) _watchdog.join();
        thaw();
        if (_folderDescriptor >= 0) ::close(_folderDescriptor);
        if (_mounted) ::umount2(_folder.c_str(), MNT_DETACH);  // the loop device goes with it
        std::error_code ignored;
        if (!_image.empty()) std::filesystem::remove(_image, ignored);
    }

    // Makes the image beside `folder` and mounts it there; the reason when this machine cannot.
    std::optional<std::string> mount(const std::filesystem::path& folder)
    {
        if (::geteuid() != 0) return std::string("a loop mount needs root");
        if (!std::filesystem::exists("/dev/loop-control")) return std::string("no loop device");
        _folder = folder;
        _image = folder.string() + ".ext4";
        std::filesystem::create_directories(folder);
        const int image = ::open(_image.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        const bool sized = image >= 0 && ::ftruncate(image, 64 << 20) == 0;
        if (image >= 0) ::close(image);
        if (!sized) return "no image: " + std::string(std::strerror(errno));
        if (!run({"mkfs.ext4", "-q", "-F", _image.string()})) return std::string("mkfs.ext4 failed");
        if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        // The mount program runs in this thread's namespace (a child takes its creator's).
        if (!run({"mount", "-o", "loop", _image.string(), folder.string()}))
            return std::string("the image cannot be loop-mounted");
        _mounted = true;
        _folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (_folderDescriptor < 0) return std::string("the mounted folder cannot be opened");
        _watchdog = std::thread([this] { watch(); });
        return std::nullopt;
    }

    bool freeze()
    {
        std::lock_guard<std::mutex> guard(_lock);
        if (_frozen || _folderDescriptor < 0) return _frozen;
        _frozen = ::ioctl(_folderDescriptor, kFreezeRequest, 0) == 0;
        _frozenAt = std::chrono::steady_clock::now();
        _changed.notify_all();
        return _frozen;
    }
    void thaw()
    {
        std::lock_guard<std::mutex> guard(_lock);
        thawLocked();
    }
    // Whether the watchdog had to thaw it.
    bool thawedByWatchdog() const
    {
        std::lock_guard<std::mutex> guard(_lock);
        return _thawedByWatchdog;
    }

private:
    static bool run(std::vector<std::string> arguments)
    {
        pid_t pid = spawnProcess(std::move(arguments));
        int status = -1;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    void thawLocked()
    {
        if (!_frozen) return;
        ::ioctl(_folderDescriptor, kThawRequest, 0);
        _frozen = false;
    }
    void watch()
    {
        std::unique_lock<std::mutex> guard(_lock);
        while (!_ending) {
            if (_frozen && std::chrono::steady_clock::now() - _frozenAt >= _limit) {
                _thawedByWatchdog = true;
                thawLocked();
            }
            _changed.wait_for(guard, std::chrono::milliseconds(100));
        }
    }

    const std::chrono::seconds _limit;
    std::filesystem::path _folder;
    std::filesystem::path _image;
    bool _mounted = false;
    int _folderDescriptor = -1;
    mutable std::mutex _lock;
    std::condition_variable _changed;
    bool _frozen = false;
    bool _ending = false;
    bool _thawedByWatchdog = false;
    std::chrono::steady_clock::time_point _frozenAt;
    std::thread _watchdog;
};

}  // namespace prasket::test
