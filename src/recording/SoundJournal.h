// SoundJournal: the captured sound of a running recording kept beside its audio file as it comes
// ("<audio file>.unfinished": a small header with the sample rate and the file's settings, then
// the stereo frames as 32-bit floats). The audio file itself plays as it is after a kill or a
// crash, but without its last second or so (the fragment or the Wave header not yet written);
// the journal holds all the sound the writer thread reached, and `finishUnfinishedAudio` writes
// the audio file again from it. A recording that ends cleanly removes its journal.
//
// Threads: one writer at a time (the capture's writer thread); finishUnfinishedAudio on any.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "recording/AudioFileWriterOptions.h"

namespace prasket {

class SoundJournal {
public:
    SoundJournal() = default;
    ~SoundJournal();
    SoundJournal(const SoundJournal&) = delete;
    SoundJournal& operator=(const SoundJournal&) = delete;

    static std::string journalPath(const std::string& audioPath) { return audioPath + ".unfinished"; }

    // Creates the journal of the audio file (replacing an old one); none on success.
    std::optional<std::string> open(const std::string& audioPath, uint32_t sampleRate,
                                    const AudioFileWriterSettings& settings);
    // Appends interleaved stereo frames; pushed to the disk about once a second. Fails, leaving
    // the space to the sound file, once the disk is almost full.
    std::optional<std::string> append(const float* interleaved, size_t frames);
    // Closes the journal; `remove` deletes it (the audio file is complete).
    void close(bool remove);
    bool isOpen() const { return _fd >= 0; }

private:
    int _fd = -1;
    std::string _path;
    uint64_t _reserveBytes = 0;  // the free space below which the journal gives way
    std::chrono::steady_clock::time_point _lastSync;
};

// When the audio file has a journal (its recording never ended), writes the audio file again from
// it with the settings it names and removes the journal. False with no journal; `problem` tells
// why a journal could not be finished (it is then kept).
bool finishUnfinishedAudio(const std::string& audioPath, std::string* problem = nullptr);

}  // namespace prasket
