#include "sampler/SamplerChannel.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "media/MediaBufferProtocol.h"
#include "media/MediaOpenFailure.h"
#include "media/MediaSource.h"
#include "media/PixelBufferAllocator.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"

namespace prasket {

namespace {

// Live camera inputs are named by a path with their kind's extension; no such file exists.
bool isLiveInputPath(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension == ".DVInputStream" || extension == ".DVScratchStream";
}

// A source's warning that says its file could not be opened at all.
constexpr std::string_view kErrorPrefix = "Error: ";

bool fileMissing(const std::string& path)
{
    std::error_code error;
    return !isLiveInputPath(path) && !std::filesystem::exists(path, error);
}

}  // namespace

template <typename Use>
bool SamplerChannel::withClock(Use&& use) const
{
    const auto source = mediaSource();
    TimeSource* clock = source ? source->timeSource() : nullptr;
    if (!clock) return false;
    // A video source's decode thread reads the clock under the source lock.
    auto* video = dynamic_cast<VideoSource*>(source.get());
    if (video) video->lockObject();
    use(*clock);
    if (video) video->unlockObject();
    return true;
}

SamplerChannel::SamplerChannel(int32_t channelID)
    : _sampleChannelID(channelID), _pixelBufferAllocator(std::make_shared<PixelBufferAllocator>())
{
}

SamplerChannel::~SamplerChannel()
{
    stopLoadTimer();
}

void SamplerChannel::setSizeProvider(std::function<Size()> provider)
{
    _sizeProvider = std::move(provider);
}

void SamplerChannel::setCacheSize(uint64_t megabytes)
{
    _cacheSize.store(megabytes);
    if (const auto source = mediaSource()) source->setCacheSize(long(megabytes));
    _pixelBufferAllocator->setBufferSize(megabytes * 1048576u);
}

Size SamplerChannel::sourceSize() const
{
    return _sizeProvider ? _sizeProvider() : Size{320, 240};
}

std::shared_ptr<MediaSource> SamplerChannel::createSource(const std::string& path, Size size) const
{
    auto source = MediaSource::mediaSourceWithFile(path, _glContext.load(), size, 0);
    if (source) {
        source->setCacheSize(long(_cacheSize.load()));
        source->setPixelBufferAllocator(_pixelBufferAllocator);
    }
    return source;
}

void SamplerChannel::loadMedia(const std::optional<std::string>& path)
{
    if (!path) {
        ejectMedia();
        return;
    }
    DebugLogger::logMessage("Loading Sample Channel " + std::to_string(_sampleChannelID) + ": " + *path);
    ejectMedia();
    stopLoadTimer();
    {
        const auto guard = _slot.lock();
        _slot.lockedPath() = *path;
    }
    if (fileMissing(*path)) {
        // Said at once: a pad that lights up and shows nothing would look like a dead control.
        reportProblem(missingFileMessage("Cannot load"));
        return;
    }
    const Size size = sourceSize();
    if (!MediaSource::canLoadInMainThread(*path) && _hasSeparateDisplayThread.load()) {
        _unmadeSourceTold = false;
        _isLoadedInDisplayThread.store(true);
        _slot.requestDisplayThreadLoad(*path);
        return;
    }
    _isLoadedInDisplayThread.store(false);
    _slot.cancelDisplayThreadLoad();
    auto source = createSource(*path, size);
    if (!source) {
        // The channel keeps the path, as for a missing file, and says why it shows nothing.
        reportProblem("Cannot load" + onPad() + unmadeSourceFailure().value_or(""));
        return;
    }
    {
        const auto guard = _slot.lock();
        _slot.lockedSource() = std::move(source);
    }
    startLoadTimer();
}

void SamplerChannel::doDisplayThreadLoad()
{
    const Size size = sourceSize();
    _slot.loadOnDisplayThread([&](const std::string& path) { return createSource(path, size); });
}

void SamplerChannel::completeDisplayThreadLoad()
{
    if (!_slot.takeDisplayThreadLoadCompletion()) return;
    const auto source = mediaSource();
    if (!source) return;
    if (source->isMediaReady()) {
        stopLoadTimer();
        syncPlayState();
    }
    sendCompleteLoad();
}

void SamplerChannel::ejectMedia()
{
    if (!mediaSource()) {
        // A display-thread load still pending is cancelled; the path stays until the next load,
        // unless its file is missing: the channel kept that one only to say so and to take the
        // file's new place, and another bank's pad must not report it.
        _slot.cancelDisplayThreadLoad();
        // A load called off before its source was made did not fail.
        _isLoadedInDisplayThread.store(false);
        if (mediaFileMissing()) {
            const auto guard = _slot.lock();
            _slot.lockedPath().reset();
        }
        return;
    }
    stopLoadTimer();
    // The frame loop lets the source go first: it reads the clock of the sources it holds.
    if (_onEjectAction) _onEjectAction(*this);
    play(false, true);
    const std::shared_ptr<MediaSource> source = _slot.clear();
    source->prepareForEject();
    source->setPixelBufferAllocator(nullptr);
    source->mainThreadDealloc();
}

bool SamplerChannel::isMediaReady()
{
    const auto source = mediaSource();
    if (!source) return false;
    // Only the poll stops the load timer: a trigger that finds the media ready first must not
    // keep the complete-load action from running.
    if (source->isMediaReady()) {
        syncPlayState();
        return true;
    }
    if (source->isMediaAlmostReady()) {
        source->completeLoad();
        syncPlayState();
        return source->isMediaReady();
    }
    return false;
}

void SamplerChannel::startLoadTimer()
{
    _loadTimer.start();
}

void SamplerChannel::stopLoadTimer()
{
    _loadTimer.stop();
}

void SamplerChannel::pollDeckLoadTimer()
{
    if (!isMediaReady()) return;
    stopLoadTimer();
    // A press while it opened asked to play a file that turned out to give no picture.
    if (openFailure()) play(false, true);
    sendCompleteLoad();
}

void SamplerChannel::sendCompleteLoad()
{
    if (_onCompleteLoadAction) _onCompleteLoadAction(*this);
}

std::shared_ptr<MediaSource> SamplerChannel::mediaSource() const
{
    return _slot.source();
}

std::optional<std::string> SamplerChannel::mediaPath() const
{
    return _slot.path();
}

bool SamplerChannel::mediaFileMissing() const
{
    const std::optional<std::string> path = mediaPath();
    return path && fileMissing(*path);
}

std::string SamplerChannel::onPad() const
{
    return " " + mediaPath().value_or("") + " on sample pad " + std::to_string(_sampleChannelID + 1) + ": ";
}

std::string SamplerChannel::missingFileMessage(const std::string& what) const
{
    return what + onPad() +
           "the file is missing. Point at its new place with Relocate Missing Files... in the media bank's menu, " +
           "or drop it on the pad again.";
}

std::optional<std::string> SamplerChannel::openFailure() const
{
    const auto source = mediaSource();
    // A source that could not open its file still becomes ready, with an error as its warning.
    if (!source || !source->isMediaReady() || !source->hasWarning()) return std::nullopt;
    const std::string warning = source->warningString();
    if (warning.rfind(kErrorPrefix, 0) != 0) return std::nullopt;
    // The reason the source found (not a video, truncated, no video track), worded as a deck says it.
    if (const std::string why = source->openFailure(); !why.empty()) return why;
    return warning.substr(kErrorPrefix.size());
}

std::optional<std::string> SamplerChannel::unmadeSourceFailure() const
{
    const std::optional<std::string> path = mediaPath();
    if (!path || fileMissing(*path)) return std::nullopt;
    // Read before the source: the display-link thread clears the request under the slot's lock,
    // which mediaSource waits for while it makes the source.
    if (_isLoadedInDisplayThread.load() && (needsDisplayThreadLoad() || needsDisplayThreadLoadCompletion()))
        return std::nullopt;
    if (mediaSource()) return std::nullopt;
    return mediaOpenFailure(*path, nullptr);
}

std::optional<std::string> SamplerChannel::cannotPlayMessage() const
{
    if (mediaFileMissing()) return missingFileMessage("Cannot play");
    if (const std::optional<std::string> why = openFailure()) return "Cannot play" + onPad() + *why;
    if (const std::optional<std::string> why = unmadeSourceFailure()) return "Cannot play" + onPad() + *why;
    return std::nullopt;
}

bool SamplerChannel::cannotPlayItsFile() const
{
    return mediaPath() && cannotPlayMessage().has_value();
}

void SamplerChannel::tellWarnings()
{
    if (_isLoadedInDisplayThread.load() && !_unmadeSourceTold)
        if (const std::optional<std::string> why = unmadeSourceFailure()) {
            _unmadeSourceTold = true;
            reportProblem("Cannot load" + onPad() + *why);
        }
    const auto source = mediaSource();
    if (!source || !source->isMediaReady()) return;
    const auto tell = [this](auto& warned) {
        if (!warned.hasWarning() || warned.warningDisplayed()) return;
        warned.setWarningDisplayed(true);
        const std::string warning = warned.warningString();
        if (warning.rfind(kErrorPrefix, 0) == 0)
            reportProblem("Cannot load" + onPad() + openFailure().value_or(warning.substr(kErrorPrefix.size())));
        else
            reportProblem(onPad().substr(1) + warning);
    };
    // The ring is sized from the decoded pictures once it holds one; before that it only
    // estimates their size.
    if (MediaBufferProtocol* buffer = source->mediaBuffer(); buffer && buffer->infoFramesBuffered() > 0) tell(*buffer);
    tell(*source);
}

std::optional<std::string> SamplerChannel::title() const
{
    return _slot.title();
}

TimeSource* SamplerChannel::timeSource() const
{
    return _slot.timeSource();
}

double SamplerChannel::getProgress() const
{
    double progress = 0.0;
    withClock([&](TimeSource& clock) { progress = clock.doubleProgress(); });
    return progress;
}

bool SamplerChannel::supportsProgress() const
{
    bool supports = false;
    withClock([&](TimeSource& clock) { supports = clock.supportsProgress(); });
    return supports;
}

double SamplerChannel::playProgress(double length) const
{
    double progress = 0.0;
    withClock([&](TimeSource& clock) {
        if (length > 0.0)
            progress = clock.progressWithin(length);
        else if (clock.supportsProgress())
            progress = clock.doubleProgress();
    });
    return progress;
}

bool SamplerChannel::stopAndRewindWhen(const std::function<bool(const TimeSource&)>& ended)
{
    std::lock_guard guard(_transportLock);
    bool hasEnded = false;
    withClock([&](TimeSource& clock) {
        hasEnded = ended(clock);
        if (!hasEnded) return;
        clock.play(false, true);
        clock.resetToTime(_playFromTime.load());
    });
    if (hasEnded) {
        _playing.store(false);
        _playingForwards.store(true);
    }
    return hasEnded;
}

// --- Playback ---

void SamplerChannel::syncPlayState()
{
    std::lock_guard guard(_transportLock);
    withClock([this](TimeSource& clock) {
        clock.play(_playing.load(), _playingForwards.load());
        clock.fastForward(_fastForward.load());
        clock.rewind(_rewind.load());
        clock.setRate(_playRate.load());
        clock.setLoopingPassthroughEnabled(false);
        clock.setLoopingEnabled(_looping.load());
    });
}

void SamplerChannel::applyPlay(bool playing, bool forward)
{
    withClock([&](TimeSource& clock) { clock.play(playing, forward); });
    _playing.store(playing);
    _playingForwards.store(forward);
}

void SamplerChannel::applyRestart()
{
    withClock([this](TimeSource& clock) { clock.resetToTime(_playFromTime.load()); });
}

void SamplerChannel::restart()
{
    std::lock_guard guard(_transportLock);
    applyRestart();
}

void SamplerChannel::play(bool playing, bool forward)
{
    std::lock_guard guard(_transportLock);
    applyPlay(playing, forward);
}

void SamplerChannel::stopAndRewind()
{
    std::lock_guard guard(_transportLock);
    applyPlay(false, true);
    applyRestart();
}

void SamplerChannel::fastForward(bool held)
{
    std::lock_guard guard(_transportLock);
    withClock([&](TimeSource& clock) { clock.fastForward(held); });
    _fastForward.store(held);
}

void SamplerChannel::rewind(bool held)
{
    std::lock_guard guard(_transportLock);
    withClock([&](TimeSource& clock) { clock.rewind(held); });
    _rewind.store(held);
}

void SamplerChannel::setPlayRate(double rate)
{
    std::lock_guard guard(_transportLock);
    withClock([&](TimeSource& clock) { clock.setRate(rate); });
    _playRate.store(rate);
}

void SamplerChannel::looping(bool enabled)
{
    std::lock_guard guard(_transportLock);
    withClock([&](TimeSource& clock) {
        clock.setLoopingPassthroughEnabled(false);
        clock.setLoopingEnabled(enabled);
    });
    _looping.store(enabled);
}

}  // namespace prasket
