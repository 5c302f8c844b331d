// MIDIControl's packet parser, queue, learn queries and monitor lines, without ports.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "control/ControlDefinition.h"
#include "control/MIDIControl.h"

using namespace prasket;

namespace {

// Works on a MIDIControl with no manager behind it, so events stay queued until a test drains
// them. parse() passes one time for both time arguments.
class Parser : public ::testing::Test {
protected:
    MIDIControl midi{MIDIControl::Backend::None};

    void parse(const std::vector<uint8_t>& packet, double time = 5.0)
    {
        midi.parseMIDIPacket(packet.data(), packet.size(), time, time);
    }

    // Empties the queue in order of arrival. Taking an event has a side effect that the learn test
    // needs: a note on can be learned only after it was taken.
    std::vector<MIDIEvent> drain()
    {
        std::vector<MIDIEvent> events;
        while (std::optional<MIDIEvent> event = midi.getNextEvent())
            events.push_back(*event);
        return events;
    }

    // Takes the lines under the MIDIControl's lock and leaves none behind, so a second call
    // returns only what was parsed since.
    std::vector<std::string> dataLines()
    {
        std::vector<std::string> lines;
        midi.lock();
        while (std::optional<std::string> line = midi.takeNextMIDIDataMessage())
            lines.push_back(*line);
        midi.unlock();
        return lines;
    }
};

struct Expected {
    int8_t kind;
    int8_t channel;
    int8_t number;
    int8_t value;
};

}  // namespace

// The low half of the status byte is the channel, so 0x93 is a note on for channel 3. Messages
// before the first unusable byte are kept and everything after it is dropped: the valid note on
// behind a program change yields no event.
TEST_F(Parser, PacketsBecomeEventsUntilTheFirstByteThatIsNotAMessage)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
        std::vector<Expected> events;
    };
    const std::vector<Case> cases = {
        {"note on", {0x93, 0x3C, 0x7F}, {{MIDIEventNoteOn, 3, 0x3C, 0x7F}}},
        {"note on with velocity 0", {0x90, 0x3C, 0x00}, {{MIDIEventNoteOff, 0, 0x3C, 0}}},
        {"note off", {0x8F, 0x10, 0x40}, {{MIDIEventNoteOff, 15, 0x10, 0x40}}},
        {"two control changes",
         {0xB0, 0x07, 0x40, 0xB0, 0x08, 0x10},
         {{MIDIEventControlChange, 0, 7, 0x40}, {MIDIEventControlChange, 0, 8, 0x10}}},
        {"three in one packet",
         {0xB1, 1, 1, 0xB1, 2, 2, 0x91, 3, 3},
         {{MIDIEventControlChange, 1, 1, 1}, {MIDIEventControlChange, 1, 2, 2}, {MIDIEventNoteOn, 1, 3, 3}}},
        {"program change ends the packet", {0xC0, 0x05, 0x90, 0x3C, 0x7F}, {}},
        {"pitch bend", {0xE0, 0x01, 0x02}, {}},
        {"poly pressure", {0xA0, 0x3C, 0x10}, {}},
        {"system exclusive", {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, {}},
        {"truncated note on", {0x90, 0x3C}, {}},
        {"status byte alone", {0x90}, {}},
        {"data bytes without status", {0x3C, 0x7F, 0x00}, {}},
        {"status byte in the data", {0x90, 0x3C, 0x90, 0x3C, 0x7F}, {}},
        {"message then garbage", {0xB0, 0x07, 0x40, 0xF4, 0x01, 0x02}, {{MIDIEventControlChange, 0, 7, 0x40}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 7.5 differs from parse()'s default, so the time check below proves that the given time
        // reaches the event.
        parse(c.packet, 7.5);
        const std::vector<MIDIEvent> events = drain();
        // A fatal check, because the loop indexes both lists by the same position.
        ASSERT_EQ(events.size(), c.events.size());
        for (size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].event, c.events[i].kind);
            EXPECT_EQ(events[i].channel, c.events[i].channel);
            EXPECT_EQ(events[i].note, c.events[i].number);
            EXPECT_EQ(events[i].value, c.events[i].value);
            EXPECT_EQ(events[i].timeReceived, 7.5);
            EXPECT_EQ(events[i].timeStamp, 0u);
        }
    }
}

