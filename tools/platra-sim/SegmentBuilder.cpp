/*
 * Encodes a simulated player state as 32-bit words and publishes them in System V shared memory.
 * The encoding works from the inside out: a value becomes words, record() puts a tag and a size
 * before them, group() packs records behind a number, and segment() adds a head of three words.
 * olderLayout() and newerLayout() describe the same SimState with different tags, number formats
 * and text capacities. PublishedSegment owns the shared memory from creation to removal, and its
 * write() copies finished words into it.
 */
#include "SegmentBuilder.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace platra_sim {

namespace {

constexpr int32_t kMark = 0x5E7A70;
constexpr int kProjectId = 82;
// A text of 150 units takes 75 words, or 300 bytes. With ten of them olderLayout() comes to 911
// words, 3644 bytes, so there is little room for a larger capacity or more records.
constexpr size_t kOlderTextUnits = 150;  // ten texts must fit the 4000 bytes
constexpr size_t kNewerTextUnits = 1024;

// The high bits of the lead byte give the sequence length, and the length checks keep a sequence
// cut off at the end from being read past the string. A byte that fits no case becomes U+FFFD and
// advances by one, so the loop always moves on. For example, C3 BC gives (0x03 << 6) | 0x3C =
// 0xFC.
std::u16string utf16(const std::string& utf8)
{
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char lead = utf8[i];
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead >> 5) == 6 && i + 1 < utf8.size()) {
            code = ((lead & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            length = 2;
        } else if ((lead >> 4) == 14 && i + 2 < utf8.size()) {
            code = ((lead & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            length = 3;
        } else if ((lead >> 3) == 30 && i + 3 < utf8.size()) {
            code = ((lead & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) |
                   (utf8[i + 3] & 0x3F);
            length = 4;
        }
        i += length;
        // Code points beyond 16 bits become a surrogate pair: U+1F3B5 leaves 0xF3B5, whose upper
        // part 0x3C gives D83C and whose lower ten bits 0x3B5 give DFB5.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(char16_t(0xD800 + (code >> 10)));
            out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(char16_t(code));
        }
    }
    return out;
}

// Two units share a word, rounded up: three units take two words, and the unused half of the
// second stays zero.
Words unitsToWords(const std::u16string& units)
{
    Words words((units.size() + 1) / 2, 0);
    std::memcpy(words.data(), units.data(), units.size() * sizeof(char16_t));
    return words;
}

int32_t byteFader(double value)
{
    return int32_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

}  // namespace

void append(Words& to, const Words& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// The size counts words and includes the tag and the size itself: 3 for an int32 value, 4 for a
// double.
Words record(int32_t tag, const Words& value)
{
    return recordWithSize(tag, int32_t(value.size() + 2), value);
}

// Stores the size as given, without comparing it with the value, so a record can claim more or
// fewer words than it has.
Words recordWithSize(int32_t tag, int32_t size, const Words& value)
{
    Words words{uint32_t(tag), uint32_t(size)};
    append(words, value);
    return words;
}

// The number is the first word of the value, ahead of the children, and counts towards the size: a
// group around one int32 record has size 2 + 1 + 3 = 6.
Words group(int32_t tag, int32_t number, const std::vector<Words>& children)
{
    Words value{uint32_t(number)};
    for (const Words& child : children)
        append(value, child);
    return record(tag, value);
}

Words int32Value(int32_t value)
{
    return {uint32_t(value)};
}

Words doubleValue(double value)
{
    Words words(2);
    std::memcpy(words.data(), &value, sizeof value);
    return words;
}

Words floatsValue(const std::array<float, 8>& values)
{
    Words words(8);
    std::memcpy(words.data(), values.data(), sizeof(float) * 8);
    return words;
}

// Only the first byte in memory carries the value; the other three stay zero to fill the word.
Words byteValue(bool value)
{
    Words words(1, 0);
    const unsigned char byte = value ? 1 : 0;
    std::memcpy(words.data(), &byte, 1);
    return words;
}

// The result fills the whole capacity whatever the text's length, so record sizes stay constant.
// Longer texts are cut to leave room for a closing zero: 150 units hold at most 149 of text.
// Capacity 0 has to return early, since 0 - 1 would wrap around.
Words textValue(const std::string& utf8, size_t capacityUnits)
{
    std::u16string units = utf16(utf8);
    if (capacityUnits == 0) return {};
    if (units.size() > capacityUnits - 1) units.resize(capacityUnits - 1);
    units.resize(capacityUnits, u'\0');
    return unitsToWords(units);
}

// Use an even count if no zero may follow the text: an odd one leaves a zero half in the last
// word.
Words unterminatedText(char16_t unit, size_t units)
{
    return unitsToWords(std::u16string(units, unit));
}

Words segment(int32_t mark, const std::vector<Words>& records, int32_t lengthWords)
{
    Words words{uint32_t(mark), 0, 0};
    for (const Words& one : records)
        append(words, one);
    // The length counts words and includes the three of the head, so a segment without records has
    // length 3. A negative lengthWords asks for this computed length; any other value is stored as
    // it is, even if it doesn't match.
    words[1] = uint32_t(lengthWords >= 0 ? lengthWords : int32_t(words.size()));
    return words;
}

Words olderLayout(const SimState& state)
{
    std::vector<Words> records{
        record(3, byteValue(state.mxr57pl)),
        record(2, byteValue(state.mx4)),
        record(1, byteValue(state.pl1)),
        record(513, int32Value(byteFader(state.crossfader))),
        record(515, int32Value(state.crossfaderReverse ? 1 : 0)),
        record(514, int32Value(byteFader(state.crossfaderContour))),
        record(516, int32Value(byteFader(state.cuefader))),
        record(1025, int32Value(state.crossfaderMidi)),
    };
    // Decks are numbered from 1 here but from 0 in newerLayout(). Faders and equalizer values are
    // stored as bytes in an int32, while positions, levels and tempo stay doubles.
    for (int deck = 0; deck < 2; ++deck) {
        const SimDeck& d = state.decks[deck];
        records.push_back(group(256, deck + 1,
                                {
                                    record(259, doubleValue(d.position)),
                                    record(260, doubleValue(d.length)),
                                    record(293, int32Value(byteFader(d.eq[0]))),
                                    record(292, int32Value(byteFader(d.eq[1]))),
                                    record(291, int32Value(byteFader(d.eq[2]))),
                                    record(352, int32Value(d.upfaderMidi)),
                                    record(294, int32Value(byteFader(d.upfader))),
                                    record(296, int32Value(d.upfaderReverse ? 1 : 0)),
                                    record(295, int32Value(byteFader(d.upfaderContour))),
                                    record(258, doubleValue(d.velocity)),
                                    record(297, int32Value(d.songsLoaded)),
                                    record(274, doubleValue(d.outputLevel)),
                                    record(273, doubleValue(d.bpm)),
                                    record(275, floatsValue(d.spectrum)),
                                    record(304, textValue(d.name, kOlderTextUnits)),
                                    record(305, textValue(d.album, kOlderTextUnits)),
                                    record(306, textValue(d.artist, kOlderTextUnits)),
                                    record(307, textValue(d.genre, kOlderTextUnits)),
                                    record(309, textValue(d.videoPath, kOlderTextUnits)),
                                }));
    }
    return segment(kMark, records);
}

// Tags don't carry over from olderLayout(): 275 is the spectrum there but the position here, and
// 274 the output level there but the velocity here. Faders are doubles and are not clamped, and
// the upfaders sit with the crossfader in a group after the decks. The twelve texts alone take
// 24576 bytes, so the segment must be far larger than for the older layout.
Words newerLayout(const SimState& state)
{
    std::vector<Words> records;
    for (int deck = 0; deck < 2; ++deck) {
        const SimDeck& d = state.decks[deck];
        const Words levels = group(512, 0,
                                   {
                                       record(528, doubleValue(d.bpm)),
                                       record(531, floatsValue(d.spectrum)),
                                       record(530, doubleValue(d.outputLevel)),
                                       record(547, doubleValue(d.eq[2])),
                                       record(548, doubleValue(d.eq[1])),
                                       record(549, doubleValue(d.eq[0])),
                                   });
        records.push_back(group(256, deck,
                                {
                                    record(82, int32Value(d.songsLoaded)),
                                    record(309, textValue(d.videoPath, kNewerTextUnits)),
                                    record(308, textValue(d.audioPath, kNewerTextUnits)),
                                    record(275, doubleValue(d.position)),
                                    record(274, doubleValue(d.velocity)),
                                    record(304, textValue(d.name, kNewerTextUnits)),
                                    record(305, textValue(d.album, kNewerTextUnits)),
                                    record(306, textValue(d.artist, kNewerTextUnits)),
                                    record(307, textValue(d.genre, kNewerTextUnits)),
                                    levels,
                                }));
    }
    records.push_back(group(1024, 0,
                            {
                                record(1058, doubleValue(state.crossfader)),
                                record(1056, doubleValue(state.decks[0].upfader)),
                                record(1057, doubleValue(state.decks[1].upfader)),
                            }));
    return segment(kMark, records);
}

PublishedSegment::PublishedSegment(const std::string& keyFile, size_t bytes) : _bytes(bytes)
{
    // ftok keys come from the file's inode and can collide with another segment's: a fresh
    // file (made before the old one goes, so the inode differs) gives another key.
    for (int attempt = 0; attempt < 32 && _segmentId == -1; ++attempt) {
        const std::string next = keyFile + ".next";
        {
            std::ofstream(next, std::ios::trunc);
        }
        std::rename(next.c_str(), keyFile.c_str());
        // ftok needs an existing file, so the rename has to come first.
        const key_t key = ftok(keyFile.c_str(), kProjectId);
        if (key == -1) return;
        // IPC_EXCL makes the call fail if the key is taken, instead of attaching to a segment that
        // belongs to someone else; the -1 then leads to another attempt, up to 32.
        _segmentId = shmget(key, bytes, IPC_CREAT | IPC_EXCL | 0600);
    }
    if (_segmentId == -1) return;
    void* memory = shmat(_segmentId, nullptr, 0);
    // The id is kept when attaching fails, so the destructor still removes the segment, while
    // write() does nothing because _memory is not set.
    if (memory == reinterpret_cast<void*>(-1)) return;
    _memory = memory;
    std::memset(_memory, 0, bytes);
}

PublishedSegment::~PublishedSegment()
{
    if (_memory) shmdt(_memory);
    // Removal only marks the segment: a reader that is still attached keeps its memory until it
    // detaches.
    if (_segmentId != -1) shmctl(_segmentId, IPC_RMID, nullptr);
}

void PublishedSegment::write(const Words& words)
{
    if (!_memory) return;
    // Words beyond the segment's size are dropped. After a shorter write, the words behind it keep
    // their earlier contents.
    const size_t bytes = std::min(words.size() * sizeof(uint32_t), _bytes);
    // The reader loads words atomically; the publisher stores them the same way.
    auto* target = static_cast<uint32_t*>(_memory);
    // Each word arrives whole, but relaxed stores set no order between words, so a reader may meet
    // old and new ones side by side during a write.
    for (size_t index = 0; index < bytes / 4; ++index)
        __atomic_store_n(target + index, words[index], __ATOMIC_RELAXED);
}

}  // namespace platra_sim
