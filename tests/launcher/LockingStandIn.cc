// A stand-in for Prasket as its watchdog sees it: it records its start by appending its process
// id to "launches.log" beside its executable, then takes Prasket's single-instance lock in its
// runtime folder as Prasket does. A copy that finds the lock taken appends its id to
// "refused.log" and quits at once, as a second Prasket does; the copy that holds it stays while
// a file "stay" lies beside it (a minute at most, so that a failed test leaves nothing behind).
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Workspace.h"

int main()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    if (error) return 1;
    std::ofstream(folder / "launches.log", std::ios::app) << getpid() << '\n';

    int holder = 0;
    std::string lockError;
    if (!prasket::platform::Workspace::holdInstanceLock(prasket::platform::kPrasketInstanceLock, holder, lockError)) {
        std::ofstream(folder / "refused.log", std::ios::app) << getpid() << '\n';
        return 0;
    }
    const timespec pause{0, 50 * 1000 * 1000};
    for (int i = 0; i < 60 * 20 && std::filesystem::exists(folder / "stay"); ++i)
        nanosleep(&pause, nullptr);
    return 0;
}
