// A note of paths in the settings folder, one a line: the recordings whose sound is still to be
// finished, the exports that are running. What a launch after a kill or a crash reads to tidy up.
// Threads: any; a note is written by one thread at a time.
#pragma once

#include <string>
#include <vector>

namespace prasket {

// The note's paths, in order; none when it is missing or empty.
std::vector<std::string> readPathNote(const std::string& notePath);
// Writes the note whole (atomically), or removes it when there are no paths; false when it
// could not be written.
bool writePathNote(const std::string& notePath, const std::vector<std::string>& paths);

}  // namespace prasket
