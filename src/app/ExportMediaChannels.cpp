/*
 * Lends the decks and sampler channels to an export and takes them back. Two small factories wrap
 * them as index-based channels, while ExportMediaLoan switches their context, threading and cache
 * in its constructor and restores them in its destructor. The loan keeps references to the
 * managers, so both must outlive it, and the number of decks must not change while it lasts.
 */
#include "app/ExportMediaChannels.h"

#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/PreferencesWindowServices.h"
#include "media/MediaSource.h"
#include "sampler/SamplerManager.h"

namespace prasket {

ExportChannels<Deck> deckExportChannels(DeckManager& decks)
{
    // The count is taken now, but the deck is looked up at each call, so `decks` must outlive the
    // result.
    return {decks.numDecks(), [&decks](uint32_t index) { return decks.deck(index); }};
}

ExportChannels<SamplerChannel> samplerExportChannels(SamplerManager* sampler)
{
    return {sampler ? sampler->numChannels() : 0,
            [sampler](uint32_t index) { return sampler ? sampler->samplerChannel(index) : nullptr; }};
}

ExportMediaLoan::ExportMediaLoan(DeckManager& decks, SamplerManager* sampler, RenderContext* exportContext,
                                 long cacheMB)
    : _decks(decks), _sampler(sampler), _cacheMB(cacheMB), _cacheLowered(cacheMB > kExportCacheMB)
{
    for (unsigned index = 0; index < decks.numDecks(); ++index) {
        Deck* deck = decks.deck(index);
        // A missing deck still gets a null entry, so that positions in the list match deck numbers
        // when the loan ends.
        _deckContexts.push_back(deck ? deck->glContext() : nullptr);
        if (!deck) continue;
        deck->setGLContext(exportContext);
        deck->setHasSeparateDisplayThread(false);
        // With two decks each gets 400 / 2 = 200 MB. A preference of 400 MB or less is left alone
        // here and in the destructor.
        if (_cacheLowered) deck->setCacheSize(uint32_t(kExportCacheMB / decks.numDecks()));
    }
    for (uint32_t index = 0; sampler && index < sampler->numChannels(); ++index) {
        SamplerChannel* channel = sampler->samplerChannel(index);
        _samplerContexts.push_back(channel ? channel->glContext() : nullptr);
        if (!channel) continue;
        channel->setGLContext(exportContext);
        channel->setHasSeparateDisplayThread(false);
    }
}

ExportMediaLoan::~ExportMediaLoan()
{
    for (unsigned index = 0; index < _decks.numDecks(); ++index) {
        Deck* deck = _decks.deck(index);
        if (!deck) continue;
        deck->setGLContext(_deckContexts[index]);
        // Set to true outright: the earlier value is not saved, so the loan assumes that decks and
        // channels had a separate display thread before it.
        deck->setHasSeparateDisplayThread(true);
        // Each deck's share beside the pads, as the preference gives it outside an export: half of
        // the whole would let decks and pads hold more than the preference until a relaunch.
        if (_cacheLowered) deck->setCacheSize(frameCacheShares(_cacheMB, 0).perDeck);
    }
    // Bounded by the contexts saved, so a channel added during the loan is not looked up in the
    // list.
    for (uint32_t index = 0; _sampler && index < _samplerContexts.size(); ++index) {
        SamplerChannel* channel = _sampler->samplerChannel(index);
        if (!channel) continue;
        channel->setGLContext(_samplerContexts[index]);
        channel->setHasSeparateDisplayThread(true);
    }
}

}  // namespace prasket
