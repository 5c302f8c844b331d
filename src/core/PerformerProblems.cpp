/*
 * Gathers messages in one queue under queueLock until takeReportedProblems empties it. The
 * reporters that log do so before taking queueLock, because a failed log write calls
 * reportLogFailure, which takes that same non-recursive lock.
 */
#include "core/PerformerProblems.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include "core/DebugLogger.h"
#include "platform/FileWriting.h"

namespace prasket {

namespace {

std::mutex queueLock;
std::vector<std::string> queued;
// Shared by save and log failures and not emptied by takeReportedProblems, so these two queue one
// message per path in a run.
std::set<std::string> pathsReported;

// Every program that logs links this file, so every failed save of the program comes here.
[[maybe_unused]] const bool handlerInstalled = (platform::setSaveFailureHandler(&reportSaveFailure), true);

}  // namespace

void reportProblem(const std::string& message)
{
    DebugLogger::logMessage(message);
    std::lock_guard<std::mutex> guard(queueLock);
    queued.push_back(message);
}

void reportLoggedProblem(const std::string& message)
{
    std::lock_guard<std::mutex> guard(queueLock);
    queued.push_back(message);
}

void reportSaveFailure(const std::string& path, const std::string& reason)
{
    const std::string message = "Could not save " + path + ": " + reason;
    DebugLogger::logMessage(message);
    std::lock_guard<std::mutex> guard(queueLock);
    if (pathsReported.insert(path).second) queued.push_back(message);
}

void reportLogFailure(const std::string& path, const std::string& reason)
{
    const std::string message = "Could not write the log " + path + ": " + reason;
    std::lock_guard<std::mutex> guard(queueLock);
    // A repeat leaves before both the stderr line and the queue.
    if (!pathsReported.insert(path).second) return;
    std::fprintf(stderr, "Prasket: %s\n", message.c_str());
    queued.push_back(message);
}

std::vector<std::string> takeReportedProblems()
{
    std::lock_guard<std::mutex> guard(queueLock);
    return std::exchange(queued, {});
}

}  // namespace prasket
