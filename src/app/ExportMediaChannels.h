// The application's decks and sampler channels as the offline export borrows them, and the loan
// itself: for the length of an export every deck and sampler channel creates its sources with
// the export's context and loads them on the calling thread, and the decks' frame cache is
// capped at 400 MB in total; the loan's end puts all of it back. The cap lives only in the decks:
// the user's cacheMBSize setting is never written, so an export that ends abruptly loses nothing.
//
// Threads: main thread, with the display link stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "recording/OfflineRenderManager.h"

namespace prasket {

class DeckManager;
class RenderContext;
class SamplerManager;

class DeckExportChannels : public OfflineMediaChannels {
public:
    explicit DeckExportChannels(DeckManager& decks) : _decks(decks) {}
    uint32_t numChannels() const override;
    std::string mediaPath(uint32_t channel) const override;
    void loadMedia(uint32_t channel, const std::string& path) override;
    void ejectMedia(uint32_t channel) override;
    std::shared_ptr<MediaSource> mediaSource(uint32_t channel) const override;
    bool isMediaReady(uint32_t channel) override;

private:
    DeckManager& _decks;
};

// Loads go to the channels themselves, not through the sampler's banks, so the recorded samples
// never replace the pads of the user's current bank.
class SamplerExportChannels : public OfflineMediaChannels {
public:
    explicit SamplerExportChannels(SamplerManager* sampler) : _sampler(sampler) {}
    uint32_t numChannels() const override;
    std::string mediaPath(uint32_t channel) const override;
    void loadMedia(uint32_t channel, const std::string& path) override;
    void ejectMedia(uint32_t channel) override;
    std::shared_ptr<MediaSource> mediaSource(uint32_t channel) const override;
    bool isMediaReady(uint32_t channel) override;

private:
    SamplerManager* _sampler;
};

class ExportMediaLoan {
public:
    static constexpr long kExportCacheMB = 400;

    // `cacheMB` is the decks' whole frame cache outside the export (half per deck).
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
