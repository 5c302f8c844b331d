/*
 * Runs each song's file reading in a loader thread and hands the result back by request number.
 * loadFile records the number for its deck, readBeat picks a parser by extension, and
 * setBeatObject stores the result only where that number still stands. Frame queries see the old
 * beats until then.
 */
#include "djlink/BeatManager.h"

#include "core/DebugLogger.h"
#include "djlink/ID3Parser.h"

namespace prasket::djlink {

BeatManager::~BeatManager()
{
    _loaders.joinAll();
}

void BeatManager::loadFile(const std::string& path, int deck)
{
    if ((deck != 0 && deck != 1) || path.empty()) return;
    // Numbers start at 1, so the initial 0 of a deck matches no request. Two quick loads on deck 0
    // get 1 and 2; result 1 then finds 2 and is dropped.
    const int uniqueID = ++_uniqueID;
    // Stored before the loader starts, or a fast loader could miss its own number.
    _indexUniqueIDs[static_cast<std::size_t>(deck)].store(uniqueID);
    // The DJ software's decks play videos too: the log says which kind of file it reads.
    const std::string extension = lowerCaseExtension(path);
    const bool video = extension == "m4v" || extension == "mov" || extension == "mp4";
    DebugLogger::logMessage(std::string(video ? "Loading Video Deck " : "Loading Audio Deck ") +
                            std::to_string(deck + 1) + ": " + path);
    _loaders.start([this, path, uniqueID] { setBeatObject(readBeat(path), uniqueID); });
}

BeatObject BeatManager::readBeat(const std::string& path)
{
    const std::string extension = lowerCaseExtension(path);
    if (extension == "mp3") {
        BeatObject beat;
        beat.setBeatGrid(ID3Parser(path).parseBeatData());
        return beat;
    }
    if (extension == "m4a" || extension == "m4v" || extension == "mov" || extension == "mp4")
        return *MP4Parser(path).parseBeatData();
    if (extension == "aif" || extension == "aiff" || extension == "wav" || extension == "wave") {
        if (auto beat = RIFFParser(path).parseBeatData()) return *beat;
    }
    return {};
}

void BeatManager::setBeatObject(const BeatObject& beat, int uniqueID)
{
    for (std::size_t deck = 0; deck < _beatObjects.size(); ++deck) {
        std::lock_guard<std::mutex> guard(_lock);
        // Compared under the same lock as the write. An older result that passes just before a new
        // request is stored is still overwritten, because the newer loader has to wait for the
        // lock.
        if (_indexUniqueIDs[deck].load() != uniqueID) continue;
        _beatObjects[deck].reset();
        _beatObjects[deck].setBeatGrid(beat.beatGrid());
        _beatObjects[deck].setBPMGrid(beat.bpmGrid());
    }
}

bool BeatManager::supportsBeat(int deck)
{
    // Pairs with beatForTime, which computes a beat from the tempo alone for such decks.
    if (deck != 0 && deck != 1) return true;
    std::lock_guard<std::mutex> guard(_lock);
    return _beatObjects[static_cast<std::size_t>(deck)].isValid();
}

float BeatManager::beatForTime(float time, float bpm, int deck)
{
    if (deck != 0 && deck != 1) return BPMGrid::beatForTime(time, bpm);
    std::lock_guard<std::mutex> guard(_lock);
    return _beatObjects[static_cast<std::size_t>(deck)].beatForTime(time, bpm);
}

void BeatManager::waitForLoads()
{
    _loaders.joinAll();
}

}  // namespace prasket::djlink
