// The controller of the MIDI tests: a second RtMidi client on the test's JACK server with an
// output that plays to the program (into "Prasket In", or as a device port of its own) and an
// input that listens to it. Header-only.
#pragma once

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/MIDIPoint.h"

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

    // Every message that arrives within `window`.
    std::vector<Message> receive(std::chrono::milliseconds window = 150ms)
    {
        std::vector<Message> messages;
        const auto end = std::chrono::steady_clock::now() + window;
        while (std::chrono::steady_clock::now() < end) {
            Message message;
            _in.getMessage(&message);
            if (message.empty())
                std::this_thread::sleep_for(1ms);
            else
                messages.push_back(message);
        }
        return messages;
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

}  // namespace prasket::test
