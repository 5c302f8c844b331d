// UnfinishedExports: the note of the movie exports that are running, so that the launch after a
// kill or a crash removes what such an export left (its partial movie "<movie>.exporting", which
// has no index and does not play, and the encoder's first-pass statistics) and says which export
// did not finish. The note, a file in the settings folder, holds one movie path a line; an export
// adds its movie when it starts and removes it when it ends, whatever the outcome.
//
// Only files named after a noted movie with the export's own endings are removed, so an edited
// note cannot remove anything else.
//
// Threads: the thread that runs the export (the main thread), and the launch.
#pragma once

#include <string>
#include <vector>

namespace prasket {

class UnfinishedExports {
public:
    // The partial movie an export of `moviePath` writes until it is complete.
    static std::string partialPath(const std::string& moviePath);
    // The first-pass statistics files a two-pass export of `moviePath` writes.
    static std::vector<std::string> statisticsPaths(const std::string& moviePath);

    // Nothing is noted for an empty note path.
    static void noteStarted(const std::string& notePath, const std::string& moviePath);
    static void noteEnded(const std::string& notePath, const std::string& moviePath);
    // At launch: removes the files of the exports the note names and empties it; the movies whose
    // exports did not finish, oldest first.
    static std::vector<std::string> removeInterrupted(const std::string& notePath);
    // What the messages window says of one of them.
    static std::string interruptedMessage(const std::string& moviePath);
};

}  // namespace prasket
