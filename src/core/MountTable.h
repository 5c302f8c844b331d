// The mounted file systems as the kernel lists them in /proc/self/mountinfo, and which of them
// holds a path. The DJ software keeps one library database and one metadata folder per volume,
// so both its library loader and the per-track metadata lookup start here.
//
// Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace prasket {

struct MountEntry {
    std::string mountPoint;  // octal escapes of the kernel's text decoded
    std::string source;      // the device or the file system's source text
    std::string fileSystem;
};

// One entry per well-formed line; damaged lines are left out.
std::vector<MountEntry> parseMountInfo(std::string_view text);
std::vector<MountEntry> readMountTable(const std::string& mountInfoPath = "/proc/self/mountinfo");
// The mount point whose tree holds the absolute `path` (the longest that is a whole-component
// prefix of it); none when no entry does.
std::optional<std::string> mountPointForPath(const std::vector<MountEntry>& table, const std::string& path);
// Volumes the user keeps files on: the root and every mount of a block device.
bool isLocalVolume(const MountEntry& entry);

}  // namespace prasket
