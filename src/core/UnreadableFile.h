// A settings file that exists but cannot be read is kept, not overwritten: before the program
// starts with empty state for it, the file is moved aside to "<name>.unreadable" and the log
// says so, so that the next save (which replaces the whole file) cannot destroy what the user
// might still recover. The performer is told (reportProblem). Main thread, at launch.
#pragma once

#include <string>

namespace prasket {

// Moves `path` to "<path>.unreadable" (replacing an older such copy, as the mapping files do)
// and logs what happened with `reason`. True when the file was moved.
bool keepUnreadableFileAside(const std::string& path, const std::string& reason);

}  // namespace prasket
