/*
 * Binds a view to an attached segment and sets the word range its searches may walk. Both attach
 * methods hand the segment to adopt, which fills the range's base and first word, then set its end
 * themselves: the older layout from its header, the newer from the segment's size. The searches
 * pass that range to the walker and answer an empty value while nothing is attached.
 */
#include "djlink/PlatraShared.h"

#include <algorithm>

namespace prasket::djlink {

void PlatraSharedView::detach()
{
    // Ends the view's hold on the mapping, so values found earlier must not be read afterwards;
    // _key and _segmentId keep their last numbers.
    _segment.reset();
    _words = {};
    _lengthInWords = 0;
}

bool PlatraSharedView::adopt(std::unique_ptr<SysVSegment> segment)
{
    if (!segment) return false;
    _key = segment->key();
    _segmentId = segment->segmentId();
    _words.base = static_cast<const uint32_t*>(segment->base());
    _words.first = 3;
    _segment = std::move(segment);
    return true;
}

CPlatraShared::CPlatraShared(std::string keyFile) : _keyFile(std::move(keyFile)) {}

bool CPlatraShared::attach()
{
    if (attached()) return true;
    if (!adopt(SysVSegment::attach(_keyFile, kPlatraProjectId, kOlderSegmentBytes))) return false;
    // Whole words only, so 4000 bytes give 1000. The mark and the length are words 0 and 1, hence
    // the minimum of two.
    const size_t mappedWords = std::min(_segment->size(), kOlderSegmentBytes) / 4;
    if (mappedWords < 2 || int32_t(loadWord(_words.base)) != kPlatraMark) {
        detach();
        return false;
    }
    // Kept as the header claims it: with 1000 mapped words, 5000 still gives an end of 1000, and
    // -1 an end of 0, where searches find nothing.
    _lengthInWords = int32_t(loadWord(_words.base + 1));
    // The header's length is the peer's word: the records never run past the 4000 bytes.
    _words.end = std::min(size_t(std::max(_lengthInWords, 0)), mappedWords);
    return true;
}

SegmentValue CPlatraShared::findItem(int32_t tag) const
{
    return attached() ? olderFindItem(_words, tag) : SegmentValue{};
}

SegmentValue CPlatraShared::findDeckItem(int32_t groupTag, int32_t deck, int32_t tag) const
{
    return attached() ? olderFindDeckItem(_words, groupTag, deck, tag) : SegmentValue{};
}

bool CVideoPLShared::attach(const std::string& keyFile)
{
    if (attached()) return true;
    // A requested size of 0 accepts a segment of any size.
    if (!adopt(SysVSegment::attach(keyFile, kPlatraProjectId, 0))) return false;
    const size_t words = _segment->size() / 4;
    _lengthInWords = int32_t(std::min<size_t>(words, INT32_MAX));
    _words.end = words;
    return true;
}

SegmentValue CVideoPLShared::findItem(int32_t groupTag, int32_t groupIndex, int32_t tag) const
{
    return attached() ? newerFindItem(_words, groupTag, groupIndex, tag) : SegmentValue{};
}

SegmentValue CVideoPLShared::findNestedItem(int32_t groupTag, int32_t groupIndex, int32_t subGroupTag,
                                            int32_t subGroupIndex, int32_t tag) const
{
    return attached() ? newerFindNestedItem(_words, groupTag, groupIndex, subGroupTag, subGroupIndex, tag)
                      : SegmentValue{};
}

}  // namespace prasket::djlink
