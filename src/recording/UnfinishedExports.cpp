/*
 * Keeps a text note of running exports and, at launch, deletes what the exports still listed in it
 * left on disk. noteStarted and noteEnded each read the whole note, change the list and write it
 * back without a lock, so calls on one note must not overlap. removeInterrupted treats every
 * listed movie as interrupted, so it has to run before the first noteStarted of a session;
 * otherwise it would delete the files of a running export.
 */
#include "recording/UnfinishedExports.h"

#include <algorithm>
#include <filesystem>

#include "core/DebugLogger.h"
#include "recording/PathNote.h"

namespace prasket {

namespace {

void writeNote(const std::string& path, const std::vector<std::string>& movies)
{
    if (!writePathNote(path, movies)) DebugLogger::logMessage("Error: unable to write " + path);
}

}  // namespace

std::string UnfinishedExports::partialPath(const std::string& moviePath)
{
    return moviePath + ".exporting";
}

std::vector<std::string> UnfinishedExports::statisticsPaths(const std::string& moviePath)
{
    std::vector<std::string> paths;
    // The empty suffix yields the base name itself: for a.mov the list starts with
    // a.mov.x264-stats, then a.mov.x264-stats.temp.
    for (const char* suffix : {"", ".temp", ".mbtree", ".mbtree.temp"})
        paths.push_back(moviePath + ".x264-stats" + suffix);
    return paths;
}

void UnfinishedExports::noteStarted(const std::string& notePath, const std::string& moviePath)
{
    // A line is a path: a movie whose name holds a line break cannot be noted.
    if (notePath.empty() || moviePath.find('\n') != std::string::npos) return;
    std::vector<std::string> movies = readPathNote(notePath);
    if (std::find(movies.begin(), movies.end(), moviePath) == movies.end()) movies.push_back(moviePath);
    writeNote(notePath, movies);
}

void UnfinishedExports::noteEnded(const std::string& notePath, const std::string& moviePath)
{
    if (notePath.empty()) return;
    std::vector<std::string> movies = readPathNote(notePath);
    // A movie that is not listed leaves the note file untouched.
    if (std::erase(movies, moviePath) > 0) writeNote(notePath, movies);
}

std::vector<std::string> UnfinishedExports::removeInterrupted(const std::string& notePath)
{
    if (notePath.empty()) return {};
    const std::vector<std::string> movies = readPathNote(notePath);
    std::vector<std::string> kept;  // a file that could not be removed is tried again next launch
    for (const std::string& movie : movies) {
        std::vector<std::string> leftovers = statisticsPaths(movie);
        leftovers.push_back(partialPath(movie));
        bool removed = true;
        for (const std::string& path : leftovers) {
            std::error_code error;
            // remove returns false without an error when the file does not exist, so a missing
            // leftover counts as removed and is not logged.
            if (std::filesystem::remove(path, error)) {
                DebugLogger::logMessage("Removed " + path + ", left by an export that did not finish");
            } else if (error) {
                DebugLogger::logMessage("Error: unable to remove " + path + ": " + error.message());
                removed = false;
            }
        }
        if (!removed) kept.push_back(movie);
    }
    // The result still holds the kept movies too, so one whose file resists removal is returned
    // again at the next launch.
    writeNote(notePath, kept);
    return movies;
}

std::string UnfinishedExports::interruptedMessage(const std::string& moviePath)
{
    return "The export of " + moviePath +
           " did not finish: Prasket ended while it ran. The part written so far was removed; export the "
           "recording again.";
}

}  // namespace prasket
