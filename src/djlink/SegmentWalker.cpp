#include "djlink/SegmentWalker.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace prasket::djlink {

namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

int32_t tagAt(const uint32_t* base, size_t position)
{
    return int32_t(loadWord(base + position));
}

int32_t sizeAt(const uint32_t* base, size_t position)
{
    return int32_t(loadWord(base + position + 1));
}

// The offset of the first record with `tag` from `from`, walking no further than `limit`. A
// record whose header does not fit, a size below 1 or a next record at or past the limit ends
// the walk.
size_t walkTo(const uint32_t* base, size_t from, size_t limit, int32_t tag)
{
    size_t position = from;
    while (position < limit && limit - position >= 2) {
        const int32_t size = sizeAt(base, position);
        if (size < 1) return kNone;
        if (tagAt(base, position) == tag) return position;
        if (size_t(size) >= limit - position) return kNone;
        position += size_t(size);
    }
    return kNone;
}

// Where the record at `position` ends, never past `limit`.
size_t recordEnd(const uint32_t* base, size_t position, size_t limit)
{
    const int32_t size = sizeAt(base, position);
    return position + std::min(size_t(std::max(size, 0)), limit - position);
}

// The record's value as far as it is held within `limit`; empty when the record has none.
SegmentValue valueOf(const uint32_t* base, size_t position, size_t limit)
{
    if (position == kNone) return {};
    const size_t end = recordEnd(base, position, limit);
    if (end <= position + 2) return {};
    return {base + position + 2, end - position - 2};
}

// The record after the one at `position`, or kNone when the walk ends there.
size_t nextRecord(const uint32_t* base, size_t position, size_t limit)
{
    const int32_t size = sizeAt(base, position);
    if (size < 1 || size_t(size) >= limit - position) return kNone;
    return position + size_t(size);
}

// The `index`-th record with `tag` walking from `from`; kNone when a walk ends first.
size_t findNth(const uint32_t* base, size_t from, size_t limit, int32_t tag, int32_t index)
{
    if (index < 0) return kNone;
    size_t position = walkTo(base, from, limit, tag);
    for (int32_t step = 0; step < index && position != kNone; ++step) {
        const size_t next = nextRecord(base, position, limit);
        position = next == kNone ? kNone : walkTo(base, next, limit, tag);
    }
    return position;
}

// A group's children from its word 3 to its end; false when the group is shorter than 4 words.
bool groupChildren(const uint32_t* base, size_t group, size_t limit, size_t& from, size_t& end)
{
    end = recordEnd(base, group, limit);
    if (end < group + 4) return false;
    from = group + 3;
    return true;
}

bool validSegment(const SegmentWords& segment)
{
    return segment.base && segment.first < segment.end;
}

}  // namespace

bool isNewerGroupTag(int32_t tag)
{
    return tag == kDeckGroupTag || tag == 768 || tag == kPlatraMark || (tag & 0xFF) == 0;
}

SegmentValue olderFindItem(const SegmentWords& segment, int32_t tag)
{
    if (!validSegment(segment)) return {};
    return valueOf(segment.base, walkTo(segment.base, segment.first, segment.end, tag), segment.end);
}

SegmentValue olderFindDeckItem(const SegmentWords& segment, int32_t groupTag, int32_t deck, int32_t tag)
{
    if (!validSegment(segment) || (groupTag != kDeckGroupTag && groupTag != kPlatraMark)) return {};
    const uint32_t* base = segment.base;
    size_t group = walkTo(base, segment.first, segment.end, groupTag);
    while (group != kNone) {
        // The deck number is the group's word 2, when the group holds it.
        if (recordEnd(base, group, segment.end) > group + 2 && int32_t(loadWord(base + group + 2)) == deck) {
            // The deck's records are searched up to the segment's end, not the group's.
            if (segment.end <= group + 3) return {};
            return valueOf(base, walkTo(base, group + 3, segment.end, tag), segment.end);
        }
        const size_t next = nextRecord(base, group, segment.end);
        group = next == kNone ? kNone : walkTo(base, next, segment.end, groupTag);
    }
    return {};
}

SegmentValue newerFindItem(const SegmentWords& segment, int32_t groupTag, int32_t groupIndex, int32_t tag)
{
    if (!validSegment(segment) || !isNewerGroupTag(groupTag)) return {};
    const size_t group = findNth(segment.base, segment.first, segment.end, groupTag, groupIndex);
    size_t from = 0, end = 0;
    if (group == kNone || !groupChildren(segment.base, group, segment.end, from, end)) return {};
    return valueOf(segment.base, walkTo(segment.base, from, end, tag), end);
}

SegmentValue newerFindNestedItem(const SegmentWords& segment, int32_t groupTag, int32_t groupIndex, int32_t subGroupTag,
                                 int32_t subGroupIndex, int32_t tag)
{
    if (!validSegment(segment) || !isNewerGroupTag(groupTag)) return {};
    const uint32_t* base = segment.base;
    const size_t group = findNth(base, segment.first, segment.end, groupTag, groupIndex);
    size_t from = 0, end = 0;
    if (group == kNone || !groupChildren(base, group, segment.end, from, end)) return {};
    const size_t subGroup = findNth(base, from, end, subGroupTag, subGroupIndex);
    size_t subFrom = 0, subEnd = 0;
    if (subGroup == kNone || !groupChildren(base, subGroup, end, subFrom, subEnd)) return {};
    return valueOf(base, walkTo(base, subFrom, subEnd, tag), subEnd);
}

double readDouble(const SegmentValue& value, double fallback)
{
    if (!value || value.words < 2) return fallback;
    const uint32_t words[2] = {loadWord(value.value), loadWord(value.value + 1)};
    double result;
    std::memcpy(&result, words, sizeof result);
    return result;
}

int32_t readInt32(const SegmentValue& value, int32_t fallback)
{
    if (!value || value.words < 1) return fallback;
    return int32_t(loadWord(value.value));
}

bool readByte(const SegmentValue& value, bool fallback)
{
    if (!value || value.words < 1) return fallback;
    const uint32_t word = loadWord(value.value);
    unsigned char first;
    std::memcpy(&first, &word, 1);  // the first byte in memory, whatever the host's byte order
    return first != 0;
}

float readFloat(const SegmentValue& value, size_t index, float fallback)
{
    if (!value || index >= value.words) return fallback;
    const uint32_t word = loadWord(value.value + index);
    float result;
    std::memcpy(&result, &word, sizeof result);
    return result;
}

std::u16string readText(const SegmentValue& value)
{
    std::u16string text;
    if (!value) return text;
    const size_t units = std::min(value.words * 2, kMaxTextUnits);
    for (size_t index = 0; index < units; ++index) {
        const uint32_t word = loadWord(value.value + index / 2);
        char16_t pair[2];
        std::memcpy(pair, &word, sizeof pair);
        const char16_t unit = pair[index % 2];
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

}  // namespace prasket::djlink
