// MIDI through a real JACK server (dummy driver): a second RtMidi client in the test is the
// controller. It plays into "Prasket In" or offers a port of its own as a device, and listens to
// "Prasket Out"; the program's side is MIDIControl with the control manager, pumped as the
// main-thread poll would.
#include <gtest/gtest.h>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "midi/MIDIPeer.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "support/TempHome.h"

using namespace prasket;
using namespace std::chrono_literals;

namespace {

using test::Message;
using test::Peer;
using test::pointNamed;

// Each test gets a fresh fixture object: `peer` is constructed with it, before SetUp opens the
// program's ports, and destroyed only after TearDown has closed them. The JACK server belongs to
// the suite and outlives both.
class Loopback : public test::WithJackMIDI {
protected:
    static ControlDefinition* entry(const std::string& key)
    {
        return controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey(key));
    }

    // Must stay void, because ASSERT_NE returns from the enclosing function. That return leaves
    // this helper only: a missing point is recorded as a failure, but the calling test runs on.
    void enable(const std::vector<std::unique_ptr<MIDIPoint>>& points, const std::string& name)
    {
        MIDIPoint* point = pointNamed(points, name);
        ASSERT_NE(point, nullptr) << name;
        point->setSelected(true);
        midi->updateSourcesAndDestinations();
        // Called just for its 100 ms wait, so that a connection made by the update is in JACK's
        // graph before the caller sends or listens; the result is of no interest.
        Peer::settled(true);
    }

    // The main-thread poll's MIDI work, repeated until `done` or 10 s; `resend`, when given,
    // every 100 ms, for messages sent while a connection was still being made.
    bool pollUntil(const std::function<bool()>& done, const std::function<void()>& resend = {})
    {
        // `done` is tested after a pass, never before the first one, so at least one poll has run
        // when this returns true. It is called with the manager unlocked, which leaves it free to
        // take the MIDI lock itself.
        const auto start = std::chrono::steady_clock::now();
        // The first resend is due after 100 ms, not at once, so callers send the message once
        // themselves before polling.
        auto nextResend = start + 100ms;
        while (std::chrono::steady_clock::now() < start + 10s) {
            if (resend && std::chrono::steady_clock::now() >= nextResend) {
                resend();
                // Advances from the planned time rather than from now, so a pass that took 300 ms
                // is followed by resends on successive passes until the schedule is caught up.
                nextResend += 100ms;
            }
            midi->pollEndpoints();
            manager.lockObject();
            manager.updateControlDefinitions();
            manager.unlockObject();
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }

    void broadcast()
    {
        // The object lock is taken before the definitions lock and released after it. Keep that
        // order, since taking two locks in opposite orders in different places can deadlock.
        manager.lockObject();
        manager.lockControlDefinitions();
        manager.broadcastUpdates();
        manager.unlockControlDefinitions();
        manager.unlockObject();
    }

    // Sets no channel on the mapping. The tests play both 0xB0 and 0xB3 messages into mappings
    // made here and expect the control to move either way.
    void mapAnalogCC(const std::string& key, uint32_t number)
    {
        auto mapping = std::make_shared<MapControlDataMIDI>();
        mapping->setControlMIDIEventType(MIDIMappingControlChange);
        mapping->setControlMIDIID(number);
        mapping->setControlInterpretationMode(ModeRangeCCAnalog);
        manager.lockObject();
        manager.currentControlMapping()->addMapping(mapping, key);
        manager.unlockObject();
    }

    // `channel` counts from zero, as in the status byte: a control change on channel 2 goes out as
    // 0xB2.
    std::shared_ptr<MapOutputDataMIDI> mapOutput(const std::string& key, uint32_t eventType, uint32_t number,
                                                 uint32_t channel, bool reversed = false)
    {
        auto output = std::make_shared<MapOutputDataMIDI>();
        output->setOutputMIDIEventType(eventType);
        output->setOutputMIDIID(number);
        output->setOutputChannel(channel);
        output->setOutputReversed(reversed);
        manager.lockObject();
        manager.addNewMIDIOutputMapping(output, key);
        manager.unlockObject();
        return output;
    }

    // Writes a control as another source would (value, then touch).
    static void set(ControlDefinition* cdef, double value)
    {
        setControlDefinitionValue(cdef, value);
        touchControlDefinition(cdef);
    }

    Peer peer;
};

}  // namespace

