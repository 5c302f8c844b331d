// A real PipeWire graph for the frame-sharing tests: a session bus, the PipeWire daemon and its
// session manager WirePlumber (which links a receiving stream to its target), each started as a
// process of its own in a private 0700 XDG_RUNTIME_DIR and stopped by its process id.
// Every PipeWire client of this process, and the programs the test starts, then talk to it.
// PRASKET_PIPEWIRE_LOG names a file for the daemons' messages (otherwise discarded).
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "support/ChildProcess.h"

namespace prasket::test {

class PipeWireDaemon {
public:
    // False when a daemon could not be started or the session manager did not join within 10 s.
    bool start()
    {
        // A short private folder of its own: socket paths may not exceed 107 bytes, and the
        // test's home folder carries the test's name.
        char folder[] = "/tmp/prasket-pw-XXXXXX";
        if (!mkdtemp(folder)) return false;
        _runtime = folder;
        chmod(_runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", _runtime.c_str(), 1);
        const std::string bus = "unix:path=" + _runtime + "/bus";
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        unsetenv("PIPEWIRE_REMOTE");
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        const char* log = std::getenv("PRASKET_PIPEWIRE_LOG");
        const char* output = log ? log : "/dev/null";
        _bus = spawnProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}, output);
        if (_bus <= 0 || !waitFor([&] { return std::filesystem::exists(_runtime + "/bus"); })) return fail();
        _pipewire = spawnProcess({"pipewire"}, output);
        if (_pipewire <= 0 || !waitFor([&] { return std::filesystem::exists(_runtime + "/pipewire-0"); }))
            return fail();
        _wireplumber = spawnProcess({"wireplumber"}, output);
        // WirePlumber joins with two clients; the second, which exports its objects, comes once
        // its components are loaded.
        if (_wireplumber <= 0 || !waitFor([&] {
                const std::string graph = dump();
                return graph.find("\"WirePlumber\"") != std::string::npos &&
                       graph.find("\"WirePlumber [export]\"") != std::string::npos;
            }))
            return fail();
        return true;
    }

    void stop()
    {
        stopProcess(_wireplumber);
        stopProcess(_pipewire);
        stopProcess(_bus);
        if (!_runtime.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(_runtime, ignored);
            _runtime.clear();
        }
    }

    ~PipeWireDaemon() { stop(); }

    // The graph's objects as pw-dump prints them (a JSON array); empty when it could not run.
    std::string dump() const { return processOutput({"pw-dump", "--no-colors"}); }

    // The object serial of the node with that node.name, or -1 when there is none.
    long nodeSerial(const std::string& nodeName) const
    {
        const auto objects = nlohmann::json::parse(dump(), nullptr, false);
        if (!objects.is_array()) return -1;
        for (const auto& object : objects) {
            if (object.value("type", "") != "PipeWire:Interface:Node") continue;
            const auto props = object.value("info", nlohmann::json::object()).value("props", nlohmann::json::object());
            if (props.value("node.name", "") != nodeName) continue;
            const auto serial = props.value("object.serial", nlohmann::json());
            return serial.is_number()   ? serial.get<long>()
                   : serial.is_string() ? std::stol(serial.get<std::string>())
                                        : -1;
        }
        return -1;
    }

private:
    bool fail()
    {
        stop();
        return false;
    }

    template <class Condition>
    static bool waitFor(Condition condition)
    {
        for (int wait = 0; wait < 200; ++wait) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string _runtime;
    pid_t _bus = -1;
    pid_t _pipewire = -1;
    pid_t _wireplumber = -1;
};

}  // namespace prasket::test
