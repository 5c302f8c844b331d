// DebugLogger: the process-wide log file "<settings folder>/Prasket.log", one time-stamped line
// per message ("<time of day> <message>\n").
//
// logMessage may be called from any thread (main, display-link, decoder, recorder, detector).
// Each line is formatted outside the lock and written under _fileLock with one append-mode
// write call, so lines from several threads never interleave. The shared logger is created by
// the first message, which start-up logs on the main thread before other threads exist; its
// creation is guarded anyway.
//
// At creation the logger makes the settings folder (with every missing parent) and, when the
// log has grown beyond 2,000,000 bytes, moves it to "Prasket.old.log", replacing an older one.
// The log is thus rotated at most once per run and may grow past the limit during a run.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace prasket {

class DebugLogger {
public:
    // Logs one message through the shared logger; a missing message writes nothing.
    static void logMessage(const std::optional<std::string>& message);
    // Created on the first call and kept until cleanUpDebugLogger (which the application never
    // calls, so the logger lives as long as the process).
    static DebugLogger* sharedDebugLogger();
    static void cleanUpDebugLogger();

    // A logger of the current settings folder; creating it runs checkPath.
    DebugLogger();
    DebugLogger(const DebugLogger&) = delete;
    DebugLogger& operator=(const DebugLogger&) = delete;

    // Writes one line; a missing message writes nothing. A line that cannot be written is lost,
    // and the first such failure is told to the performer (reportLogFailure).
    void logString(const std::optional<std::string>& message);
    // Creates the settings folder when missing and rotates an oversized log. Failures are
    // ignored: the log then simply cannot be written.
    void checkPath();

    const std::string& logPath() const { return _logPath; }

private:
    std::string _folder;
    std::string _logPath;
    std::mutex _fileLock;  // held while the log file is open
};

}  // namespace prasket
