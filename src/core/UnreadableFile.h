// A settings file that exists but cannot be read is kept, not overwritten: before the program
// starts with empty state for it, the file is moved aside to "<name>.unreadable" and the log
// says so, so that the next save (which replaces the whole file) cannot destroy what the user
// might still recover. Main thread, at launch.
#pragma once

#include <string>

namespace prasket {

// Moves `path` to "<path>.unreadable" and logs what happened with `reason`. An older file
// already kept aside under that name is left as it is (the first unreadable copy is the one
// worth keeping); the log then says that the newer file will be replaced. True when the file
// no longer stands at `path`.
bool keepUnreadableFileAside(const std::string& path, const std::string& reason);

}  // namespace prasket
