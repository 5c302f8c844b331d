// Media hand-over between the decks, the sampler and the renderer (main thread). Only the
// references and the renderer's per-channel state change under the display lock; per-media
// effect settings are saved before it and loaded after it.
#include <mutex>

#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameLoop.h"
#include "media/MediaSource.h"
#include "platform/DisplayLock.h"
#include "platform/UserDefaults.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderContext.h"

namespace prasket {

namespace {

// Holds the display lock for a scope when there is one (before launch created it, nothing).
class DisplayLockScope {
public:
    explicit DisplayLockScope(platform::DisplayLock* lock) : lock_(lock)
    {
        if (lock_) lock_->lock();
    }
    ~DisplayLockScope()
    {
        if (lock_) lock_->unlock();
    }
    DisplayLockScope(const DisplayLockScope&) = delete;
    DisplayLockScope& operator=(const DisplayLockScope&) = delete;

private:
    platform::DisplayLock* lock_;
};

bool preference(const char* key)
{
    return platform::UserDefaults::standardUserDefaults().boolForKey(key);
}

bool loadsInDisplayThread(MediaSource& source)
{
    const MediaSourceClass* kind = MediaSource::_mediaSourceClassForFile(source.path());
    return kind && kind->loadsInDisplayThread();
}

}  // namespace

void FrameLoop::releaseSource(std::shared_ptr<MediaSource> source)
{
    if (!source) return;
    // A source made on the render thread keeps its GL objects until the renderer lets it go there.
    if (!loadsInDisplayThread(*source)) {
        RenderContext* context = _parts.mainThreadContext;
        const bool current = context && context->makeCurrent();
        source->openGLDealloc();
        if (current) context->doneCurrent();
    }
    source.reset();
}

void FrameLoop::beginLoadingMediaSource(unsigned deck, Deck& sender)
{
    if (deck > 1) return;
    EffectSlot* fx = _parts.mixer.services.fxManagers[deck];
    if (fx && preference("autoSaveFX") && _sources[deck])
        if (const auto path = sender.mediaPath()) fx->writeEffectSettingFor(*path);

    DisplayLockScope lock(_parts.displayLock);
    if (OpenGLRenderer* renderer = _parts.renderer) {
        RenderContext* context = renderer->openGLContext().get();
        const bool current = context && context->makeCurrent();
        renderer->onLoad(deck);
        if (current) context->doneCurrent();
    }
    // The renderer keeps its own reference until the next frame hands it the empty channel,
    // and lets the source go on the display-link thread.
    releaseSource(std::move(_sources[deck]));
    _sources[deck].reset();
}

void FrameLoop::takeMediaSource(unsigned deck, Deck& sender)
{
    if (deck > 1) return;
    {
        DisplayLockScope lock(_parts.displayLock);
        releaseSource(std::move(_sources[deck]));
        _sources[deck] = sender.mediaSource();
        if (TransitionSlot* transition = _parts.mixer.services.transitionManager)
            transition->setUpdateRandomTransition(true);
    }
    EffectSlot* fx = _parts.mixer.services.fxManagers[deck];
    const auto path = sender.mediaPath();
    if (fx && preference("autoLoadFX") && path) fx->readEffectSettingFor(*path);
    // The same media on both decks: the deck that just loaded takes the other deck's settings.
    EffectSlot* otherFX = _parts.mixer.services.fxManagers[1 - deck];
    DeckManager* decks = _parts.mixer.deckManager;
    Deck* other = decks ? decks->deck(1 - deck) : nullptr;
    if (fx && otherFX && other && path) {
        const auto otherPath = other->mediaPath();
        if (otherPath && *otherPath == *path) fx->copyFromFXManager(*otherFX);
    }
}

void FrameLoop::beginLoadingSamplerChannel(unsigned channel)
{
    SamplerService* sampler = _parts.mixer.services.samplerManager;
    DisplayLockScope lock(_parts.displayLock);
    if (!sampler || channel >= SamplerService::kNumChannels) return;
    if (OpenGLRenderer* renderer = _parts.renderer) {
        RenderContext* context = renderer->openGLContext().get();
        const bool current = context && context->makeCurrent();
        renderer->onSamplerChannelLoad(channel);
        if (current) context->doneCurrent();
    }
    releaseSource(sampler->bufferedMediaSource(channel));
    sampler->setBufferedMediaSource(nullptr, channel);
}

void FrameLoop::takeSamplerChannel(unsigned channel)
{
    SamplerService* sampler = _parts.mixer.services.samplerManager;
    DisplayLockScope lock(_parts.displayLock);
    if (!sampler || channel >= SamplerService::kNumChannels) return;
    if (auto buffered = sampler->bufferedMediaSource(channel)) releaseSource(std::move(buffered));
    sampler->setBufferedMediaSource(sampler->channelMediaSource(channel), channel);
}

}  // namespace prasket
