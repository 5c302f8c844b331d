// platra-sim: publishes the DJ software's shared memory the way Platra Live and Platra DJ lay
// it out, and moves two decks, so that Prasket's DJ link can be tried and tested without the
// DJ software. A test and demonstration tool of the build tree; it is not installed.
//
//   platra-sim --layout older|newer --key-file PATH [--demo] [--window]
//
// The segment is created for PATH (ftok project 82); "ready" is printed once it is published.
// Commands, one per line on standard input, each answered by "ok" (or "error ...") once the
// segment holds the change:
//   position D SECONDS | velocity D SPEED | bpm D BPM | level D LEVEL | spectrum D V0 .. V7
//   eq D HIGH MID LOW | upfader D 0..1 | upfader-midi D N | upfader-reverse D 0|1
//   crossfader 0..1 | cuefader 0..1 | contour 0..1 | crossfader-midi N | crossfader-reverse 0|1
//   hardware mxr57pl|mx4|pl1 0|1 | counter D N
//   song D name|artist|album|genre|video|audio TEXT   (the rest of the line)
//   load D        counts one more song loaded on deck D
//   play D SECONDS  moves the deck on by its speed times SECONDS
//   keys          answers "keys" and the key presses its window received (with --window)
//   quit
// With --demo the decks also move by themselves: deck A plays and scratches back and forth,
// deck B plays with a drifting pitch, and every 20 seconds a deck loads another song.
// With --window it also maps a small X window of its own, as the DJ application shows one, which
// records the keys that reach it (Prasket passes keys typed in its windows on to the DJ software).
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "KeyWindow.h"
#include "SegmentBuilder.h"

using namespace platra_sim;

namespace {

std::atomic<bool> running{true};

void stop(int)
{
    running = false;
}

struct Simulator {
    bool older = false;
    SimState state;
    std::mutex lock;

    Words layout() const { return older ? olderLayout(state) : newerLayout(state); }
};

bool deckIndex(std::istream& in, int& deck)
{
    return static_cast<bool>(in >> deck) && (deck == 0 || deck == 1);
}

std::string restOfLine(std::istream& in)
{
    std::string text;
    std::getline(in >> std::ws, text);
    return text;
}

// Applies one command; false with a reason when it is not understood.
bool apply(Simulator& sim, const std::string& line, std::string& why)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    SimState& s = sim.state;
    int deck = 0;
    double value = 0.0;
    static const std::set<std::string> deckCommands = {
        "position",     "velocity",        "bpm",     "level", "spectrum", "eq",  "upfader",
        "upfader-midi", "upfader-reverse", "counter", "load",  "play",     "song"};
    if (deckCommands.contains(command) && !deckIndex(in, deck)) {
        why = "deck must be 0 or 1";
        return false;
    }
    SimDeck& d = s.decks[deck];
    if (command == "position") return static_cast<bool>(in >> d.position);
    if (command == "velocity") return static_cast<bool>(in >> d.velocity);
    if (command == "bpm") return static_cast<bool>(in >> d.bpm);
    if (command == "level") return static_cast<bool>(in >> d.outputLevel);
    if (command == "spectrum") {
        for (float& band : d.spectrum)
            if (!(in >> band)) return false;
        return true;
    }
    if (command == "eq") return static_cast<bool>(in >> d.eq[0] >> d.eq[1] >> d.eq[2]);
    if (command == "upfader") return static_cast<bool>(in >> d.upfader);
    if (command == "upfader-midi") return static_cast<bool>(in >> d.upfaderMidi);
    if (command == "upfader-reverse") return static_cast<bool>(in >> d.upfaderReverse);
    if (command == "counter") return static_cast<bool>(in >> d.songsLoaded);
    if (command == "load") {
        ++d.songsLoaded;
        return true;
    }
    if (command == "play") {
        if (!(in >> value)) return false;
        d.position += d.velocity * value;
        return true;
    }
    if (command == "song") {
        std::string field;
        in >> field;
        const std::string text = restOfLine(in);
        std::string* fields[] = {&d.name, &d.artist, &d.album, &d.genre, &d.videoPath, &d.audioPath};
        const char* names[] = {"name", "artist", "album", "genre", "video", "audio"};
        for (int i = 0; i < 6; ++i)
            if (field == names[i]) {
                *fields[i] = text;
                return true;
            }
        why = "unknown song field";
        return false;
    }
    if (command == "crossfader") return static_cast<bool>(in >> s.crossfader);
    if (command == "cuefader") return static_cast<bool>(in >> s.cuefader);
    if (command == "contour") return static_cast<bool>(in >> s.crossfaderContour);
    if (command == "crossfader-midi") return static_cast<bool>(in >> s.crossfaderMidi);
    if (command == "crossfader-reverse") return static_cast<bool>(in >> s.crossfaderReverse);
    if (command == "hardware") {
        std::string which;
        bool on = false;
        if (!(in >> which >> on)) return false;
        if (which == "mxr57pl")
            s.mxr57pl = on;
        else if (which == "mx4")
            s.mx4 = on;
        else if (which == "pl1")
            s.pl1 = on;
        else
            return false;
        return true;
    }
    why = "unknown command";
    return false;
}

