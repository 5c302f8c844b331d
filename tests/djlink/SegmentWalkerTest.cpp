// The searches over the record tree, on word blocks the test builds: the rules a walk follows,
// and that nothing the peer writes makes a search leave the block.
#include <gtest/gtest.h>

#include "SegmentBuilder.h"
#include "djlink/SegmentWalker.h"

namespace prasket::djlink {
namespace {

using namespace platra_sim;

SegmentWords wordsOf(const Words& block)
{
    return SegmentWords{block.data(), 3, block.size()};
}

TEST(SegmentWalker, OlderSearchesFindTopLevelAndDeckRecords)
{
    const Words block = segment(kPlatraMark, {
                                                 record(513, int32Value(64)),
                                                 group(256, 1, {record(259, doubleValue(1.5))}),
                                                 group(256, 2, {record(259, doubleValue(2.5))}),
                                                 record(516, int32Value(7)),
                                             });
    const SegmentWords words = wordsOf(block);
    EXPECT_EQ(readInt32(olderFindItem(words, 513), -1), 64);
    EXPECT_EQ(readInt32(olderFindItem(words, 516), -1), 7);
    EXPECT_FALSE(olderFindItem(words, 999));
    // Deck 2 skips the deck-1 group as a whole.
    EXPECT_EQ(readDouble(olderFindDeckItem(words, 256, 1, 259), 0), 1.5);
    EXPECT_EQ(readDouble(olderFindDeckItem(words, 256, 2, 259), 0), 2.5);
    EXPECT_FALSE(olderFindDeckItem(words, 256, 3, 259));
    EXPECT_FALSE(olderFindDeckItem(words, 512, 1, 259));  // not a deck group tag
    // A deck's search runs on to the segment's end, past its own group.
    EXPECT_EQ(readInt32(olderFindDeckItem(words, 256, 1, 516), -1), 7);
}

TEST(SegmentWalker, NewerSearchesCountGroupsAndSubGroups)
{
    const Words block =
        segment(kPlatraMark,
                {
                    group(256, 0, {record(275, doubleValue(10.0)), group(512, 0, {record(528, doubleValue(121))})}),
                    group(1024, 0, {record(1058, doubleValue(0.25))}),
                    group(256, 1, {record(275, doubleValue(20.0)), group(512, 0, {record(528, doubleValue(122))})}),
                });
    const SegmentWords words = wordsOf(block);
    EXPECT_EQ(readDouble(newerFindItem(words, 256, 0, 275), 0), 10.0);
    EXPECT_EQ(readDouble(newerFindItem(words, 256, 1, 275), 0), 20.0);
    EXPECT_FALSE(newerFindItem(words, 256, 2, 275));
    EXPECT_EQ(readDouble(newerFindItem(words, 1024, 0, 1058), 0), 0.25);
    EXPECT_EQ(readDouble(newerFindNestedItem(words, 256, 1, 512, 0, 528), 0), 122.0);
    EXPECT_FALSE(newerFindNestedItem(words, 256, 1, 512, 1, 528));
    EXPECT_FALSE(newerFindItem(words, 257, 0, 275));  // not a group tag of the newer layout
}

TEST(SegmentWalker, WalksStopAtBadSizesShortGroupsAndTheBlockEnd)
{
    struct Case {
        const char* what;
        Words block;
    };
    const Case cases[] = {
        {"a size-0 record ends the walk",
         segment(kPlatraMark, {recordWithSize(1, 0, {}), group(256, 0, {record(275, doubleValue(1))})})},
        {"a negative size ends the walk",
         segment(kPlatraMark, {recordWithSize(1, -4, {}), group(256, 0, {record(275, doubleValue(1))})})},
        {"a group shorter than 4 words holds nothing", segment(kPlatraMark, {recordWithSize(256, 3, {0})})},
        {"a child that runs past its group is cut at the group's end",
         segment(kPlatraMark, {group(256, 0, {recordWithSize(275, 400, {0})}), record(1, int32Value(5))})},
        {"a group that runs past the block is cut at the block's end",
         segment(kPlatraMark, {recordWithSize(256, 100000, {0, 275, 3})})},
    };
    for (const Case& c : cases) {
        const SegmentValue value = newerFindItem(wordsOf(c.block), 256, 0, 275);
        // Either nothing, or a value that ends inside the block.
        if (value) {
            EXPECT_LE(value.value + value.words, c.block.data() + c.block.size()) << c.what;
        }
        EXPECT_EQ(readDouble(value, -1.0), -1.0) << c.what;
    }
}

TEST(SegmentWalker, TextsEndAtTheirZeroUnitTheirRecordOrTheLimit)
{
    const Words terminated = textValue("Intro", 16);
    EXPECT_EQ(readText(SegmentValue{terminated.data(), terminated.size()}), u"Intro");
    const Words open = unterminatedText(u'x', 6);  // three words, no zero unit
    EXPECT_EQ(readText(SegmentValue{open.data(), open.size()}), u"xxxxxx");
    const Words huge = unterminatedText(u'y', 9000);
    EXPECT_EQ(readText(SegmentValue{huge.data(), huge.size()}).size(), kMaxTextUnits);
}

}  // namespace
}  // namespace prasket::djlink