TEST_F(Loopback, OwnPortsAreListedOnlyOnTheirSideAndStartDisabled)
{
    MIDIPoint* in = pointNamed(midi->sources(), "Prasket In");
    MIDIPoint* out = pointNamed(midi->destinations(), "Prasket Out");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(in->selected());
    EXPECT_FALSE(out->selected());
    EXPECT_FALSE(in->model());
    EXPECT_EQ(pointNamed(midi->sources(), "Prasket Out"), nullptr);
    EXPECT_EQ(pointNamed(midi->destinations(), "Prasket In"), nullptr);
    EXPECT_EQ(pointNamed(midi->sources(), "Prasket Output Port"), nullptr);
    EXPECT_EQ(pointNamed(midi->destinations(), "Prasket Input Port"), nullptr);

    // Until its point is enabled, what arrives at "Prasket In" is dropped.
    ASSERT_TRUE(peer.playInto("Prasket In"));
    peer.send({0xB0, 7, 0});
    // Gives the message time to arrive, so that an empty queue means it was dropped and not merely
    // late.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(midi->getNextEvent());
}

TEST_F(Loopback, ControlChangeFromThePeerMovesTheMappedControl)
{
    enable(midi->sources(), "Prasket In");
    ASSERT_TRUE(peer.playInto("Prasket In"));
    mapAnalogCC("UpFaderA", 7);

    ControlDefinition* fader = entry("UpFaderA");
    for (uint8_t value : {0, 64, 127}) {
        const auto move = [&] { peer.send({0xB3, 7, value}); };
        move();
        // The comparison is exact, so the mapping must yield the very double that dividing by
        // 127.0 gives: 0 becomes 0.0, 64 about 0.504 and 127 exactly 1.0.
        EXPECT_TRUE(pollUntil([&] { return fader->_doubleValue == value / 127.0; }, move)) << int(value);
    }
    EXPECT_GT(midi->lastMIDIReceiveTime(), 0.0);
}

TEST_F(Loopback, LearnTakesThePeersMessage)
{
    enable(midi->sources(), "Prasket In");
    ASSERT_TRUE(peer.playInto("Prasket In"));
    midi->lock();
    midi->setIsLearning(true);
    midi->unlock();
    peer.send({0xB5, 21, 100});
    std::optional<MIDIEvent> learnt;
    // Polling stops at the first pass that finds an event, so `learnt` keeps that one and a later
    // pass can't overwrite it with an empty result.
    EXPECT_TRUE(pollUntil([&] {
        midi->lock();
        learnt = midi->controlChangeEventWithin(0.25);
        midi->unlock();
        return learnt.has_value();
    }));
    ASSERT_TRUE(learnt);
    // The low half of 0xB5 is the zero-based channel, 5. For a control change, `note` holds the
    // controller number, here 21.
    EXPECT_EQ(learnt->channel, 5);
    EXPECT_EQ(learnt->note, 21);

    ControlDefinition* fader = entry("UpFaderB");
    manager.lockObject();
    ASSERT_TRUE(manager.addNewMIDIMapping(&*learnt, "UpFaderB", fader));
    manager.unlockObject();
    // Learning used the value 100; a different value, 0, now shows that the new mapping itself
    // moves the fader.
    const auto move = [&] { peer.send({0xB5, 21, 0}); };
    move();
    EXPECT_TRUE(pollUntil([&] { return fader->_doubleValue == 0.0; }, move));
}

