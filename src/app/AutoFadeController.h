// AutoFadeController: moves the crossfader from one side to the other in a set time, in
// seconds or in beats of a deck, and can let the physical crossfader trigger such fades (moved
// past the trigger point away from the end it last touched, it sends the mix to the other
// side; moved back, it sends it back).
//
// Threads: the main thread (auto-fade button, preferences) starts and cancels fades and sets
// the durations; the frame loop on the display-link thread steps the fade, feeds the physical
// crossfader and the tempos, and cancels fades. Every caller brackets its calls with lock() and
// unlock(); the fade, duration and tempo fields belong to whoever holds _lock. The operations
// marked "only while locked" do nothing unless some caller holds the lock (the flag does not
// record which thread). The flags that are read or set without the lock (fading() is asked
// once per frame before the lock is taken; the beat-mode and crossfader-mode switches are
// stored without it) are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace prasket {

class AutoFadeController {
public:
    // `clock` answers the time in seconds (secondsNow in the program, a fake clock in tests).
    explicit AutoFadeController(std::function<double()> clock = {});
    AutoFadeController(const AutoFadeController&) = delete;
    AutoFadeController& operator=(const AutoFadeController&) = delete;

    // Takes the lock, then sets the flag; clears the flag, then releases the lock.
    void lock();
    void unlock();
    bool isLocked() const;

    bool fading() const;
    bool fadingLeft() const;
    // Only while locked: starts (or turns round) a fade toward deck A (true) or deck B (false).
    void beginFade(bool towardDeckA);
    // Only while locked: stops the fade.
    void cancelFade();
    // One fade step from crossfader `crossfader` to now; the new crossfader (unchanged when
    // unlocked). A step that passes an end stops the fade there.
    double fadeForFade(double crossfader);

    // Only while locked: the time of a full sweep in timed mode.
    void setFadeDuration(double seconds);
    // Only while locked, and only for 0 beats or more: the length of a sweep in beat mode.
    void setFadeBeatDuration(int32_t beats);
    void setFadeUsingBeats(bool usingBeats);
    void setFadeUsingCrossfader(bool usingCrossfader, double fadePoint);
    bool fadeUsingCrossfader() const;
    // The physical crossfader's position, once per frame in crossfader mode.
    void updateWithCrossfader(double crossfader);
    // The decks' tempos, each held within 60..180 BPM.
    void updateWithBPMA(double bpmA, double BPMB);

    // For tests and the information window (read under the lock).
    double bpmFadeDuration() const { return _bpmFadeDuration; }
    double bpmA() const { return _bpmA; }
    double bpmB() const { return _bpmB; }

private:
    double now() const;

    std::function<double()> _clock;
    std::mutex _lock;
    std::atomic<bool> _isLocked{false};
    std::atomic<bool> _fadeLeft{false};
    std::atomic<bool> _fadeRight{false};
    std::atomic<bool> _fadeUsingBeats{false};
    std::atomic<bool> _autofadeUsingCrossfader{false};
    std::atomic<double> _autofadeUsingCrossfaderPoint{0.5};

    // Guarded by _lock.
    double _lastFadeTime = 0.0;
    double _fadeDuration = 2.0;
    int32_t _fadeBeatDuration = 2;
    uint32_t _autofadeUsingCrossfaderHoldChannel = 0;
    double _bpmA = 120.0;
    double _bpmB = 120.0;
    double _bpmFadeDuration = 2.0;
};

}  // namespace prasket
