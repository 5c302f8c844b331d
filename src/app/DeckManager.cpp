/*
 * Keeps the two decks and the mixer values, and passes loads, ejects and looping on to the decks.
 * The crossfader is held twice: _mix is the position as last set, and _smoothedMix follows it as
 * smoothMix() is called. Both setters write the two together, so they share one target.
 */
#include "app/DeckManager.h"

#include "app/Deck.h"

namespace prasket {

namespace {

// At or beyond these the other deck is off the air.
constexpr double kDeckAOnAir = 0.05;
constexpr double kDeckBOnAir = 0.95;

}  // namespace

DeckManager::DeckManager()
{
    _smoothedMix.useSmoothing(true);
    // Matches the initial _mix, so both copies start out aiming at the centre.
    _smoothedMix.setTargetValue(0.5);
}

void DeckManager::setParent(AppController* parent)
{
    _parent = parent;
}

void DeckManager::setDeck(std::shared_ptr<Deck> deck, unsigned index)
{
    if (index > 1) return;
    _decks[index] = std::move(deck);
}

Deck* DeckManager::deck(unsigned index) const
{
    // Callers must expect null, both for a bad index and for a slot not yet filled.
    return index > 1 ? nullptr : _decks[index].get();
}

void DeckManager::loadMedia(const std::optional<std::string>& path)
{
    // The crossfader as last set decides, not its smoothed copy.
    const double mix = _mix.load();
    // A mix of 0.03 loads deck 1 and 0.97 loads deck 0; at 0.5 neither branch runs and the request
    // is dropped.
    if (mix <= kDeckAOnAir)
        loadMedia(path, 1);
    else if (mix >= kDeckBOnAir)
        loadMedia(path, 0);
}

void DeckManager::loadMedia(const std::optional<std::string>& path, unsigned index)
{
    if (Deck* target = deck(index)) target->loadMedia(path);
}

void DeckManager::ejectMedia(unsigned index)
{
    if (Deck* target = deck(index)) target->ejectMedia();
}

void DeckManager::setLoopsMedia(bool loops)
{
    for (unsigned index = 0; index < 2; ++index) {
        if (Deck* target = deck(index)) target->looping(loops);
    }
}

void DeckManager::setIsSmoothed(bool smoothed)
{
    _smoothedMix.useSmoothing(smoothed);
}

double DeckManager::getMix() const
{
    return _mix.load();
}

void DeckManager::setMix(double mix)
{
    _mix.store(mix);
    _smoothedMix.setTargetValue(mix);
}

void DeckManager::setSmoothedMix(double mix)
{
    _mix.store(mix);
    _smoothedMix.setSmoothedValue(mix);
}

double DeckManager::smoothMix()
{
    return _smoothedMix.smoothValueNow();
}

double DeckManager::getSmoothedMix() const
{
    return _smoothedMix.getCurrentValue();
}

double DeckManager::getUpfader(unsigned index) const
{
    return index > 1 ? 1.0 : _upfader[index].load();
}

void DeckManager::setUpfader(double value, unsigned index)
{
    if (index > 1) return;
    _upfader[index].store(value);
}

}  // namespace prasket
