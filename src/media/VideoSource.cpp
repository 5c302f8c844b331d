#include "media/VideoSource.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Clock.h"
#include "core/DebugLogger.h"
#include "media/HapTextureUploader.h"
#include "media/MediaSourceBuffer.h"
#include "media/PixelBufferAllocator.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "media/VideoFrameDecoder.h"
#include "kit/ConsoleLog.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

const MediaSourceClassFor<VideoSource> videoSourceClass("VideoSource");
std::atomic<bool> decodeThreadsAllowed{true};

// Output frame rate the decode thread keeps pace with at normal speed.
constexpr double kPassesPerSecond = 60.0;
// Passes without an emitted picture after which the thread falls back to its period.
constexpr int kAttemptsBeforePause = 9;

// Why a file that FFmpeg would not open gives no movie: its first bytes tell a movie whose
// header cannot be read (cut short, or damaged) from a file of no video format at all.
std::string whyNotOpened(const std::string& path)
{
    constexpr int kProbeBytes = 4096;
    std::vector<unsigned char> bytes(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return "the file cannot be read";
    const size_t read = std::fread(bytes.data(), 1, kProbeBytes, file);
    std::fclose(file);
    if (read == 0) return "the file is empty";
    // No file name: its extension would make any file look like the movie it claims to be.
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = bytes.data();
    probe.buf_size = static_cast<int>(read);
    int score = AVPROBE_SCORE_EXTENSION;  // only a format that recognises the content itself
    if (av_probe_input_format2(&probe, 1, &score)) return "the file is truncated or damaged";
    return "the file is not a video";
}

std::string openFailureFor(VideoFrameDecoder::OpenResult result, const std::string& path)
{
    switch (result) {
        case VideoFrameDecoder::OpenResult::OpenFailed:
            return whyNotOpened(path);
        case VideoFrameDecoder::OpenResult::LoadFailed:
            return "the file is truncated or damaged";
        case VideoFrameDecoder::OpenResult::NoVideoTrack:
            return "the file has no video track";
        case VideoFrameDecoder::OpenResult::Ok:
            break;
    }
    return {};
}

}  // namespace

void VideoSource::load()
{
    static std::once_flag once;
    std::call_once(once, [] {
        MediaSource::registerMediaSourceClass(&videoSourceClass);
        // Damaged files are reported through the source's warnings, not FFmpeg's console chatter.
        av_log_set_level(AV_LOG_FATAL);
    });
}

const MediaSourceClass& VideoSource::mediaSourceClass()
{
    return videoSourceClass;
}

std::vector<std::string> VideoSource::supportedFileExtensions()
{
    return {"3gp", "avi", "divx", "dv", "flv", "m2v", "m4v", "mov", "mp4", "mpeg", "mpg", "qt", "vob", "ogg"};
}

std::shared_ptr<MediaSource> VideoSource::create(const std::string& path, RenderContext*, Size, uint32_t)
{
    return std::make_shared<VideoSource>(path);
}

void VideoSource::setDecodeThreadsAllowed(bool allowed)
{
    decodeThreadsAllowed = allowed;
}

VideoSource::VideoSource(const std::string& path) : _path(path)
{
    asyncLoadInCurrentThread();
}

VideoSource::~VideoSource()
{
    stopDecodeThread();
    joinOpener();
    // GL objects belong to openGLDealloc with the shared context current; without that call
    // there is no context to delete them in, so they are let go rather than deleted blind.
    for (auto& slot : textureRangeAttributes) {
        if (slot.textureRangeKit) {
            ConsoleLog("VideoSource: textures of %s were not released with a GL context", _path.c_str());
            (void)slot.textureRangeKit.release();
        }
    }
    if (_hapTextureUploader || _hapFBO) {
        ConsoleLog("VideoSource: Hap textures of %s were not released with a GL context", _path.c_str());
        (void)_hapTextureUploader.release();
        (void)_hapFBO.release();
    }
}

void VideoSource::asyncLoadInCurrentThread()
{
    _sampleTableHelper = std::make_shared<QuickTimeSampleTableHelper>();
    _openThread = std::thread([this] {
        VideoFrameDecoder::OpenResult result;
        _decoder = VideoFrameDecoder::open(_path, *_sampleTableHelper, &result, true);
        _openFailure = openFailureFor(result, _path);
        // A movie counts as opened only once its first picture decodes: a file whose container
        // is sound but whose video is not would otherwise take over a deck and show nothing.
        if (_decoder && result == VideoFrameDecoder::OpenResult::Ok) {
            if (const int status = _decoder->decodeFirstPicture(); status != 0) {
                _decoder.reset();
                result = VideoFrameDecoder::OpenResult::LoadFailed;
                _openFailure = VideoFrameDecoder::reasonInWords(status);
            }
        }
        _openResult = static_cast<int>(result);
        _openDone.store(true, std::memory_order_release);
    });
}

