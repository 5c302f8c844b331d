#include "app/Deck.h"

#include "media/PixelBufferAllocator.h"

#include <cmath>
#include <cstdio>

#include "core/DebugLogger.h"
#include "app/OutputMathController.h"
#include "media/MediaOpenFailure.h"
#include "media/MediaSource.h"
#include "media/TimeSource.h"

namespace prasket {

namespace {

// Takes a source out of service on the main thread once the renderer has let it go.
void tearDownSource(const std::shared_ptr<MediaSource>& source)
{
    source->prepareForEject();
    source->setPixelBufferAllocator(nullptr);
    source->mainThreadDealloc();
}

}  // namespace

Deck::Deck() : _pixelBufferAllocator(std::make_shared<PixelBufferAllocator>()) {}

Deck::~Deck()
{
    dropOpeningSource();
}

// --- Set-up ---

void Deck::setEjectAction(Action action)
{
    _onEjectAction = std::move(action);
}

void Deck::setCompleteLoadAction(Action action)
{
    _onCompleteLoadAction = std::move(action);
}

void Deck::setGLContext(RenderContext* context)
{
    _glContext.store(context);
}

RenderContext* Deck::glContext() const
{
    return _glContext.load();
}

void Deck::setVideoMemorySize(uint32_t megabytes)
{
    if (megabytes != 0) _videoMemorySize.store(megabytes);
}

void Deck::setCacheSize(uint32_t megabytes)
{
    _cacheSize.store(megabytes);
    if (const auto source = mediaSource()) source->setCacheSize(megabytes);
    if (_openingSource) _openingSource->setCacheSize(megabytes);
    _pixelBufferAllocator->setBufferSize(uint64_t(megabytes) * 1048576u);
}

void Deck::setHasSeparateDisplayThread(bool separate)
{
    _hasSeparateDisplayThread.store(separate);
}

// --- Loading ---

Size Deck::sourceSize() const
{
    return OutputMathController::sharedQuartzDimensions();
}

std::shared_ptr<MediaSource> Deck::createSource(const std::string& path, Size size) const
{
    auto source = MediaSource::mediaSourceWithFile(path, _glContext.load(), size, _videoMemorySize.load());
    if (source) {
        source->setCacheSize(static_cast<long>(_cacheSize.load()));
        source->setPixelBufferAllocator(_pixelBufferAllocator);
    }
    return source;
}

void Deck::loadMedia(const std::optional<std::string>& path)
{
    if (!path) return;
    DebugLogger::logMessage("Loading " + *path);
    const std::string loadPath = *path;
    const Size size = sourceSize();

    // The new file is opened while the deck goes on playing: a file that cannot be opened must
    // not take the picture off the output. An earlier load still opening gives way.
    dropOpeningSource();
    if (MediaSource::canLoadInMainThread(loadPath) || !_hasSeparateDisplayThread.load()) {
        if (const auto made = _slot.dropReplacement()) tearDownSource(made);
        // Only the main thread makes sources on this path, so the source is made unlocked.
        auto source = createSource(loadPath, size);
        if (!source) {
            stopLoadTimer();
            noteLoadFailure(loadPath, mediaOpenFailure(loadPath, nullptr));
            return;
        }
        // While a recording is exported the caller renders offline and waits for the load anyway:
        // the file is opened now, so that the load has taken over or failed when this returns.
        if (!_hasSeparateDisplayThread.load()) source->finishLoading();
        _openingSource = std::move(source);
        _openingPath = loadPath;
        startLoadTimer();
        pollOpeningSource();  // a source that opens at once (a picture) takes over now
        return;
    }

    // The frame loop makes the source beside the playing one; the poll swaps it in.
    stopLoadTimer();
    _isLoadedInDisplayThread.store(true);
    if (const auto made = _slot.requestReplacementLoad(loadPath)) tearDownSource(made);
}

std::optional<std::string> Deck::openingPath() const
{
    return _openingSource ? std::optional<std::string>(_openingPath) : std::nullopt;
}

void Deck::pollOpeningSource()
{
    const std::shared_ptr<MediaSource> source = _openingSource;
    if (!source) return;
    const bool ready = source->isMediaReady();
    if (!ready && !source->isMediaAlmostReady()) return;  // still opening: the timer asks again
    const std::string path = std::exchange(_openingPath, {});
    _openingSource.reset();

    if (const std::string reason = mediaOpenFailure(path, source.get()); !reason.empty()) {
        // The deck plays on as it did.
        stopLoadTimer();
        tearDownSource(source);
        noteLoadFailure(path, reason);
        return;
    }

    // It opened: now the playing source is let go (the eject action), and the new one takes over.
    ejectMedia();
    _isLoadedInDisplayThread.store(false);
    {
        const auto guard = _slot.lock();
        _slot.lockedPath() = path;
        _slot.lockedSource() = source;
    }
    if (!ready) {
        source->completeLoad();
        syncPlayState();
        // Still not ready: the load ends without a complete-load action.
        if (!source->isMediaReady()) return;
    } else {
        syncPlayState();
    }
    sendCompleteLoad();
}

void Deck::dropOpeningSource()
{
    _openingPath.clear();
    if (const std::shared_ptr<MediaSource> source = std::exchange(_openingSource, nullptr)) tearDownSource(source);
}

void Deck::finishLoading()
{
    if (const auto source = mediaSource()) source->finishLoading();
    if (_openingSource) _openingSource->finishLoading();
}

void Deck::noteLoadFailure(const std::string& path, const std::string& reason)
{
    _loadFailure = cannotLoadMessage(path, reason);
    DebugLogger::logMessage(*_loadFailure);
}

void Deck::doDisplayThreadLoad()
{
    const Size size = sourceSize();
    _slot.loadReplacementOnDisplayThread([&](const std::string& path) { return createSource(path, size); });
}

std::optional<std::string> Deck::takeLoadFailure()
{
    return std::exchange(_loadFailure, std::nullopt);
}

void Deck::completeDisplayThreadLoad()
{
    const auto made = _slot.takeReplacement();
    if (!made) return;
    const auto& [path, source] = *made;
    if (!source) {  // the deck plays on as it did; why is asked here: it reads the file again
        noteLoadFailure(path, mediaOpenFailure(path, nullptr));
        return;
    }
    // It was made: now the playing source is let go (the eject action), and the new one takes over.
    ejectMedia();
    _isLoadedInDisplayThread.store(true);
    {
        const auto guard = _slot.lock();
        _slot.lockedPath() = path;
        _slot.lockedSource() = source;
    }
    if (source->isMediaReady()) {
        stopLoadTimer();
        syncPlayState();
    }
    // Sent whether or not the source is ready: the renderer shows it once it is.
    sendCompleteLoad();
}

void Deck::ejectMedia()
{
    // A timer still polling would otherwise complete the next load a second time.
    stopLoadTimer();
    dropOpeningSource();
    if (const auto made = _slot.dropReplacement()) tearDownSource(made);
    // Sent also when nothing is loaded: it is the notice that a load begins.
    if (_onEjectAction) _onEjectAction->performActionWithObject(this);

    if (const std::shared_ptr<MediaSource> source = _slot.clear()) tearDownSource(source);
}

bool Deck::isMediaReady()
{
    // A load still opening is driven here too (an export asks without running the event loop);
    // until it has taken over, the deck's load is not ready.
    if (_openingSource) {
        pollOpeningSource();
        if (_openingSource) return false;
    }
    const auto source = mediaSource();
    if (!source) return false;
    if (source->isMediaReady()) {
        stopLoadTimer();
        syncPlayState();
        return true;
    }
    if (source->isMediaAlmostReady()) {
        source->completeLoad();
        // The poll ends here even when the source is still not ready.
        stopLoadTimer();
        syncPlayState();
        return source->isMediaReady();
    }
    return false;
}

void Deck::startLoadTimer()
{
    _loadTimer.start();
}

void Deck::stopLoadTimer()
{
    _loadTimer.stop();
}

bool Deck::isLoadTimerRunning() const
{
    return _loadTimer.isActive();
}

void Deck::pollDeckLoadTimer()
{
    if (_openingSource) {
        pollOpeningSource();
        return;
    }
    if (isMediaReady()) sendCompleteLoad();
}

void Deck::sendCompleteLoad()
{
    if (_onCompleteLoadAction) _onCompleteLoadAction->performActionWithObject(this);
}

bool Deck::isLoadedInDisplayThread() const
{
    return _isLoadedInDisplayThread.load();
}

bool Deck::needsDisplayThreadLoad() const
{
    return _slot.needsReplacementLoad();
}

bool Deck::needsDisplayThreadLoadCompletion() const
{
    return _slot.replacementMade();
}

// --- The source and its clock ---

std::shared_ptr<MediaSource> Deck::mediaSource() const
{
    return _slot.source();
}

std::optional<std::string> Deck::mediaPath() const
{
    return _slot.path();
}

std::optional<std::string> Deck::title() const
{
    return _slot.title();
}

TimeSource* Deck::timeSource() const
{
    return _slot.timeSource();
}

MediaBufferProtocol* Deck::mediaBuffer() const
{
    const auto source = mediaSource();
    return source ? source->mediaBuffer() : nullptr;
}

bool Deck::isMediaBuffered() const
{
    const auto source = mediaSource();
    return source && source->isMediaBuffered();
}

bool Deck::supportsProgress() const
{
    const TimeSource* clock = timeSource();
    return clock && clock->supportsProgress();
}

void Deck::setProgress(double progress)
{
    if (TimeSource* clock = timeSource()) clock->setProgress(progress);
}

double Deck::getProgress() const
{
    const TimeSource* clock = timeSource();
    return clock ? clock->doubleProgress() : 0.0;
}

double Deck::getProgressWith(int32_t steps) const
{
    const TimeSource* clock = timeSource();
    if (!clock) return 0.0;
    return std::round(clock->doubleProgress() * steps) / steps;
}

void Deck::restart()
{
    if (TimeSource* clock = timeSource()) clock->restart();
}

// --- Transport ---

void Deck::syncPlayState()
{
    play(_playing.load(), _playingForwards.load());
    fastForward(_fastForward.load());
    rewind(_rewind.load());
    setPlayRate(_playRate.load());
    looping(_looping.load());
}

void Deck::play(bool playing, bool forward)
{
    if (TimeSource* clock = timeSource()) clock->play(playing, forward);
    _playing.store(playing);
    _playingForwards.store(forward);
}

void Deck::fastForward(bool held)
{
    if (TimeSource* clock = timeSource()) clock->fastForward(held);
    _fastForward.store(held);
}

bool Deck::isFastForward() const
{
    return _fastForward.load();
}

void Deck::rewind(bool held)
{
    if (TimeSource* clock = timeSource()) clock->rewind(held);
    _rewind.store(held);
}

bool Deck::isRewind() const
{
    return _rewind.load();
}

void Deck::setPlayRate(double rate)
{
    if (TimeSource* clock = timeSource()) clock->setRate(rate);
    _playRate.store(rate);
}

double Deck::playRate() const
{
    return _playRate.load();
}

void Deck::looping(bool enabled)
{
    if (TimeSource* clock = timeSource()) clock->setLoopingEnabled(enabled);
    _looping.store(enabled);
}

float Deck::beat() const
{
    return _beat.load();
}

void Deck::setBeat(float beat)
{
    _beat.store(beat);
}

}  // namespace prasket
