#include "app/ExportMediaChannels.h"

#include <algorithm>

#include "app/Deck.h"
#include "app/DeckManager.h"
#include "media/MediaSource.h"
#include "sampler/SamplerManager.h"

namespace prasket {

uint32_t DeckExportChannels::numChannels() const
{
    return _decks.numDecks();
}

std::string DeckExportChannels::mediaPath(uint32_t channel) const
{
    const Deck* deck = _decks.deck(channel);
    return deck ? deck->mediaPath().value_or(std::string()) : std::string();
}

void DeckExportChannels::loadMedia(uint32_t channel, const std::string& path)
{
    Deck* deck = _decks.deck(channel);
    if (!deck) return;
    if (path.empty())
        deck->ejectMedia();
    else
        deck->loadMedia(path);
}

void DeckExportChannels::ejectMedia(uint32_t channel)
{
    if (Deck* deck = _decks.deck(channel)) deck->ejectMedia();
}

std::shared_ptr<MediaSource> DeckExportChannels::mediaSource(uint32_t channel) const
{
    const Deck* deck = _decks.deck(channel);
    return deck ? deck->mediaSource() : nullptr;
}

bool DeckExportChannels::isMediaReady(uint32_t channel)
{
    Deck* deck = _decks.deck(channel);
    return deck && deck->isMediaReady();
}

uint32_t SamplerExportChannels::numChannels() const
{
    return _sampler ? _sampler->numChannels() : 0;
}

std::string SamplerExportChannels::mediaPath(uint32_t channel) const
{
    SamplerChannel* target = _sampler ? _sampler->samplerChannel(channel) : nullptr;
    return target ? target->mediaPath().value_or(std::string()) : std::string();
}

void SamplerExportChannels::loadMedia(uint32_t channel, const std::string& path)
{
    SamplerChannel* target = _sampler ? _sampler->samplerChannel(channel) : nullptr;
    if (!target) return;
    if (path.empty())
        target->ejectMedia();
    else
        target->loadMedia(path);
}

void SamplerExportChannels::ejectMedia(uint32_t channel)
{
    if (SamplerChannel* target = _sampler ? _sampler->samplerChannel(channel) : nullptr) target->ejectMedia();
}

std::shared_ptr<MediaSource> SamplerExportChannels::mediaSource(uint32_t channel) const
{
    SamplerChannel* target = _sampler ? _sampler->samplerChannel(channel) : nullptr;
    return target ? target->mediaSource() : nullptr;
}

bool SamplerExportChannels::isMediaReady(uint32_t channel)
{
    SamplerChannel* target = _sampler ? _sampler->samplerChannel(channel) : nullptr;
    return target && target->isMediaReady();
}

ExportMediaLoan::ExportMediaLoan(DeckManager& decks, SamplerManager* sampler, RenderContext* exportContext,
                                 long cacheMB)
    : _decks(decks), _sampler(sampler), _cacheMB(cacheMB), _cacheLowered(cacheMB > kExportCacheMB)
{
    for (unsigned index = 0; index < decks.numDecks(); ++index) {
        Deck* deck = decks.deck(index);
        _deckContexts.push_back(deck ? deck->glContext() : nullptr);
        if (!deck) continue;
        deck->setGLContext(exportContext);
        deck->setHasSeparateDisplayThread(false);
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
        deck->setHasSeparateDisplayThread(true);
        if (_cacheLowered) deck->setCacheSize(uint32_t(std::max(0L, _cacheMB / long(_decks.numDecks()))));
    }
    for (uint32_t index = 0; _sampler && index < _samplerContexts.size(); ++index) {
        SamplerChannel* channel = _sampler->samplerChannel(index);
        if (!channel) continue;
        channel->setGLContext(_samplerContexts[index]);
        channel->setHasSeparateDisplayThread(true);
    }
}

}  // namespace prasket
