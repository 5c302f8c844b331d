// The bass pulse of both decks, for effects that follow the music independently of any beat
// grid. A thread samples the lowest spectrum band that the DJ software publishes 60 times a
// second, finds onsets against a one-second window of recent extremes, and turns each onset
// into a level that jumps to 1 and falls back to 0 along half a cosine within half a second.
//
// Threads: the detector's own thread runs the analysis and writes _bassDetector under
// _beatLock; the display-link thread calls updateBeatLevels (takes _beatLock) and then
// bassLevel for decks 0 and 1; the main thread creates and stops the detector. The analysis
// state belongs to the detector thread alone.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <thread>

namespace prasket::djlink {

class ExternalControlInterface;

class BeatDetector {
public:
    static constexpr unsigned kWindow = 60;  // passes: one second at 60 Hz
    static constexpr unsigned kDecayPasses = 30;

    // The onset analysis of one deck, one pass at a time.
    class DeckAnalysis {
    public:
        // The level after a pass whose band value is `value`, written at ring slot `index`.
        double pass(double value, unsigned index);

    private:
        std::array<double, kWindow> _values{};
        std::array<double, kWindow> _minima{};
        std::array<double, kWindow> _maxima{};
        double _previousLevel = 0.0;
        unsigned _sinceOnset = 10000000;  // no onset yet: level 0
    };

    // Starts the thread; `source` may be null (the levels then stay 0) and must outlive the
    // detector.
    explicit BeatDetector(ExternalControlInterface* source);
    ~BeatDetector();
    BeatDetector(const BeatDetector&) = delete;
    BeatDetector& operator=(const BeatDetector&) = delete;

    // 1 for k = 0 down to about 0.003 for k = 29; 0 from 30 on.
    static double getDecayValueFor(unsigned k);
    void updateBeatLevels();
    double bassLevel(unsigned deck) const { return deck < 2 ? _beatLevels[deck] : 0.0; }
    // Ends the thread and waits for it.
    void stopDetectingBeat();

private:
    void gatherBeatData();

    ExternalControlInterface* _beatSource;
    std::array<double, 2> _beatLevels{};    // display-link thread only
    std::array<double, 2> _bassDetector{};  // guarded by _beatLock
    std::atomic<bool> _shouldGatherBeatDataThreadRun{true};
    std::mutex _beatLock;
    std::thread _thread;
};

}  // namespace prasket::djlink