TEST_F(Loopback, FeedbackSendsEachChangedValueOnce)
{
    enable(midi->destinations(), "Prasket Out");
    ASSERT_TRUE(peer.listenTo("Prasket Out"));
    ControlDefinition* fader = entry("UpFaderA");
    ControlDefinition* link = entry("LinkXFader");
    mapOutput("UpFaderA", MIDIMappingControlChange, 7, 2);
    mapOutput("UpFaderA", MIDIMappingControlChange, 8, 2, true);
    mapOutput("LinkXFader", MIDIMappingNote, 60, 0);
    broadcast();  // the first pass only learns where every control stands
    // Empties the listener of anything the first pass may have sent, so it can't be counted
    // towards the first step.
    peer.receive(0, 50ms);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<Message> expected;
    };
    // The steps build on each other, so their order matters. Values are scaled by 127 and rounded:
    // 0.25 gives 31.75, sent as 32, and reversed 0.75 gives 95.25, sent as 95. 0.2501 gives about
    // 31.76 and 95.24, the same two numbers, so nothing goes out.
    const std::vector<Step> steps = {
        {"0.5 goes up to 64; reversed 0.5 gives 64 too", [&] { set(fader, 0.5); }, {{0xB2, 7, 64}, {0xB2, 8, 64}}},
        {"0.25 and reversed 95", [&] { set(fader, 0.25); }, {{0xB2, 7, 32}, {0xB2, 8, 95}}},
        {"a touch without a new value sends nothing", [&] { touchControlDefinition(fader); }, {}},
        {"a value that rounds to the same number sends nothing", [&] { set(fader, 0.2501); }, {}},
        {"switch on: note on 127", [&] { set(link, 1.0); }, {{0x90, 60, 127}}},
        {"switch off: note off 0", [&] { set(link, 0.0); }, {{0x80, 60, 0}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        broadcast();
        // With an empty `expected` this simply listens for the quiet time. In the other steps it
        // also listens that long after the last expected message, so a duplicate makes the vectors
        // differ.
        EXPECT_EQ(peer.receive(step.expected.size()), step.expected);
    }
    EXPECT_GT(midi->lastMIDISendTime(), 0.0);
}

TEST_F(Loopback, AnyChannelOutputsGoOutOnARealChannel)
{
    enable(midi->destinations(), "Prasket Out");
    ASSERT_TRUE(peer.listenTo("Prasket Out"));
    // An output for any channel still needs a definite status byte. Channel 0 is expected, hence
    // 0xB0 and 0x80 below.
    mapOutput("UpFaderA", MIDIMappingControlChange, 7, kAnyMIDIChannel);
    mapOutput("UpFaderB", MIDIMappingNote, 61, kAnyMIDIChannel);
    // Sets the baseline. As only changes are sent, the test relies on UpFaderA not resting at 1.0
    // and UpFaderB not resting at 0.0 here.
    broadcast();
    set(entry("UpFaderA"), 1.0);
    set(entry("UpFaderB"), 0.0);
    broadcast();
    EXPECT_EQ(peer.receive(2), (std::vector<Message>{{0xB0, 7, 127}, {0x80, 61, 0}}));
}

TEST_F(Loopback, FeedbackReachesEnabledDestinationsOnly)
{
    peer.offerInput("Lights");
    ASSERT_TRUE(pollUntil([&] { return pointNamed(midi->destinations(), "Lights") != nullptr; }));
    Peer::settled(true);
    MIDIPoint* lights = pointNamed(midi->destinations(), "Lights");
    EXPECT_FALSE(lights->selected());
    // The model is the name of the JACK client that owns the port, and the peer's input side is
    // the client "PeerListener".
    EXPECT_EQ(lights->model(), "PeerListener");
    mapOutput("UpFaderA", MIDIMappingControlChange, 7, 0);
    broadcast();
    set(entry("UpFaderA"), 1.0);
    broadcast();
    EXPECT_TRUE(peer.receive(0).empty());

    // Enabling must not replay the 1.0 missed while the point was off: the single message expected
    // below is the later change to 0.0.
    enable(midi->destinations(), "Lights");
    set(entry("UpFaderA"), 0.0);
    broadcast();
    EXPECT_EQ(peer.receive(1), (std::vector<Message>{{0xB0, 7, 0}}));
}

TEST_F(Loopback, DevicesComeAndGoAndKeepTheirPoints)
{
    mapAnalogCC("UpFaderA", 7);
    ControlDefinition* fader = entry("UpFaderA");

    const double listsBefore = midi->midiListUpdatedTime();
    peer.plugIn("Pad Controller");
    ASSERT_TRUE(pollUntil([&] { return pointNamed(midi->sources(), "Pad Controller") != nullptr; }));
    // This pointer is used across the unplugging and replugging below, so the control must keep
    // the point object and only mark it unavailable.
    MIDIPoint* pad = pointNamed(midi->sources(), "Pad Controller");
    // A newly found device source starts selected, unlike the program's own "Prasket In" and
    // unlike a new destination such as "Lights".
    EXPECT_TRUE(pad->selected());
    EXPECT_TRUE(pad->isAvailable());
    EXPECT_EQ(pad->model(), "Peer");
    EXPECT_FALSE(pad->manufacturer());
    EXPECT_GT(midi->midiListUpdatedTime(), listsBefore);
    const auto full = [&] { peer.send({0xB0, 7, 127}); };
    full();
    EXPECT_TRUE(pollUntil([&] { return fader->_doubleValue == 1.0; }, full));

    // Counted while the device is present; the same count after it returns shows that its old
    // point was reused and no second one added.
    const size_t known = midi->sources().size();
    peer.unplug();
    EXPECT_TRUE(pollUntil([&] { return !pad->isAvailable(); }));
    EXPECT_TRUE(pad->selected());

    peer.plugIn("Pad Controller");
    EXPECT_TRUE(pollUntil([&] { return pad->isAvailable(); }));
    EXPECT_EQ(midi->sources().size(), known);
    // Nothing enables the point again: it stayed selected, so its return alone must restore the
    // connection. The resends cover the time that takes.
    const auto closed = [&] { peer.send({0xB0, 7, 0}); };
    closed();
    EXPECT_TRUE(pollUntil([&] { return fader->_doubleValue == 0.0; }, closed));
}

TEST_F(Loopback, BadInputIsIgnoredAndGoodInputStillArrives)
{
    enable(midi->sources(), "Prasket In");
    ASSERT_TRUE(peer.playInto("Prasket In"));
    midi->setCollectMIDIMessages(true);
    // Just one of these may yield an event: the last, whose first three bytes form a complete
    // control change before the stray 0xF4. The rest are system exclusive, cut short, without a
    // status byte, or of kinds that are not queued.
    for (const Message& junk : std::vector<Message>{{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7},
                                                    {0x90},
                                                    {0x90, 0x3C},
                                                    {0xE0, 0x01, 0x02},
                                                    {0xC0, 0x05},
                                                    {0x3C, 0x7F},
                                                    {0xF9},
                                                    {0xB0, 0x07, 0x40, 0xF4, 0x01}})
        peer.send(junk);
    // Marks the end of the input. Messages arrive in order, so once note 62 is out of the queue,
    // whatever the junk produced has come out before it.
    peer.send({0x91, 62, 90});
    // Drained here, without the interpreter, to see every event that was queued.
    std::vector<MIDIEvent> events;
    // Waits at most about ten seconds (2000 times 5 ms). The empty() test must come first, because
    // back() on an empty vector is undefined.
    for (int wait = 0; wait < 2000 && (events.empty() || events.back().note != 62); ++wait) {
        while (std::optional<MIDIEvent> event = midi->getNextEvent())
            events.push_back(*event);
        std::this_thread::sleep_for(5ms);
    }
    // Fatal on purpose, since the lines below index both elements.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, MIDIEventControlChange);
    EXPECT_EQ(events[1].note, 62);
}

TEST_F(Loopback, ClockBytesFromThePeerDriveTheClockFollower)
{
    enable(midi->sources(), "Prasket In");
    ASSERT_TRUE(peer.playInto("Prasket In"));
    peer.send({0xFA});
    // MIDI clock runs at 24 per quarter note, so these bytes make exactly one beat.
    for (int clock = 0; clock < 24; ++clock) {
        peer.send({0xF8});
        std::this_thread::sleep_for(2ms);
    }
    peer.send({0xFC});
    peer.send({0xF8});  // after Stop: ignored
    // Returns -1 until the reader has stopped, which lets the poll below wait for Stop. The beat
    // is taken at the time of the last clock, so time elapsed since then doesn't enter into it.
    const auto beat = [&] {
        midi->lock();
        const MIDIClockReader& reader = midi->midiClockReader();
        const double value = reader.beat(reader.lastClockTime());
        const bool stopped = reader.state() == MIDIClockReader::Stopped;
        midi->unlock();
        return stopped ? value : -1.0;
    };
    EXPECT_TRUE(pollUntil([&] { return beat() >= 0.0; }));
    // Leaves time for the clock sent after Stop to arrive; had it been counted, the beat would
    // have moved past 1.0.
    std::this_thread::sleep_for(30ms);
    EXPECT_NEAR(beat(), 1.0, 1e-9);
}

TEST_F(Loopback, DeviceSettingsDecideWhichDevicesAreOpened)
{
    const std::string path = (test::TempHome::path() / "MIDIDeviceSettings.xml").string();
    {
        // The inner scope closes the stream, so the text is on disk before the settings are
        // loaded.
        std::ofstream file(path);
        file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devices>\n"
                "<source><name>Muted Pads</name><model>Peer</model><enabled>0</enabled></source>\n"
                "</devices>\n";
    }
    // The disabled device is listed but not listened to.
    peer.plugIn("Muted Pads");
    auto fresh = std::make_shared<MIDIControl>(MIDIControl::Backend::JACK);
    // Loaded before the input is opened, so the saved choice is known when the device is first
    // found and overrides the selected state a new source would otherwise get.
    ASSERT_TRUE(fresh->loadDeviceSettings(path));
    ASSERT_TRUE(fresh->openInput());
    MIDIPoint* muted = pointNamed(fresh->sources(), "Muted Pads");
    ASSERT_NE(muted, nullptr);
    EXPECT_TRUE(muted->isAvailable());
    EXPECT_FALSE(muted->selected());
    peer.send({0xB0, 7, 127});
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(fresh->getNextEvent());

    // Enabled, it is listened to, and the choice is saved.
    muted->setSelected(true);
    fresh->updateSourcesAndDestinations();
    // The message below is sent only once, so the connection has to be in place first.
    Peer::settled(true);
    peer.send({0xB0, 7, 127});
    bool arrived = false;
    for (int wait = 0; wait < 2000 && !arrived; ++wait) {
        arrived = fresh->getNextEvent().has_value();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(arrived);
    ASSERT_TRUE(fresh->saveDeviceSettings(path));
    fresh->closeInput();
    fresh.reset();

    // Without a backend no ports can be found, so the point must come from the saved file alone:
    // present and selected, but not available.
    MIDIControl reread{MIDIControl::Backend::None};
    ASSERT_TRUE(reread.loadDeviceSettings(path));
    MIDIPoint* saved = pointNamed(reread.sources(), "Muted Pads");
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->selected());
    EXPECT_FALSE(saved->isAvailable());
}
