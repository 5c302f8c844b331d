/*
 * Checks beat arithmetic for marker grids, tempo-only grids and a bare tempo passed with the
 * query, and the parsing of binary beat grid and cue bodies. A grid is built by adding positions,
 * setting a tempo and calling finish, and is queried only afterwards. The payload tests assemble
 * big-endian words in memory and hand them straight to the readers. Damaged input is expected to
 * give an invalid grid or a false result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/BeatGrid.h"
#include "core/BeatPayload.h"

namespace prasket {
namespace {

// The number paired with a time is the count of beats since the previous marker, so the first
// marker's number measures nothing.
BeatGrid gridOf(const std::vector<std::pair<float, uint32_t>>& markers, float bpm = 120.0f)
{
    BeatGrid grid;
    for (unsigned i = 0; i < markers.size(); ++i)
        grid.addPosition(markers[i].first, markers[i].second, i);
    grid.setBPM(bpm);
    grid.finish();
    return grid;
}

TEST(BeatGrid, BeatForTimeAcrossMarkersAndBeyondThem)
{
    const BeatGrid one = gridOf({{10.0f, 0}});
    // Markers at 0, 2 and 4 s with 4 and 8 beats between them: the count restarts at each
    // marker and runs on at the grid's tempo after the last one.
    const BeatGrid three = gridOf({{0.0f, 99}, {2.0f, 4}, {4.0f, 8}});
    const BeatGrid slowTail = gridOf({{1.0f, 0}, {3.0f, 2}}, 90.0f);
    // In three, 5 s is 1 s past the last marker, so 120 BPM gives 2 beats. An inner marker such as
    // 2 s reads as 0, while the last one at 4 s still reads as the 8 beats that end there. Times
    // before the first marker count backwards at the grid's tempo.
    struct Case {
        const BeatGrid* grid;
        float time;
        float beat;
    } cases[] = {
        {&one, 12.0f, 4.0f},    {&one, 9.0f, -2.0f},     {&one, 10.0f, 0.0f},     {&three, 1.0f, 2.0f},
        {&three, 2.0f, 0.0f},   {&three, 3.0f, 4.0f},    {&three, 4.0f, 8.0f},    {&three, 5.0f, 2.0f},
        {&three, -1.0f, -2.0f}, {&slowTail, 2.0f, 1.0f}, {&slowTail, 5.0f, 3.0f}, {&slowTail, 0.0f, -1.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.grid->beatForTime(c.time), c.beat) << "time " << c.time;
    EXPECT_FLOAT_EQ(three.cumulativeBeats(1), 4.0f);
    EXPECT_FLOAT_EQ(three.cumulativeBeats(2), 12.0f);
}

TEST(BeatGrid, MarkersThatDoNotRiseOrDoNotFitLeaveNoGrid)
{
    // Two markers at 2 s leave no time to spread beats over, and the whole grid is given up, not
    // just the repeat.
    const BeatGrid repeated = gridOf({{0.0f, 0}, {2.0f, 4}, {2.0f, 4}});
    EXPECT_FALSE(repeated.isValid());
    EXPECT_EQ(repeated.count(), 0u);
    EXPECT_EQ(repeated.beatForTime(1.0f), 0.0f);

    BeatGrid small(2);
    small.addPosition(0.0f, 0, 0);
    small.addPosition(1.0f, 2, 1);
    small.addPosition(5.0f, 2, 2);  // beyond the capacity: dropped
    small.finish();
    EXPECT_TRUE(small.isValid());
    EXPECT_EQ(small.count(), 2u);

    BeatGrid empty;
    empty.finish();
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.beatForTime(3.0f), 0.0f);
}

TEST(BeatGrid, CalculateBeatIsThePositiveRemainder)
{
    const float cases[][3] = {
        {5.5f, 4.0f, 1.5f}, {-1.5f, 4.0f, 2.5f}, {-4.0f, 4.0f, 0.0f}, {8.0f, 4.0f, 0.0f}, {0.25f, 1.0f, 0.25f}};
    // For -1.5 within 4 the answer is 2.5, where std::fmod would give -1.5.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(BeatGrid::calculateBeat(c[0], c[1]), c[2]) << c[0] << " within " << c[1];
}

TEST(BeatObject, ChoosesMarkerGridThenTempoGridThenTheGivenTempo)
{
    BPMGrid fresh;
    fresh.finish();
    EXPECT_TRUE(fresh.isValid());
    EXPECT_FLOAT_EQ(fresh.beatForTime(1.5f), 3.0f);  // 120 BPM from 0 s

    BPMGrid zero;
    zero.setBPM(0.0f);
    zero.finish();
    EXPECT_FALSE(zero.isValid());

    auto tempo = std::make_shared<BPMGrid>();
    tempo->setBPM(100.0f);
    tempo->setFirstBeat(1.0f);
    tempo->finish();
    auto invalidGrid = std::make_shared<BeatGrid>();
    BeatObject beat;
    beat.setBeatGrid(invalidGrid);
    beat.setBPMGrid(tempo);
    EXPECT_TRUE(beat.isValid());
    // The grid without markers is passed over; 3 s after the first beat at 100 BPM make 5 beats,
    // and the 90 is not used.
    EXPECT_FLOAT_EQ(beat.beatForTime(4.0f, 90.0f), 5.0f);
    beat.setBPMGrid(nullptr);
    EXPECT_FALSE(beat.isValid());
    EXPECT_FLOAT_EQ(beat.beatForTime(4.0f, 90.0f), 6.0f);
    EXPECT_FLOAT_EQ(beat.beatForTime(4.0f, 0.0f), 0.0f);
    beat.setBeatGrid(std::make_shared<BeatGrid>(gridOf({{10.0f, 0}})));
    EXPECT_FLOAT_EQ(beat.beatForTime(12.0f, 90.0f), 4.0f);
}

std::vector<uint8_t> bigEndian(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(w >> shift));
    return bytes;
}

uint32_t bits(float value)
{
    uint32_t out;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

TEST(BeatPayload, BeatGridBodiesAndTheirDamage)
{
    // A body holds the marker count, then time and beats to the next marker for each marker but
    // the last, then the last time and the tempo.
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        bool valid;
        unsigned markers;
        float bpm;
    } cases[] = {
        {"one marker with a trailing byte", bigEndian({1, bits(0.25f), bits(128.0f), 0}), true, 1, 128.0f},
        {"three markers", bigEndian({3, bits(0.5f), 16, bits(8.0f), 24, bits(20.0f), bits(120.0f)}), true, 3, 120.0f},
        {"falling times", bigEndian({2, bits(8.0f), 16, bits(0.5f), bits(120.0f)}), false, 0, 120.0f},
        {"empty", {}, false, 0, 120.0f},
    };
    for (auto& c : cases) {
        // The trailing byte of the first case.
        if (c.markers == 1 && c.valid) c.body.resize(13);
        BeatGrid grid;
        beatpayload::readBeatGridBody(c.body.data(), c.body.size(), grid);
        EXPECT_EQ(grid.isValid(), c.valid) << c.name;
        EXPECT_EQ(grid.count(), c.markers) << c.name;
        EXPECT_FLOAT_EQ(grid.bpm(), c.bpm) << c.name;
    }
    BeatGrid grid;
    const auto body = bigEndian({3, bits(0.5f), 16, bits(8.0f), 24, bits(20.0f), bits(120.0f)});
    beatpayload::readBeatGridBody(body.data(), body.size(), grid);
    EXPECT_FLOAT_EQ(grid.cumulativeBeats(2), 40.0f);
    EXPECT_EQ(grid.beats(1), 16u);
}

TEST(BeatPayload, FirstCueIsTheSmallestOfTheFirstFiveEntries)
{
    std::vector<uint8_t> body = bigEndian({8});
    for (uint32_t ms : {4000u, 3000u, 2500u, 1500u, 2000u, 100u, 50u, 10u}) {
        auto entry = bigEndian({ms});
        // An entry takes 19 bytes and starts with its time in milliseconds.
        entry.resize(19, 0xEE);
        body.insert(body.end(), entry.begin(), entry.end());
    }
    float seconds = 0.0f;
    ASSERT_TRUE(beatpayload::readFirstCue(body.data(), body.size(), seconds));
    EXPECT_FLOAT_EQ(seconds, 1.5f);
    // A count larger than the entries present reads what is there.
    body.resize(4 + 19 * 2 + 7);
    // Only two whole entries remain, so the 2500 ms of the third is ignored although its four
    // bytes are present.
    ASSERT_TRUE(beatpayload::readFirstCue(body.data(), body.size(), seconds));
    EXPECT_FLOAT_EQ(seconds, 3.0f);
    body.resize(10);
    EXPECT_FALSE(beatpayload::readFirstCue(body.data(), body.size(), seconds));
}

TEST(BeatPayload, Base64IgnoresLineFeedsAndCountsPaddingAsZeroBytes)
{
    EXPECT_EQ(beatpayload::base64Decode("TWFu"), (std::vector<uint8_t>{'M', 'a', 'n'}));
    EXPECT_EQ(beatpayload::base64Decode("TW\nFu\n"), (std::vector<uint8_t>{'M', 'a', 'n'}));
    // Padding is not cut from the result, so its length does not tell how many bytes were encoded.
    EXPECT_EQ(beatpayload::base64Decode("TQ=="), (std::vector<uint8_t>{'M', 0, 0}));
    EXPECT_TRUE(beatpayload::base64Decode("").empty());
}

}  // namespace
}  // namespace prasket
