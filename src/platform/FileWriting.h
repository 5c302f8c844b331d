// Writing files so that nothing is lost: every settings file is replaced through a temporary
// file in the same folder (written, synced, renamed over the old one), so a crash or a full
// disk leaves either the old file or the new one, never half of one. Safe on any thread.
#pragma once

#include <string>

namespace prasket::platform {

// Writes all of `data` to the open descriptor, retrying short writes and interruptions.
bool writeAll(int fd, const std::string& data);

// Writes `content` to `path` through a temporary file in the same folder, fsync and rename;
// false, with the old file untouched, when any step fails.
bool writeFileAtomically(const std::string& path, const std::string& content);

}  // namespace prasket::platform
