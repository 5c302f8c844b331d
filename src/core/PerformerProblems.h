// Problems the performer must hear of. A program started from a desktop entry or by the
// keep-alive launcher shows neither stderr nor the log, so every subsystem hands what went
// wrong to this one place: it is logged at once and queued until the main-thread poll moves it
// into the messages window and lights the warning button.
//
// Safe on any thread: the queue is guarded by its own lock, held only to add or take.
#pragma once

#include <string>
#include <vector>

namespace prasket {

// Logs `message` and queues it for the messages window.
void reportProblem(const std::string& message);
// Queues a message that its subsystem already logged.
void reportLoggedProblem(const std::string& message);
// A file that could not be written (a settings file at quit or after a change, a preset, the
// log): logs "Could not save <path>: <reason>" every time and queues it for the performer the
// first time for that path, so a save retried every few seconds does not flood the window.
void reportSaveFailure(const std::string& path, const std::string& reason);
// The log itself cannot be written: queued once for the performer (and written to stderr),
// never logged, since the log is what failed.
void reportLogFailure(const std::string& path, const std::string& reason);
// The queued messages, oldest first; the queue is then empty.
std::vector<std::string> takeReportedProblems();

}  // namespace prasket
