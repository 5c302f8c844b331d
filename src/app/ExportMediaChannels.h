// The application's decks and sampler channels as the offline export borrows them, and the loan
// itself: for the length of an export every deck and sampler channel creates its sources with
// the export's context and loads them on the calling thread, and the decks' frame cache is
// capped at 400 MB in total; the loan's end gives each deck back its share of the preference
// beside the sample pads (frameCacheShares). The cap lives only in the decks:
// the user's cacheMBSize setting is never written, so an export that ends abruptly loses nothing.
//
// Threads: main thread, with the display link stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "recording/OfflineRenderManager.h"

namespace prasket {

class Deck;
class DeckManager;
class RenderContext;
class SamplerChannel;
class SamplerManager;

// The decks or the sampler channels, each found by its index; both kinds load, eject and answer
// their source alike.
template <class Channel>
class ExportChannels : public OfflineMediaChannels {
public:
    ExportChannels(uint32_t count, std::function<Channel*(uint32_t)> channel)
        : _count(count), _channel(std::move(channel))
    {
    }
    uint32_t numChannels() const override { return _count; }
    std::string mediaPath(uint32_t index) const override
    {
        Channel* channel = _channel(index);
        return channel ? channel->mediaPath().value_or(std::string()) : std::string();
    }
    void loadMedia(uint32_t index, const std::string& path) override
    {
        Channel* channel = _channel(index);
        if (!channel) return;
        // The movie shows the recorded file or nothing: what played before is let go first, also
        // when the recorded file cannot be opened.
        channel->ejectMedia();
        if (!path.empty()) channel->loadMedia(path);
    }
    void ejectMedia(uint32_t index) override
    {
        if (Channel* channel = _channel(index)) channel->ejectMedia();
    }
    std::shared_ptr<MediaSource> mediaSource(uint32_t index) const override
    {
        Channel* channel = _channel(index);
        return channel ? channel->mediaSource() : nullptr;
    }
    bool isMediaReady(uint32_t index) override
    {
        Channel* channel = _channel(index);
        return channel && channel->isMediaReady();
    }

private:
    uint32_t _count;
    std::function<Channel*(uint32_t)> _channel;
};

ExportChannels<Deck> deckExportChannels(DeckManager& decks);
// Loads go to the channels themselves, not through the sampler's banks, so the recorded samples
// never replace the pads of the user's current bank.
ExportChannels<SamplerChannel> samplerExportChannels(SamplerManager* sampler);

class ExportMediaLoan {
public:
    static constexpr long kExportCacheMB = 400;

    // `cacheMB` is the frame-cache preference that decks and pads share outside the export (as
    // lowered for the machine's memory).
    ExportMediaLoan(DeckManager& decks, SamplerManager* sampler, RenderContext* exportContext, long cacheMB);
    ~ExportMediaLoan();
    ExportMediaLoan(const ExportMediaLoan&) = delete;
    ExportMediaLoan& operator=(const ExportMediaLoan&) = delete;

private:
    DeckManager& _decks;
    SamplerManager* _sampler;
    long _cacheMB;
    bool _cacheLowered;
    std::vector<RenderContext*> _deckContexts;
    std::vector<RenderContext*> _samplerContexts;
};

}  // namespace prasket