void VideoSource::joinOpener()
{
    if (_openThread.joinable()) _openThread.join();
}

bool VideoSource::isMediaAlmostReady()
{
    if (_isAlmostReady) return true;
    if (!_openDone.load(std::memory_order_acquire)) return false;
    joinOpener();
    switch (static_cast<VideoFrameDecoder::OpenResult>(_openResult)) {
        case VideoFrameDecoder::OpenResult::OpenFailed:
            addWarning(kVideoWarningOpenFailed);
            break;
        case VideoFrameDecoder::OpenResult::LoadFailed:
            addWarning(kVideoWarningLoadFailed);
            break;
        case VideoFrameDecoder::OpenResult::NoVideoTrack:
            addWarning(kVideoWarningNoVideoTrack);
            break;
        case VideoFrameDecoder::OpenResult::Ok:
            _mediaBuffered = _sampleTableHelper->numSamples() > 1;
            break;
    }
    _isAlmostReady = true;
    return true;
}

std::string VideoSource::openFailure()
{
    return _openDone.load(std::memory_order_acquire) ? _openFailure : std::string();
}

void VideoSource::completeLoad()
{
    if (_isReady) return;
    if (!isMediaAlmostReady()) return;
    if (_decoder) {
        lockObject();
        _timeSource.setDuration(_sampleTableHelper->showTimeDuration());
        unlockObject();
        _size = _mediaSize = _decoder->size();
        _useHap = _decoder->decodesHapBlocks();
        if (!_mediaSourceBuffer) {
            _mediaSourceBuffer = std::make_unique<MediaSourceBuffer>();
            _mediaSourceBuffer->setCacheSize(_cacheSize);
        }
        _mediaSourceBuffer->setQuickTimeSampleTableHelper(_sampleTableHelper);
        _mediaSourceBuffer->scaleForSize(_useHap ? _decoder->outputFrameBytes()
                                                 : static_cast<uint64_t>(_size.width * _size.height * 4));
        if (!_mediaBuffered) {
            // A single picture: decode it once, here.
            if (_decoder->createDecompressionSession() == 0)
                _decoder->decompressFrame(1, nullptr, [this](int64_t, const AVFrame* frame) {
                    if (frame && !_unbufferedFrame)
                        _unbufferedFrame = _decoder->convert(frame, _pixelBufferAllocator.get());
                });
        } else if (decodeThreadsAllowed) {
            try {
                _shouldThreadRun = true;
                _decodeInThread = true;
                _decodeThread = std::thread([this] { decodeInThreadMethod(); });
            } catch (const std::system_error&) {
                _shouldThreadRun = false;
                _decodeInThread = false;
            }
        }
        if (_mediaBuffered && !_decodeInThread) addWarning(kVideoWarningNoDecodeThread);
    }
    loadBeatInformation();
    _isReady = true;
    _warningLevel = 0.0;
    if (!_decodeInThread) _warningLevel = 0.5;
    if (!_mediaBuffered) _warningLevel = 1.0;
}

void VideoSource::addWarning(uint32_t code)
{
    _warningCode = code;
    _hasWarning = true;
    _warningDisplayed = false;
}

std::string VideoSource::warningString()
{
    switch (_warningCode.load()) {
        case kVideoWarningNoDecodeThread:
            return "Warning: You may experience poor performance using this video codec.";
        case kVideoWarningOpenFailed:
            return "Error: Failed to open Media.";
        case kVideoWarningNoVideoTrack:
            return "Error: Failed to open Media (No suitable Video Track).";
        case kVideoWarningVisualContext:
            return "Error: Failed to create Visual Context.";
        case kVideoWarningLoadFailed:
            return "Error: Failed to open Movie";
        case kVideoWarningDecompression:
            // Not an "Error: " of opening: the file opened and played up to here.
            return "The video stopped decoding: " + VideoFrameDecoder::reasonInWords(_decompressionErr.load()) + ".";
        default:
            return "Unknown Error";
    }
}

void VideoSource::lockObject()
{
    _lockObject.lock();
    _isLockedObject.store(true, std::memory_order_relaxed);
}

void VideoSource::unlockObject()
{
    _isLockedObject.store(false, std::memory_order_relaxed);
    _lockObject.unlock();
}

MediaBufferProtocol* VideoSource::mediaBuffer()
{
    return _mediaSourceBuffer.get();
}

void VideoSource::setCacheSize(long megabytes)
{
    _cacheSize = megabytes;
    if (!_mediaSourceBuffer) return;
    _mediaSourceBuffer->lockObject();
    _mediaSourceBuffer->setCacheSize(megabytes);
    _mediaSourceBufferHasBeenScaled = false;
    _mediaSourceBuffer->unlockObject();
}

