// A real JACK server (dummy driver) with a test client that plays a different sine on each of
// its two outputs: "sines:out_1" at 440 Hz and "sines:out_2" at 1000 Hz. The audio tests record
// from it.
#pragma once

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "support/JackServer.h"

namespace prasket::test {

inline constexpr double kFrequencies[2] = {440.0, 1000.0};

// A JACK client with two outputs, "sines:out_1" at 440 Hz and "sines:out_2" at 1000 Hz.
class SineClient {
public:
    bool open()
    {
        _client = jack_client_open("sines", JackNoStartServer, nullptr);
        if (!_client) return false;
        for (int port = 0; port < 2; ++port)
            _ports[port] = jack_port_register(_client, ("out_" + std::to_string(port + 1)).c_str(),
                                              JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        _rate = jack_get_sample_rate(_client);
        jack_set_process_callback(_client, &SineClient::process, this);
        return jack_activate(_client) == 0;
    }
    ~SineClient()
    {
        if (!_client) return;
        jack_deactivate(_client);
        jack_client_close(_client);
    }

private:
    static int process(jack_nframes_t frames, void* argument)
    {
        auto* self = static_cast<SineClient*>(argument);
        for (int port = 0; port < 2; ++port) {
            auto* out = static_cast<float*>(jack_port_get_buffer(self->_ports[port], frames));
            for (jack_nframes_t frame = 0; frame < frames; ++frame)
                out[frame] =
                    0.5f *
                    float(std::sin(2 * M_PI * kFrequencies[port] * double(self->_frame + frame) / double(self->_rate)));
        }
        self->_frame += frames;
        return 0;
    }
    jack_client_t* _client = nullptr;
    jack_port_t* _ports[2] = {};
    jack_nframes_t _rate = 0;
    uint64_t _frame = 0;
};

class JackSinesTest : public ::testing::Test {
protected:
    // Servers of other test processes come and go in the shared JACK registry meanwhile: a
    // start or a first connection that meets one of them is tried again.
    void SetUp() override
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (server.start()) {
                for (int wait = 0; wait < 20; ++wait) {
                    sines = std::make_unique<SineClient>();
                    if (sines->open()) return;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                server.stop();
            }
        }
        FAIL() << "no JACK server with the test client";
    }
    void TearDown() override { sines.reset(); }
    JackServer server;
    std::unique_ptr<SineClient> sines;
};

}  // namespace prasket::test
