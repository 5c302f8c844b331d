// The searches over the DJ software's shared-memory record tree, on a block of 32-bit words
// that the peer writes. Nothing in the block is trusted: every walk is clamped to the block's
// end, a record's value is answered only as far as the record and the block hold it, and a
// group's children never reach past the group or the block. Offsets are word indices into the
// block, so a hostile size cannot make a pointer leave it.
//
// Record: word 0 tag, word 1 size in words (header included), value from word 2. A group's
// word 2 is its number; its children run from its word 3 to its end.
//
// Pure functions over memory the caller keeps mapped; any thread. Words are read with relaxed
// atomic loads because the DJ software writes them while we read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prasket::djlink {

// The layout mark of the older layout and of a group tag the searches accept.
inline constexpr int32_t kPlatraMark = 0x5E7A70;
inline constexpr int32_t kDeckGroupTag = 256;
inline constexpr int32_t kDeckSubGroupTag = 512;
inline constexpr int32_t kMixerGroupTag = 1024;
// Texts are cut at this many UTF-16 units, whatever their record holds.
inline constexpr size_t kMaxTextUnits = 8191;

inline uint32_t loadWord(const uint32_t* word)
{
    return __atomic_load_n(word, __ATOMIC_RELAXED);
}

// The value of a record: its first word and how many words of it the record and the block hold.
struct SegmentValue {
    const uint32_t* value = nullptr;
    size_t words = 0;

    explicit operator bool() const { return value != nullptr; }
};

// The words of one attached segment: records run from `first` to `end` (word offsets).
struct SegmentWords {
    const uint32_t* base = nullptr;
    size_t first = 0;
    size_t end = 0;  // never past the mapping
};

// Older layout: the first top-level record with `tag`.
SegmentValue olderFindItem(const SegmentWords& segment, int32_t tag);
// Older layout: a record inside the deck group (tag 256 or the mark) whose number is `deck`.
SegmentValue olderFindDeckItem(const SegmentWords& segment, int32_t groupTag, int32_t deck, int32_t tag);
// Newer layout: a record inside the `groupIndex`-th top-level group with `groupTag`.
SegmentValue newerFindItem(const SegmentWords& segment, int32_t groupTag, int32_t groupIndex, int32_t tag);
// Newer layout: a record inside a sub-group of such a group.
SegmentValue newerFindNestedItem(const SegmentWords& segment, int32_t groupTag, int32_t groupIndex, int32_t subGroupTag,
                                 int32_t subGroupIndex, int32_t tag);
// Whether the newer-layout searches take `tag` as a group tag.
bool isNewerGroupTag(int32_t tag);

// Reads of a bound value. Each answers `fallback` when the value is too short for the type.
double readDouble(const SegmentValue& value, double fallback);
int32_t readInt32(const SegmentValue& value, int32_t fallback);
bool readByte(const SegmentValue& value, bool fallback);
float readFloat(const SegmentValue& value, size_t index, float fallback);
// The UTF-16 text up to its zero unit, its record's end or kMaxTextUnits, whichever comes first.
std::u16string readText(const SegmentValue& value);

}  // namespace prasket::djlink
