// Feeds arbitrary bytes to the searches over the DJ software's shared-memory record tree, as
// the words of an attached segment: every search the link makes when it binds either layout,
// and every read of what they find. None may read outside the segment, whatever sizes, groups
// and texts the bytes claim.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "djlink/SegmentWalker.h"

using namespace prasket::djlink;

namespace {

// Reads the whole value the way the link would, so a value that claims more than it holds
// shows up as an out-of-bounds read.
void readAll(const SegmentValue& value)
{
    readDouble(value, 0.0);
    readInt32(value, 0);
    readByte(value, false);
    for (size_t band = 0; band < 8; ++band)
        readFloat(value, band, 0.0f);
    readText(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so the sanitizer sees the segment's end.
    const size_t words = size / 4;
    std::unique_ptr<uint32_t[]> block(new uint32_t[words ? words : 1]);
    std::memcpy(block.get(), data, words * 4);
    const SegmentWords segment{block.get(), 3, words};

    static const int32_t olderTop[] = {1, 2, 3, 513, 514, 515, 516, 1025};
    static const int32_t olderDeck[] = {258, 259, 260, 273, 274, 275, 291, 292, 293, 294,
                                        295, 296, 297, 304, 305, 306, 307, 309, 352};
    static const int32_t newerDeck[] = {82, 274, 275, 304, 305, 306, 307, 308, 309};
    static const int32_t newerNested[] = {528, 530, 531, 547, 548, 549};
    static const int32_t newerMixer[] = {1056, 1057, 1058};

    for (int32_t tag : olderTop)
        readAll(olderFindItem(segment, tag));
    for (int32_t deck = 1; deck <= 2; ++deck)
        for (int32_t tag : olderDeck)
            readAll(olderFindDeckItem(segment, kDeckGroupTag, deck, tag));
    for (int32_t deck = 0; deck <= 1; ++deck) {
        for (int32_t tag : newerDeck)
            readAll(newerFindItem(segment, kDeckGroupTag, deck, tag));
        for (int32_t tag : newerNested)
            readAll(newerFindNestedItem(segment, kDeckGroupTag, deck, kDeckSubGroupTag, 0, tag));
    }
    for (int32_t tag : newerMixer)
        readAll(newerFindItem(segment, kMixerGroupTag, 0, tag));
    return 0;
}
