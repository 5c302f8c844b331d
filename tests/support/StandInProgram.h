// A copy of the stand-in program (tests/platform/standin.c) named "prasket", in a folder whose
// name holds spaces and shell metacharacters, so that a test sees whether a launcher starts
// it literally. The test decides whether a started copy stays alive (`setStays`) and reads
// back which processes were started. Header-only; a test target that uses it defines
// PRASKET_STANDIN as the path of the built stand-in and depends on it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempHome.h"

namespace prasket::test {

class StandInProgram {
public:
    explicit StandInProgram(const std::string& name = "prasket")
        : folder_(TempHome::path() / "Pras ket; $(touch pwned) `touch pwned2` & 'x\" |y")
    {
        std::filesystem::create_directories(folder_);
        path_ = folder_ / name;
        std::filesystem::copy_file(PRASKET_STANDIN, path_, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~StandInProgram()
    {
        setStays(false);
        for (pid_t pid : startedProcesses()) {
            if (isOurs(pid)) kill(pid, SIGKILL);
        }
    }
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_; }

    // While true, every started copy keeps running; false ends the running ones within 50 ms.
    void setStays(bool stays)
    {
        const auto marker = folder_ / "stay";
        if (stays) {
            std::ofstream(marker).put('\n');
        } else {
            std::filesystem::remove(marker);
        }
    }

    std::vector<pid_t> startedProcesses() const
    {
        std::vector<pid_t> pids;
        std::ifstream log(folder_ / "launches.log");
        for (pid_t pid = 0; log >> pid;)
            pids.push_back(pid);
        return pids;
    }

    // Waits (at most `limit`) until `count` copies have recorded their start.
    bool waitForStarts(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const
    {
        return waitUntil([&] { return startedProcesses().size() >= count; }, limit);
    }

    // True when a started copy is still running (a finished one not yet reaped counts as ended).
    bool isOurs(pid_t pid) const
    {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        return !error && exe == path_;
    }

    // True once the process has let go of everything it held (its files and so its locks): it
    // is gone or a zombie. Its executable's link goes earlier, while the kernel still tears the
    // process down, so a copy that no longer looks like ours may hold its lock a moment longer.
    static bool hasEnded(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        // "pid (name) S ...": the state follows the last ")", as the name may hold one.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) return true;
        const char state = line[close + 2];
        return state == 'Z' || state == 'X';
    }

    bool allEnded() const
    {
        for (pid_t pid : startedProcesses())
            if (!hasEnded(pid)) return false;
        return true;
    }

    // The folder name would have made a shell create these files.
    bool shellRan() const
    {
        return std::filesystem::exists(folder_ / "pwned") || std::filesystem::exists(folder_ / "pwned2") ||
               std::filesystem::exists("pwned") || std::filesystem::exists("pwned2");
    }

    template <typename Condition>
    static bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

}  // namespace prasket::test