void VideoSource::setPixelBufferAllocator(std::shared_ptr<PixelBufferAllocator> allocator)
{
    // Taken by the decode thread for each picture; the allocator stays alive through the
    // ring's pixel buffers, whose blocks hold the pool.
    std::atomic_store(&_pixelBufferAllocator, std::move(allocator));
}

// --- Decoding ---

void VideoSource::storeDecodedFrame(int64_t sampleNumber, const AVFrame* frame, int64_t target, bool discardFrame)
{
    if (!frame) {
        // The target will not come out: mark it handled so the plan moves on.
        _mediaSourceBuffer->lockObject();
        _mediaSourceBuffer->setFrame(sampleNumber, nullptr);
        _mediaSourceBuffer->unlockObject();
        return;
    }
    if (sampleNumber < target) return;  // decoded only to reach the target
    _frameDecodeAttempt = 0;
    std::shared_ptr<PixelBuffer> buffer;
    if (!(sampleNumber == target && discardFrame)) {
        const auto allocator = std::atomic_load(&_pixelBufferAllocator);
        buffer = _decoder->convert(frame, allocator.get());
    }
    _mediaSourceBuffer->lockObject();
    if (buffer && !_mediaSourceBufferHasBeenScaled) {
        _mediaSourceBuffer->scaleForSize(buffer->dataSize());
        _mediaSourceBufferHasBeenScaled = true;
    }
    // The picture this one replaces is freed below, once the ring is unlocked.
    const std::shared_ptr<PixelBuffer> displaced = _mediaSourceBuffer->setFrame(sampleNumber, std::move(buffer));
    _mediaSourceBuffer->calculateBufferBounds();
    _mediaSourceBuffer->unlockObject();
}

int VideoSource::decompressFrame(int64_t sampleNumber, bool discardFrame)
{
    if (!_decoder || !_decoder->hasDecompressionSession()) return kDecodeNoDecoder;
    const int status = _decoder->decompressFrame(
        sampleNumber, [this] { return _decodeInThread && !_shouldThreadRun.load(std::memory_order_relaxed); },
        [&](int64_t decoded, const AVFrame* frame) { storeDecodedFrame(decoded, frame, sampleNumber, discardFrame); });
    _packetsDecoded.store(_decoder->packetsDecoded(), std::memory_order_relaxed);
    return status;
}

void VideoSource::decodeInThreadMethod()
{
    _isThreadRunning = true;
    if (_decoder->createDecompressionSession(std::atomic_load(&_pixelBufferAllocator)) != 0) {
        _decompressionErr = kDecodeNoDecoder;
        addWarning(kVideoWarningDecompression);
        _shouldThreadRun = false;
    }
    while (_shouldThreadRun.load(std::memory_order_relaxed)) {
        const double passStart = secondsNow();
        lockObject();
        const double renderTime = _timeSource.mediaRenderTime();
        const double velocity = _timeSource.velocity();
        const bool forwards = _timeSource.forwards();
        unlockObject();
        const double speed = std::fabs(velocity);
        const double period =
            speed * kPassesPerSecond > kPassesPerSecond ? 1.0 / (kPassesPerSecond * speed) : 1.0 / kPassesPerSecond;
        const double deadline = passStart + period;

        _mediaSourceBuffer->lockObject();
        const int64_t current = _mediaSourceBuffer->sampleNumForTime(renderTime);
        _mediaSourceBuffer->setCurrentFrame(current, forwards);
        _mediaSourceBuffer->calculateBufferBounds();
        const MediaSampleDecodeAttributes plan = _mediaSourceBuffer->calculateNextFrameToDecode();
        const bool held = plan.sampleNumber >= 1 && _mediaSourceBuffer->hasFrame(plan.sampleNumber);
        _mediaSourceBuffer->unlockObject();

        bool decoded = false;
        const bool heldBack = _decodingHeld.load();
        _decodingHeldSeen.store(heldBack);
        if (plan.sampleNumber >= 1 && !heldBack) {
            if (!plan.discardFrame) ++_frameDecodeAttempt;
            if (plan.sampleNumber == _decoder->lastDecompressedSampleNumber() && held) {
                // Already put out (as a picture that came with an earlier target): only move on.
                _mediaSourceBuffer->lockObject();
                _mediaSourceBuffer->setFrame(plan.sampleNumber, nullptr);
                _mediaSourceBuffer->unlockObject();
            } else {
                const int status = decompressFrame(plan.sampleNumber, plan.discardFrame);
                decoded = true;
                if (status != 0 && status != kDecodeInvalidSampleNumber) {
                    _decompressionErr = status;
                    // The status stays in the log, after the words, for whoever looks into it.
                    DebugLogger::logMessage("Cannot decode " + _path + ": " + VideoFrameDecoder::reasonInWords(status) +
                                            " (decoder status " + std::to_string(status) + ")");
                    addWarning(kVideoWarningDecompression);
                    _shouldThreadRun = false;
                }
            }
        }
        double remaining = deadline - secondsNow();
        if (plan.sampleNumber >= 1 && plan.discardFrame && _frameDecodeAttempt < kAttemptsBeforePause) remaining /= 2;
        if (remaining > 0 && (!decoded || _frameDecodeAttempt >= kAttemptsBeforePause)) sleepForSeconds(remaining);
    }
    _decoder->releaseDecompressionSession();
    _isThreadRunning = false;
}

