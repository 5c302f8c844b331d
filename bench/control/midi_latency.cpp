// Latency of MIDI input: from a control change that a second RtMidi client writes into
// "Prasket In" to the new value in the control table, through a real JACK server (dummy
// driver, 256-frame periods at 48 kHz) and the MIDI interpreter.
//
// - BusyPoll: the interpreter runs every 0.2 ms, so the figure is the delivery through JACK and
//   the work of one poll.
// - Poll60Hz: the interpreter runs on the main thread's 1/60 s schedule and the message is
//   written at a random moment between two polls, as a performer's fader move would be.
// Each reports the median and the 99th percentile in milliseconds. BM_MIDIPollEndpoints times
// the hot-plug check of one poll.
#include <benchmark/benchmark.h>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "control/ControlDefinition.h"
#include "control/ControlManager.h"
#include "support/JackServer.h"
#include "control/MIDIControl.h"

namespace {

using namespace prasket;
using Clock = std::chrono::steady_clock;

class MIDIRig {
public:
    bool start()
    {
        if (!_server.start()) return false;
        createControlDefinitions();
        _midi = std::make_shared<MIDIControl>(MIDIControl::Backend::JACK);
        if (!_midi->openInput() || !_midi->openOutput()) return false;
        for (const auto& point : _midi->sources())
            if (point->name() == "Prasket In") point->setSelected(true);
        _midi->updateSourcesAndDestinations();
        auto mapping = std::make_shared<MapControlDataMIDI>();
        mapping->setControlMIDIEventType(MIDIMappingControlChange);
        mapping->setControlMIDIID(7);
        mapping->setControlInterpretationMode(ModeRangeCCAnalog);
        _manager.lockObject();
        _manager.setMIDIControl(_midi);
        _manager.currentControlMapping()->addMapping(mapping, "UpFaderA");
        _manager.unlockObject();
        _fader = controlDefinitionAt(ControlKeyUtils::sharedControlKeyUtils().getEnumForKey("UpFaderA"));
        _peer = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "BenchPeer");
        for (unsigned index = 0; index < _peer->getPortCount(); ++index)
            if (_peer->getPortName(index).ends_with(":Prasket In")) _peer->openPort(index, "Fader");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return _peer->isPortOpen();
    }

    ~MIDIRig()
    {
        _peer.reset();
        _manager.lockObject();
        _manager.setMIDIControl(nullptr);
        _manager.unlockObject();
        _midi.reset();
        freeControlDefinitions();
    }

    void send(uint8_t value)
    {
        std::vector<unsigned char> message{0xB0, 7, value};
        _peer->sendMessage(&message);
    }

    void pollEndpoints() { _midi->pollEndpoints(); }

    // One poll's MIDI work; true when the fader shows `value`.
    bool poll(uint8_t value)
    {
        _manager.lockObject();
        _manager.updateControlDefinitions();
        _manager.unlockObject();
        _manager.lockControlDefinitions();
        const bool arrived = _fader->_doubleValue == value / 127.0;
        _manager.unlockControlDefinitions();
        return arrived;
    }

private:
    test::JackServer _server;
    ControlManager _manager;
    std::shared_ptr<MIDIControl> _midi;
    std::unique_ptr<RtMidiOut> _peer;
    ControlDefinition* _fader = nullptr;
};

MIDIRig* rig()
{
    static std::unique_ptr<MIDIRig> shared = [] {
        auto made = std::make_unique<MIDIRig>();
        return made->start() ? std::move(made) : nullptr;
    }();
    return shared.get();
}

// Messages that JACK did not deliver within 1 s are counted as lost, not timed.
void report(benchmark::State& state, std::vector<double>& milliseconds, int lost)
{
    state.counters["lost"] = lost;
    if (milliseconds.empty()) return;
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p99_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 99 / 100)];
    state.counters["max_ms"] = milliseconds.back();
}

void BM_MIDILatency_BusyPoll(benchmark::State& state)
{
    MIDIRig* midi = rig();
    if (!midi) {
        state.SkipWithError("the JACK server or the MIDI ports did not start");
        return;
    }
    std::vector<double> latencies;
    int lost = 0;
    uint8_t value = 0;
    for (auto _ : state) {
        value = static_cast<uint8_t>((value + 37) % 128);
        const auto sent = Clock::now();
        midi->send(value);
        while (!midi->poll(value))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
    }
    report(state, latencies, lost);
}
BENCHMARK(BM_MIDILatency_BusyPoll)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_MIDILatency_Poll60Hz(benchmark::State& state)
{
    MIDIRig* midi = rig();
    if (!midi) {
        state.SkipWithError("the JACK server or the MIDI ports did not start");
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    std::mt19937 random(16);
    std::uniform_int_distribution<Clock::rep> phase(0, period.count() - 1);
    std::vector<double> latencies;
    int lost = 0;
    uint8_t value = 0;
    auto nextPoll = Clock::now() + period;
    for (auto _ : state) {
        value = static_cast<uint8_t>((value + 37) % 128);
        std::this_thread::sleep_until(nextPoll - Clock::duration(phase(random)));
        const auto sent = Clock::now();
        midi->send(value);
        bool arrived = false;
        while (!arrived) {
            std::this_thread::sleep_until(nextPoll);
            arrived = midi->poll(value);
            nextPoll += period;
            if (!arrived && Clock::now() - sent > std::chrono::seconds(1)) break;
        }
        if (!arrived) {
            ++lost;
            continue;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
    }
    report(state, latencies, lost);
}
BENCHMARK(BM_MIDILatency_Poll60Hz)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// The hot-plug check that every main-thread poll makes: listing and comparing the ports.
void BM_MIDIPollEndpoints(benchmark::State& state)
{
    MIDIRig* midi = rig();
    if (!midi) {
        state.SkipWithError("the JACK server or the MIDI ports did not start");
        return;
    }
    for (auto _ : state)
        midi->pollEndpoints();
}
BENCHMARK(BM_MIDIPollEndpoints)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
