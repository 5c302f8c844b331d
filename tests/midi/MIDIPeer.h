// What the MIDI tests share: a JACK server per test suite with the program's MIDIControl on it,
// handed to a control manager (WithJackMIDI), and the controller, a second RtMidi client on
// that server with an output that plays to the program (into "Prasket In", or as a device port
// of its own) and an input that listens to it (Peer). Header-only.
#pragma once

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/ControlManager.h"
#include "control/ControlTableFixture.h"
#include "control/MIDIControl.h"
#include "control/MIDIPoint.h"
#include "support/JackServer.h"

namespace prasket::test {

using namespace std::chrono_literals;

using Message = std::vector<unsigned char>;

inline MIDIPoint* pointNamed(const std::vector<std::unique_ptr<MIDIPoint>>& points, const std::string& name)
{
    for (const auto& point : points)
        if (point->name() == name) return point.get();
    return nullptr;
}

// The controller: an output that plays to the program and an input that listens to it.
class Peer {
public:
    Peer() : _out(RtMidi::UNIX_JACK, "Peer"), _in(RtMidi::UNIX_JACK, "PeerListener")
    {
        _in.ignoreTypes(false, false, false);
    }

    // Connects the output to the program's port with this port name ("Prasket In").
    bool playInto(const std::string& portName) { return settled(openByPortName(_out, portName, "Controller Out")); }
    // Offers a port of its own, as a plugged-in device would.
    void plugIn(const std::string& portName) { _out.openVirtualPort(portName); }
    void unplug() { _out.closePort(); }
    bool listenTo(const std::string& portName) { return settled(openByPortName(_in, portName, "Controller In")); }
    // Offers an input port of its own, as a device with lights would.
    void offerInput(const std::string& portName) { _in.openVirtualPort(portName); }

    // JACK takes a new connection into its graph a few periods later; what is sent before
    // that is lost, as it would be on a real cable not yet plugged in.
    static bool settled(bool result)
    {
        std::this_thread::sleep_for(100ms);
        return result;
    }

    void send(Message message) { _out.sendMessage(&message); }

    // The messages that arrive until `count` have come (within ten seconds, however slowly the
    // machine runs), then any more within `quiet`: a message that should not come has that long.
    std::vector<Message> receive(size_t count, std::chrono::milliseconds quiet = 150ms)
    {
        std::vector<Message> messages;
        const auto limit = std::chrono::steady_clock::now() + 10s;
        auto quietEnd = std::chrono::steady_clock::now() + quiet;
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            if (messages.size() < count ? now >= limit : now >= quietEnd) return messages;
            Message message;
            _in.getMessage(&message);
            if (message.empty()) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            messages.push_back(message);
            if (messages.size() == count) quietEnd = now + quiet;
        }
    }

private:
    template <typename Object>
    static bool openByPortName(Object& object, const std::string& portName, const std::string& ownName)
    {
        const std::string suffix = ":" + portName;
        for (unsigned index = 0; index < object.getPortCount(); ++index) {
            const std::string listed = object.getPortName(index);
            if (listed.size() > suffix.size() &&
                listed.compare(listed.size() - suffix.size(), suffix.size(), suffix) == 0) {
                object.openPort(index, ownName);
                return object.isPortOpen();
            }
        }
        return false;
    }

    RtMidiOut _out;
    RtMidiIn _in;
};

// The program's MIDI on a JACK server that each test suite starts and stops.
class WithJackMIDI : public WithControlTable {
protected:
    static inline JackServer* server = nullptr;
    static inline bool serverRunning = false;

    static void SetUpTestSuite()
    {
        server = new JackServer;
        serverRunning = server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(serverRunning) << "jackd did not start";
        WithControlTable::SetUp();
        midi = std::make_shared<MIDIControl>(MIDIControl::Backend::JACK);
        ASSERT_TRUE(midi->hasClient());
        ASSERT_TRUE(midi->openInput());
        ASSERT_TRUE(midi->openOutput());
        manager.lockObject();
        manager.setMIDIControl(midi);
        manager.unlockObject();
    }

    void TearDown() override
    {
        manager.lockObject();
        manager.setMIDIControl(nullptr);
        manager.unlockObject();
        if (midi) {
            midi->closeOutput();
            midi->closeInput();
        }
        midi.reset();
        WithControlTable::TearDown();
    }

    ControlManager manager;
    std::shared_ptr<MIDIControl> midi;
};

}  // namespace prasket::test
