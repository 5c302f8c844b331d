// A folder whose disk fills: a small tmpfs mounted at it in a mount namespace of the calling
// thread's own, seen by that thread and the threads it starts afterwards (a recorder's writer).
// Header-only, for the recording tests that need a full disk; the caller unmounts it with
// umount2(folder, MNT_DETACH).
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace prasket::test {

// The reason when this machine does not allow it (a mount needs root).
inline std::optional<std::string> mountSmallFolder(const std::filesystem::path& folder, const char* size)
{
    std::filesystem::create_directories(folder);
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts cannot be made private: ") + std::strerror(errno);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str()) != 0)
        return std::string("no tmpfs: ") + std::strerror(errno);
    return std::nullopt;
}

}  // namespace prasket::test
