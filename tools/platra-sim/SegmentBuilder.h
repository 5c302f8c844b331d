// Builds the DJ software's shared-memory record trees word by word, for the simulator and for
// tests that need a segment of a given shape, well-formed or not. Also the System V segment a
// publisher creates. Test and demonstration code: it is not part of the program.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platra_sim {

using Words = std::vector<uint32_t>;

// One record: tag, size (the header's two words included), value words.
Words record(int32_t tag, const Words& value);
// A record whose size word says `size`, whatever the value holds.
Words recordWithSize(int32_t tag, int32_t size, const Words& value);
// A group: tag, size, group number, children.
Words group(int32_t tag, int32_t number, const std::vector<Words>& children);
Words int32Value(int32_t value);
Words doubleValue(double value);
Words floatsValue(const std::array<float, 8>& values);
Words byteValue(bool value);
// UTF-16 text from UTF-8, zero-terminated, in a value of `capacityUnits` units (cut to fit).
Words textValue(const std::string& utf8, size_t capacityUnits);
// UTF-16 units without a terminator, filling `units` units.
Words unterminatedText(char16_t unit, size_t units);
// Header (mark, length in words, counter) followed by the records.
Words segment(int32_t mark, const std::vector<Words>& records, int32_t lengthWords = -1);
void append(Words& to, const Words& from);

struct SimDeck {
    double position = 0.0, length = 240.0, velocity = 0.0, bpm = 120.0, outputLevel = 0.0;
    std::array<float, 8> spectrum{};
    std::array<double, 3> eq{0.5, 0.5, 0.5};  // high, mid, low
    double upfader = 1.0, upfaderContour = 0.0;
    bool upfaderReverse = false;
    int32_t upfaderMidi = 0;
    int32_t songsLoaded = 0;
    std::string name, artist, album, genre, videoPath, audioPath;
};

struct SimState {
    std::array<SimDeck, 2> decks;
    double crossfader = 0.5, cuefader = 0.0, crossfaderContour = 0.0;
    bool crossfaderReverse = false;
    bool mxr57pl = true, mx4 = false, pl1 = false;
    int32_t crossfaderMidi = 0;
};

// The older layout: a 4000-byte segment with the mark and its length in its header; faders
// and EQs as 0..255. The newer layout: deck groups with a sub-group for tempo, spectrum,
// level and EQs, and a mixer group; faders as doubles.
Words olderLayout(const SimState& state);
Words newerLayout(const SimState& state);
inline constexpr size_t kOlderSegmentBytes = 4000;

// A System V segment created for `keyFile` (made when missing) with project identifier 82,
// readable and writable by this user only; removed when the object goes.
class PublishedSegment {
public:
    PublishedSegment(const std::string& keyFile, size_t bytes);
    ~PublishedSegment();
    PublishedSegment(const PublishedSegment&) = delete;
    PublishedSegment& operator=(const PublishedSegment&) = delete;

    bool valid() const { return _memory != nullptr; }
    int segmentId() const { return _segmentId; }
    size_t bytes() const { return _bytes; }
    // Copies the words to the start of the segment (cut to its size).
    void write(const Words& words);

private:
    int _segmentId = -1;
    void* _memory = nullptr;
    size_t _bytes = 0;
};

}  // namespace platra_sim