TEST_F(Parser, RealtimeBytesDriveTheClockOnlyAsShortPackets)
{
    parse({0xFA}, 1.0);
    // MIDI clock runs at 24 per beat. Clocks 1/48 s apart make a beat in half a second, which is
    // 120 bpm, and the 24th falls at 1.5 s.
    for (int clock = 1; clock <= 24; ++clock)
        parse({0xF8}, 1.0 + clock / 48.0);
    midi.lock();
    EXPECT_NEAR(midi.midiClockReader().beat(1.5), 1.0, 1e-9);
    EXPECT_NEAR(midi.midiClockReader().bpm(), 120.0, 1e-6);
    midi.unlock();

    // Had these three been counted, the last beat check would come out 3/24 higher.
    parse({0xF8, 0xF8, 0xF8}, 2.0);  // three clocks in one packet: none counted
    parse({0xF9}, 2.0);
    parse({0xFC}, 2.0);
    parse({0xF8}, 2.1);  // stopped
    parse({0xFB}, 2.2);
    parse({0xF8}, 2.3);  // continues from the frozen beat
    midi.lock();
    // The beat froze at 1.0 on the stop, the clock at 2.1 was ignored, and the one after the
    // continue adds 1/24.
    EXPECT_NEAR(midi.midiClockReader().beat(2.3), 1.0 + 1 / 24.0, 1e-9);
    midi.unlock();
    EXPECT_TRUE(drain().empty());
}

TEST_F(Parser, MonitorLinesShowPacketsWhileTheMonitorIsOn)
{
    // Parsed before the monitor is switched on, so it must leave no line, not even later.
    parse({0x90, 0x3C, 0x00});
    EXPECT_TRUE(dataLines().empty());

    midi.setCollectMIDIMessages(true);
    parse({0x90, 0x3C, 0x00}, 2.0);
    parse({0xF8}, 2.0);  // one-byte packets are not shown
    parse({0xB0, 0x07, 0x40}, 2.0);
    const std::vector<std::string> lines = dataLines();
    ASSERT_EQ(lines.size(), 2u);
    // The time of day with milliseconds, then the bytes.
    const std::regex timeOfDay("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3} ");
    EXPECT_TRUE(std::regex_search(lines[0], timeOfDay, std::regex_constants::match_continuous)) << lines[0];
    // The time text is 13 characters long: eight for hh:mm:ss, four for the point and
    // milliseconds, one for the space.
    EXPECT_EQ(lines[0].substr(13), "0x90 0x3C 0x00 (Note On (Off))\n");
    EXPECT_EQ(lines[1].substr(13), "0xB0 0x07 0x40 (Control Change)\n");

    // One line more than is kept. The oldest, for number 0, is dropped, so the list begins with
    // number 1.
    for (int i = 0; i < 65; ++i)
        parse({0xB0, static_cast<uint8_t>(i), 0}, 3.0);
    const std::vector<std::string> kept = dataLines();
    ASSERT_EQ(kept.size(), MIDIControl::kMaxMonitorLines);
    EXPECT_EQ(kept.front().substr(13), "0xB0 0x01 0x00 (Control Change)\n");
}

TEST_F(Parser, LearnSeesTheControlChangesOfTheNewestDelivery)
{
    midi.lock();
    midi.setIsLearning(true);
    midi.unlock();
    // The learn queries measure an event's age against the control clock, so these packets need
    // real times instead of the fixture's 5.0.
    const double now = controlClockSecondsNow();
    // Still inside the 0.25 s window, yet it must not be chosen, because a newer delivery follows.
    parse({0xB0, 1, 10}, now - 0.1);
    // One delivery with a coarse and fine pair, 32 numbers apart, and a note on that must not
    // disturb it.
    parse({0xB2, 20, 64, 0xB2, 52, 0, 0x92, 60, 1}, now);

    midi.lock();
    MIDIEvent coarse;
    MIDIEvent fine;
    ASSERT_TRUE(midi.has2ControlChangeEventsWithin(0.25, &coarse, &fine));
    EXPECT_EQ(coarse.note, 20);
    EXPECT_EQ(fine.note, 52);
    const std::optional<MIDIEvent> cc = midi.controlChangeEventWithin(0.25);
    midi.unlock();
    ASSERT_TRUE(cc);
    EXPECT_EQ(cc->note, 20);

    // A note on becomes learnable once the interpreter has taken it.
    EXPECT_FALSE(midi.noteOnEventWithin(0.25));
    drain();
    ASSERT_TRUE(midi.noteOnEventWithin(0.25));
    EXPECT_EQ(midi.noteOnEventWithin(0.25)->note, 60);
    // With a negative window no event is recent enough, not even the one just found.
    EXPECT_FALSE(midi.noteOnEventWithin(-1.0));
}