// Deck A plays and scratches back and forth every eight seconds; deck B drifts in pitch.
void demo(Simulator& sim, PublishedSegment& published)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto last = start;
    int songs = 0;
    while (running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = clock::now();
        const double t = std::chrono::duration<double>(now - start).count();
        const double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        std::lock_guard guard(sim.lock);
        SimDeck& a = sim.state.decks[0];
        SimDeck& b = sim.state.decks[1];
        const double phase = std::fmod(t, 8.0);
        a.velocity = phase < 6.0 ? 1.0 : 3.0 * std::sin((phase - 6.0) * 2.0 * M_PI);
        b.bpm = 124.0 + 4.0 * std::sin(t * 0.2);
        b.velocity = b.bpm / 124.0;
        for (SimDeck* deck : {&a, &b})
            deck->position = std::max(0.0, deck->position + deck->velocity * dt);
        if (int(t / 20.0) >= songs) {
            SimDeck& loading = sim.state.decks[songs % 2];
            loading.name = "Demo Song " + std::to_string(songs + 1);
            loading.artist = "Platra Simulator";
            loading.album = "Demonstrations";
            loading.position = 0.0;
            ++loading.songsLoaded;
            ++songs;
        }
        published.write(sim.layout());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Simulator sim;
    std::string keyFile;
    bool runDemo = false;
    bool withWindow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--layout" && i + 1 < argc)
            sim.older = std::string(argv[++i]) == "older";
        else if (arg == "--key-file" && i + 1 < argc)
            keyFile = argv[++i];
        else if (arg == "--demo")
            runDemo = true;
        else if (arg == "--window")
            withWindow = true;
        else {
            std::fprintf(stderr, "usage: platra-sim --layout older|newer --key-file PATH [--demo] [--window]\n");
            return 2;
        }
    }
    if (keyFile.empty()) {
        std::fprintf(stderr, "platra-sim: --key-file is needed\n");
        return 2;
    }
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    const size_t bytes = sim.older ? kOlderSegmentBytes : sim.layout().size() * sizeof(uint32_t);
    PublishedSegment published(keyFile, bytes);
    if (!published.valid()) {
        std::fprintf(stderr, "platra-sim: cannot create the shared memory for %s\n", keyFile.c_str());
        return 1;
    }
    published.write(sim.layout());
    KeyWindow window;
    if (withWindow && !window.open()) {
        std::fprintf(stderr, "platra-sim: cannot open its window on the X server\n");
        return 1;
    }
    std::cout << "ready" << std::endl;

    std::thread mover;
    if (runDemo) mover = std::thread([&] { demo(sim, published); });
    for (std::string line; running && std::getline(std::cin, line);) {
        if (line == "quit") break;
        if (line.empty()) continue;
        if (line == "keys") {
            std::string answer = "keys";
            for (const std::string& key : window.keys())
                answer += " " + key;
            std::cout << answer << std::endl;
            continue;
        }
        std::string why;
        std::lock_guard guard(sim.lock);
        if (apply(sim, line, why)) {
            published.write(sim.layout());
            std::cout << "ok" << std::endl;
        } else {
            std::cout << "error " << (why.empty() ? "bad arguments" : why) << std::endl;
        }
    }
    // Without a script (standard input closed) the demonstration runs until it is stopped.
    while (runDemo && running && std::cin.eof())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    running = false;
    if (mover.joinable()) mover.join();
    return 0;
}
