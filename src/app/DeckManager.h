// DeckManager: the mixer model between the two decks. It holds deck 0 (A) and deck 1 (B), the
// crossfader position (the mix: 0 shows deck A only, 1 deck B only), a smoothed copy of it and
// the two upfaders (0..1, 1 at full level), and it picks the deck that is off air for a load
// that names no deck.
//
// Threads: the main thread (control handlers, the polls) and the display-link thread (the frame
// loop: smoothMix, setMix, setSmoothedMix, setUpfader) both use it. The mix and the upfaders
// are atomics, each written whole; the smoothed mix locks itself and is advanced by the frame
// loop only. The decks and the parent are set at start and cleared at quit on the main thread
// while the display link is stopped.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "core/SmoothedValue.h"

namespace prasket {

class AppController;
class Deck;

class DeckManager {
public:
    DeckManager();
    DeckManager(const DeckManager&) = delete;
    DeckManager& operator=(const DeckManager&) = delete;

    // The application object (not owned: it owns the manager).
    void setParent(AppController* parent);
    AppController* parent() const { return _parent; }
    // Replaces deck 0 or 1; an index above 1 does nothing.
    void setDeck(std::shared_ptr<Deck> deck, unsigned index);
    // Deck 0 or 1; none for an index above 1.
    Deck* deck(unsigned index) const;
    unsigned numDecks() const { return 2; }

    // Loads on the deck that is off air: B while the mix is at 0.05 or below, A from 0.95; with
    // both decks on air, nothing.
    void loadMedia(const std::optional<std::string>& path);
    void loadMedia(const std::optional<std::string>& path, unsigned deck);
    void ejectMedia(unsigned deck);
    void setLoopsMedia(bool loops);

    void setIsSmoothed(bool smoothed);
    double getMix() const;
    // The crossfader moves; the smoothed crossfader glides after it.
    void setMix(double mix);
    // The crossfader moves and the smoothed crossfader jumps with it (auto-fade, cuts).
    void setSmoothedMix(double mix);
    // Advances the smoothed crossfader to now (the frame loop, once per frame).
    double smoothMix();
    double getSmoothedMix() const;
    // Upfader 0 or 1; 1.0 for an index above 1.
    double getUpfader(unsigned index) const;
    void setUpfader(double value, unsigned index);

private:
    AppController* _parent = nullptr;
    std::shared_ptr<Deck> _decks[2];
    std::atomic<double> _mix{0.5};
    std::atomic<double> _upfader[2] = {1.0, 1.0};
    SmoothedValue _smoothedMix;
};

}  // namespace prasket