void VideoSource::stopDecodeThread()
{
    _shouldThreadRun = false;
    if (_decodeThread.joinable()) _decodeThread.join();
}

void VideoSource::prepareForEject()
{
    stopDecodeThread();
    joinOpener();
}

void VideoSource::mainThreadDealloc()
{
    if (_decodeThread.joinable()) {
        // Freeing now would pull the decoder from under the thread; stop it first.
        ConsoleLog("Error: Decode thread is running.");
        stopDecodeThread();
    }
    joinOpener();
    _decoder.reset();
    if (_mediaSourceBuffer) {
        _mediaSourceBuffer->lockObject();
        _mediaSourceBuffer->reset();
        _mediaSourceBuffer->unlockObject();
    }
    _unbufferedFrame.reset();
}

// --- Clock ---

void VideoSource::setMediaTime(double mediaTime, int mediaTimeLogic, double systemTime, int systemTimeLogic,
                               double externalVelocity)
{
    if (_decodeInThread) {
        lockObject();
        _timeSource.setMediaTime(mediaTime, mediaTimeLogic, systemTime, systemTimeLogic);
        _timeSource.setExternalVelocity(externalVelocity);
        _frameNumber = static_cast<uint64_t>(SAFEDecodeThreadFrameNumber());
        unlockObject();
        return;
    }
    // Before the load completes the main thread may still set the clock's duration.
    lockObject();
    _timeSource.setMediaTime(mediaTime, mediaTimeLogic, systemTime, systemTimeLogic);
    _timeSource.setExternalVelocity(externalVelocity);
    unlockObject();
    if (!_isReady || !_mediaBuffered || !_mediaSourceBuffer || !_decoder) {
        _frameNumber = _frameNumber + 1;
        return;
    }
    // Render-thread mode: this thread is the only one that decodes, but the main thread may
    // resize the ring (setCacheSize), so the plan is made under the ring's lock.
    _mediaSourceBuffer->lockObject();
    const int64_t current = _mediaSourceBuffer->sampleNumForTime(_timeSource.mediaRenderTime());
    _mediaSourceBuffer->setCurrentFrame(current, _timeSource.forwards());
    _mediaSourceBuffer->calculateBufferBounds();
    _mediaSourceBuffer->calculateNextFrameToDecode();
    _mediaSourceBuffer->unlockObject();
    _frameNumber = static_cast<uint64_t>(current);
}

void VideoSource::doBufferedMediaWork()
{
    if (_decodeInThread || !_mediaBuffered || !_decoder || !_isReady) return;
    if (!_decoder->hasDecompressionSession() &&
        _decoder->createDecompressionSession(std::atomic_load(&_pixelBufferAllocator)) != 0)
        return;
    _mediaSourceBuffer->lockObject();
    const MediaSampleDecodeAttributes plan = _mediaSourceBuffer->nextFrameToDecode();
    _mediaSourceBuffer->unlockObject();
    // A failing decode here is let go; the next frame tries again.
    if (plan.sampleNumber >= 1) decompressFrame(plan.sampleNumber, plan.discardFrame);
}

int64_t VideoSource::SAFEDecodeThreadFrameNumber() const
{
    return _sampleTableHelper ? _sampleTableHelper->displaySampleForShowTime(_timeSource.mediaRenderTime()) : -1;
}

int64_t VideoSource::SAFENextDecodeThreadFrameNumber() const
{
    return _sampleTableHelper ? _sampleTableHelper->displayNextSampleForShowTime(_timeSource.mediaRenderTime()) : -1;
}

int64_t VideoSource::SAFEGetNextSampleNum(unsigned frameOffset) const
{
    if (frameOffset >= 2) {
        ConsoleLog("Error in VideoSource getNextSampleNum: frameOffset >= 2");
        return -1;
    }
    return frameOffset == 0 ? SAFEDecodeThreadFrameNumber() : SAFENextDecodeThreadFrameNumber();
}

}  // namespace prasket
