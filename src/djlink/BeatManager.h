// The beat information of the song on each deck of the DJ software. When a song is loaded on a
// deck, loadFile starts a loader thread that reads the beat information stored in the song's
// file (ID3 tag of an MP3, ID3 chunk of a WAV or AIFF, freeform items or raw atoms of an
// MP4-family file); the result is moved into the deck's BeatObject only while that request is
// still the deck's latest. The frame loop asks each frame whether a deck has beats and where
// the beat is at the deck's play position.
//
// The result of the deck's latest request always replaces what the deck held: a file without
// valid beat information (or of a kind that carries none) leaves the deck without beats, so
// the frame falls back to the DJ software's tempo instead of following the previous song's
// markers.
//
// Threads: loadFile on the main thread; one loader thread per request; supportsBeat and
// beatForTime on the display-link thread. _lock guards the deck objects and is held only for
// a hand-over or a frame query, never while a file is read. Request numbers are atomics: the
// main thread writes them, loader threads compare them under the lock. The destructor waits
// for the loader threads still running.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/BeatGrid.h"
#include "djlink/LoaderThreads.h"

namespace prasket::djlink {

class BeatManager {
public:
    BeatManager() = default;
    ~BeatManager();
    BeatManager(const BeatManager&) = delete;
    BeatManager& operator=(const BeatManager&) = delete;

    // Starts reading the beat information of `path` for deck 0 (A) or 1 (B); other decks and an
    // empty path are ignored.
    void loadFile(const std::string& path, int deck);
    // Other decks: YES.
    bool supportsBeat(int deck);
    // Other decks: the constant-tempo beat of `bpm`.
    float beatForTime(float time, float bpm, int deck);

    // What a file of that kind carries; a BeatObject without valid grids when nothing is read.
    static BeatObject readBeat(const std::string& path);
    // Hands a result over to every deck that waits for `uniqueID`.
    void setBeatObject(const BeatObject& beat, int uniqueID);
    // Waits until every loader thread started so far has ended (tests and shutdown).
    void waitForLoads();

private:
    std::mutex _lock;
    std::array<BeatObject, 2> _beatObjects;  // guarded by _lock
    std::array<std::atomic<int>, 2> _indexUniqueIDs{};
    std::atomic<int> _uniqueID{0};
    LoaderThreads _loaders;  // last: joined before the deck objects go
};

}  // namespace prasket::djlink
