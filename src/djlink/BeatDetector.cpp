/*
 * Turns a spectrum band into a decaying pulse per deck. While the source is connected, the thread
 * feeds one sample per deck into that deck's analysis, then publishes both levels together under
 * the lock. Readers work on a copy that updateBeatLevels takes, so both decks stay constant
 * between two updates.
 */
#include "djlink/BeatDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "core/Clock.h"
#include "djlink/ExternalControlInterface.h"

namespace prasket::djlink {

namespace {

// Computed once, on first use; k = 15 gives 0.5 + 0.5 * cos(pi / 2) = 0.5.
const std::array<double, BeatDetector::kDecayPasses>& decayTable()
{
    static const auto table = [] {
        std::array<double, BeatDetector::kDecayPasses> values{};
        for (unsigned k = 0; k < values.size(); ++k)
            values[k] = 0.5 + 0.5 * std::cos(std::numbers::pi * k / BeatDetector::kDecayPasses);
        return values;
    }();
    return table;
}

}  // namespace

double BeatDetector::getDecayValueFor(unsigned k)
{
    return k < kDecayPasses ? decayTable()[k] : 0.0;
}

// The value is rated against the averaged extremes of the window. With averages 0.2 and 0.7, a
// value of 0.5 gives t = 0.6; after a level of 0.1 the rise of 0.5 exceeds 0.4 and counts as an
// onset.
double BeatDetector::DeckAnalysis::pass(double value, unsigned index)
{
    _values[index] = value;
    double lo = 1.0;
    double hi = 0.0;
    for (double v : _values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    _minima[index] = lo;
    _maxima[index] = hi;
    const double averageHigh = std::accumulate(_maxima.begin(), _maxima.end(), 0.0) / kWindow;
    const double averageLow = std::accumulate(_minima.begin(), _minima.end(), 0.0) / kWindow;
    const double range = averageHigh - averageLow;
    bool onset = false;
    // A nearly flat signal yields no onset, and the division below never sees a range near zero.
    if (range > 0.2) {
        const double t = (value - averageLow) / range;
        onset = (t > 0.85 && t > _previousLevel) || t - _previousLevel > 0.4;
    }
    // The cap keeps the counter from wrapping to 0, which would read as an onset.
    _sinceOnset = onset ? 0 : std::min(_sinceOnset + 1, 10000000u);
    _previousLevel = getDecayValueFor(_sinceOnset);
    return _previousLevel;
}

BeatDetector::BeatDetector(ExternalControlInterface* source) : _beatSource(source)
{
    _thread = std::thread([this] { gatherBeatData(); });
}

BeatDetector::~BeatDetector()
{
    stopDetectingBeat();
}

void BeatDetector::stopDetectingBeat()
{
    _shouldGatherBeatDataThreadRun.store(false);
    // The joinable test lets the destructor run after an explicit stop.
    if (_thread.joinable()) _thread.join();
}

void BeatDetector::updateBeatLevels()
{
    std::lock_guard<std::mutex> guard(_beatLock);
    _beatLevels = _bassDetector;
}

void BeatDetector::gatherBeatData()
{
    std::array<DeckAnalysis, 2> decks;
    unsigned ringIndex = 0;
    while (_shouldGatherBeatDataThreadRun.load()) {
        // Taken before the work, so the sleep covers only what the pass left of its 1/60 s.
        const double deadline = secondsNow() + 1.0 / 60.0;
        if (_beatSource && _beatSource->isConnected(false)) {
            std::array<double, 2> levels{};
            for (int deck = 0; deck < 2; ++deck)
                levels[deck] = decks[deck].pass(_beatSource->FFTBin(0, deck), ringIndex);
            std::lock_guard<std::mutex> guard(_beatLock);
            _bassDetector = levels;
            ringIndex = (ringIndex + 1) % kWindow;
        }
        const double wait = deadline - secondsNow();
        if (wait > 0.0) sleepForSeconds(wait);
    }
}

}  // namespace prasket::djlink
