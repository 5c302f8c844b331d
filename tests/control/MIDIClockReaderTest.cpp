/*
 * Feeds a MIDI clock reader with made-up times and checks the tempo and beat position it derives.
 * Each clock counts 1/24 of a beat and the gap to the clock before gives the tempo; between clocks
 * the position is interpolated. Start, stop and continue decide whether clocks move the position.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "control/MIDIClockReader.h"

using namespace prasket;

namespace {

// Sends `count` clocks `interval` apart, the first at `start`; answers the time of the last.
double sendClocks(MIDIClockReader& reader, int count, double start, double interval)
{
    double time = start;
    for (int i = 0; i < count; ++i, time += interval)
        reader.OnMIDIClock(time);
    // The loop has added one interval too many by the time it ends.
    return time - interval;
}

}  // namespace

TEST(MIDIClockReader, SteadyClocksGiveTheTempoAndOneBeatPer24)
{
    for (double bpm : {60.0, 120.0, 128.0, 174.0}) {
        SCOPED_TRACE(bpm);
        MIDIClockReader reader;
        reader.OnMIDIStart();
        // At 120 bpm this is 60 / 120 / 24 = 1/48 s, and 48 clocks make 2 beats.
        const double interval = 60.0 / bpm / 24.0;
        const double last = sendClocks(reader, 48, 100.0, interval);
        EXPECT_NEAR(reader.bpm(), bpm, 0.5);
        EXPECT_NEAR(reader.beat(last), 2.0, 1e-9);
        // Between two clocks the position moves on at the tempo.
        EXPECT_NEAR(reader.beat(last + interval / 2), 2.0 + 1.0 / 48.0, 1e-9);
        // Past one clock interval the clock has stopped: the position holds.
        EXPECT_DOUBLE_EQ(reader.beat(last + interval * 1.5), 2.0);
        EXPECT_DOUBLE_EQ(reader.beat(last - 1.0), 2.0);
    }
}

TEST(MIDIClockReader, FirstClockAfterAResetMeasuresFromTimeZero)
{
    MIDIClockReader reader;
    reader.OnMIDIClock(10.0);
    // The gap is 10 s, so 60 / (10 x 24) = 0.25 bpm; the next clock corrects this at once, without
    // smoothing.
    EXPECT_NEAR(reader.bpm(), 60.0 / (10.0 * 24.0), 1e-12);
    reader.OnMIDIClock(10.0 + 1.0 / 48.0);
    EXPECT_NEAR(reader.bpm(), 120.0, 1e-9);
}

TEST(MIDIClockReader, AClockNotLaterThanTheLastOnlyMovesTheReferenceTime)
{
    MIDIClockReader reader;
    sendClocks(reader, 3, 1.0, 1.0 / 48.0);
    // Asking for a time before the last clock avoids interpolation, so only counted clocks show.
    const double beat = reader.beat(0.0);
    const double bpm = reader.bpm();
    reader.OnMIDIClock(0.5);
    EXPECT_DOUBLE_EQ(reader.beat(0.0), beat);
    EXPECT_DOUBLE_EQ(reader.bpm(), bpm);
    EXPECT_DOUBLE_EQ(reader.lastClockTime(), 0.5);
}

TEST(MIDIClockReader, StopFreezesContinueResumesStartRestarts)
{
    MIDIClockReader reader;
    reader.OnMIDIStart();
    double last = sendClocks(reader, 24, 1.0, 1.0 / 48.0);
    EXPECT_NEAR(reader.beat(last), 1.0, 1e-9);

    reader.OnMIDIStop();
    // The returned time is not kept, so last still marks the final clock before the stop.
    sendClocks(reader, 12, last + 1.0, 1.0 / 48.0);
    EXPECT_NEAR(reader.beat(last), 1.0, 1e-9);
    EXPECT_EQ(reader.state(), MIDIClockReader::Stopped);

    reader.OnMIDIContinue();
    last = sendClocks(reader, 12, last + 10.0, 1.0 / 48.0);
    // 12 clocks add half a beat to the 1.0 held; the ten-second pause adds nothing.
    EXPECT_NEAR(reader.beat(last), 1.5, 1e-9);

    reader.OnMIDIStart();
    EXPECT_DOUBLE_EQ(reader.beat(last), 0.0);
    EXPECT_DOUBLE_EQ(reader.bpm(), 0.0);
    last = sendClocks(reader, 24, last + 1.0, 1.0 / 48.0);
    EXPECT_NEAR(reader.beat(last), 1.0, 1e-9);
}
