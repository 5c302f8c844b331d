/*
 * Appends time-stamped lines to the log, opening and closing the file for each one. logMessage
 * finds the shared logger under sharedLoggerLock, lets go of that lock and then writes under the
 * logger's own _fileLock. A failed write goes to reportLogFailure and not back into the log.
 */
#include "core/DebugLogger.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "core/PerformerProblems.h"
#include "platform/FileWriting.h"
#include "platform/StandardPaths.h"

namespace prasket {

namespace {

constexpr std::uintmax_t kLogSizeLimit = 2000000;

std::mutex sharedLoggerLock;
std::unique_ptr<DebugLogger> sharedLogger;

// The local time of day with seconds.
std::string timeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    const size_t length = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::string(text, length);
}

}  // namespace

void DebugLogger::logMessage(const std::optional<std::string>& message)
{
    if (!message) return;
    sharedDebugLogger()->logString(message);
}

// The lock covers only finding or creating the logger. The pointer is used after it is released,
// so cleanUpDebugLogger must not run while another thread is still logging.
DebugLogger* DebugLogger::sharedDebugLogger()
{
    std::lock_guard<std::mutex> guard(sharedLoggerLock);
    if (!sharedLogger) sharedLogger = std::make_unique<DebugLogger>();
    return sharedLogger.get();
}

void DebugLogger::cleanUpDebugLogger()
{
    std::lock_guard<std::mutex> guard(sharedLoggerLock);
    sharedLogger.reset();
}

DebugLogger::DebugLogger() : _folder(platform::settingsFolder()), _logPath(_folder + "/Prasket.log")
{
    checkPath();
}

void DebugLogger::checkPath()
{
    platform::ensureFolder(_folder);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(_logPath, error);
    // A missing log sets error and ends here, so a first run renames nothing.
    if (error || size <= kLogSizeLimit) return;
    const std::string oldLogPath = _folder + "/Prasket.old.log";
    std::filesystem::remove(oldLogPath, error);
    std::filesystem::rename(_logPath, oldLogPath, error);
}

void DebugLogger::logString(const std::optional<std::string>& message)
{
    if (!message) return;
    const std::string line = timeOfDay() + " " + *message + "\n";
    std::lock_guard<std::mutex> guard(_fileLock);
    const int fd = ::open(_logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    const bool written = fd >= 0 && platform::writeAll(fd, line);
    // Saved before close, which may overwrite errno.
    const int cause = errno;
    if (fd >= 0) ::close(fd);
    // Runs with _fileLock held, so reportLogFailure must not log: that would lock the same
    // non-recursive mutex again.
    if (!written) reportLogFailure(_logPath, std::strerror(cause));
}

}  // namespace prasket
