// One sample channel: loads one media file into a media source, keeps the playback state that
// the sampler manager asks for, and hands the source to the renderer through the eject and
// complete-load actions that the application sets. It loads the way a deck does: most sources
// are made at once on the main thread and polled every 0.02 s until ready; kinds that must be
// made with the renderer's context current (compositions) are made by the frame loop on the
// display-link thread (doDisplayThreadLoad) and completed by the main-thread poll
// (completeDisplayThreadLoad). The complete-load action runs once per load; the eject action
// runs only when a source is let go.
//
// Threads: loading, ejecting and the load poll run on the main thread; doDisplayThreadLoad on the
// display-link thread. Playback operations come from both: triggers and stops from the main
// thread, the end-of-play check from the display-link thread. _slot's lock guards the source and
// the path (the display-link thread holds it while it makes a source); _transportLock serialises
// the playback operations so that a stop followed by a rewind stays in that order. The clock
// belongs to the source, whose decode thread reads it under the source's own lock: every read or
// write of the clock here takes that lock too. Lock order: _transportLock, then the source's
// lock; _slot's lock is only held for a copy of the pointer. No lock is held while an action runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/MediaSourceSlot.h"
#include "platform/PollTimer.h"
#include "render/Geometry.h"

namespace prasket {

class MediaSource;
class PixelBufferAllocator;
class RenderContext;
class TimeSource;

class SamplerChannel {
public:
    using Action = std::function<void(SamplerChannel&)>;

    explicit SamplerChannel(int32_t channelID);
    ~SamplerChannel();
    SamplerChannel(const SamplerChannel&) = delete;
    SamplerChannel& operator=(const SamplerChannel&) = delete;

    int32_t sampleChannelID() const { return _sampleChannelID; }

    // --- Set-up (main thread) ---
    void setEjectAction(Action action) { _onEjectAction = std::move(action); }
    void setCompleteLoadAction(Action action) { _onCompleteLoadAction = std::move(action); }
    void setGLContext(RenderContext* context) { _glContext.store(context); }
    RenderContext* glContext() const { return _glContext.load(); }
    // The picture size new sources are made for; 320 x 240 without one.
    void setSizeProvider(std::function<Size()> provider);
    // Frame cache of new sources and the current one, in megabytes.
    void setCacheSize(uint64_t megabytes);
    uint64_t cacheSize() const { return _cacheSize.load(); }
    // The pool new sources decode into; its buffer size follows the cache size.
    const PixelBufferAllocator& pixelBufferAllocator() const { return *_pixelBufferAllocator; }
    void setHasSeparateDisplayThread(bool separate) { _hasSeparateDisplayThread.store(separate); }

    // --- Loading ---
    // Ejects, then starts loading the path; none only ejects.
    void loadMedia(const std::optional<std::string>& path);
    // Stops, sends the eject action and lets the source go; nothing without a source.
    void ejectMedia();
    void doDisplayThreadLoad();
    void completeDisplayThreadLoad();
    // Whether the source can be shown; completes an almost-ready source.
    bool isMediaReady();
    void startLoadTimer();
    void stopLoadTimer();
    void pollDeckLoadTimer();
    bool isLoadedInDisplayThread() const { return _isLoadedInDisplayThread.load(); }
    bool needsDisplayThreadLoad() const { return _slot.needsDisplayThreadLoad(); }
    bool needsDisplayThreadLoadCompletion() const { return _slot.needsDisplayThreadLoadCompletion(); }

    std::shared_ptr<MediaSource> mediaSource() const;
    std::optional<std::string> mediaPath() const;
    // The channel holds a path whose file is not there (live camera inputs are no files); such a
    // path is kept without a source, so that the pad can still be pointed at the file's new place.
    bool mediaFileMissing() const;
    // What the performer is told about a missing file: "<what> <path> on sample pad <n>: ...".
    std::string missingFileMessage(const std::string& what) const;
    // Why the loaded file gives no picture: its source finished loading without opening it (cut
    // short, damaged, no video track); none while it loads or once it opened.
    std::optional<std::string> openFailure() const;
    // What a press of the pad tells the performer when the pad can show nothing: "Cannot play
    // <path> on sample pad <n>: <why>" for a missing file or one that could not be opened.
    std::optional<std::string> cannotPlayMessage() const;
    // The pad names a file that cannot be played (what cannotPlayMessage tells): nothing would show,
    // and nothing would ever end its play. A file still loading can play once it has opened; an
    // empty pad plays (and lights) until it is stopped.
    bool cannotPlayItsFile() const;
    // Main thread, from the poll: tells the performer, once each, what the source and its frame
    // ring warn of, as a deck's warnings are told (logged, in the messages window, the warning
    // button lit): a file that could not be opened as "Cannot load <path> on sample pad <n>:
    // <why>", any other warning as "<path> on sample pad <n>: <warning>".
    void tellWarnings();
    std::optional<std::string> title() const;
    // The clock itself, for callers that hold no lock of the source (tests, the load poll).
    TimeSource* timeSource() const;
    double getProgress() const;
    bool supportsProgress() const;
    // How far the sample has played: the time played since the rewind over `length` when it is
    // above 0, else the media time over the duration when the clock knows it; 0 without a clock.
    double playProgress(double length) const;
    // Display-link thread: stops and rewinds when `ended` says the clock has played out; true
    // when it did. Nothing without a clock.
    bool stopAndRewindWhen(const std::function<bool(const TimeSource&)>& ended);

    // --- Playback (main and display-link thread) ---
    void syncPlayState();
    // Back to the play-from time; the playing state is kept.
    void restart();
    void play(bool playing, bool forward);
    // Stop, then rewind, with no other playback operation in between.
    void stopAndRewind();
    bool isPlaying() const { return _playing.load(); }
    void fastForward(bool held);
    bool isFastForward() const { return _fastForward.load(); }
    void rewind(bool held);
    bool isRewind() const { return _rewind.load(); }
    void setPlayRate(double rate);
    double playRate() const { return _playRate.load(); }
    void looping(bool enabled);
    bool isLooping() const { return _looping.load(); }
    // Takes effect at the next rewind.
    void setPlayFromTime(double seconds) { _playFromTime.store(seconds); }
    double playFromTime() const { return _playFromTime.load(); }

private:
    static constexpr int kLoadPollMilliseconds = 20;

    Size sourceSize() const;
    std::shared_ptr<MediaSource> createSource(const std::string& path, Size size) const;
    // " <path> on sample pad <n>: ", the part of every message about the pad's file.
    std::string onPad() const;
    // Why no source was made for the path it holds (no media kind takes it, a picture too large,
    // a composition that would not compile); none while one is made or still to be made.
    std::optional<std::string> unmadeSourceFailure() const;
    void sendCompleteLoad();
    // Runs `use` with the source's clock under the source's lock; false without a clock. A
    // template (instantiated only in the .cpp), so that the frame's calls allocate nothing.
    template <typename Use>
    bool withClock(Use&& use) const;
    // The two below expect _transportLock held.
    void applyPlay(bool playing, bool forward);
    void applyRestart();

    const int32_t _sampleChannelID;
    Action _onEjectAction;
    Action _onCompleteLoadAction;
    std::function<Size()> _sizeProvider;
    std::atomic<RenderContext*> _glContext{nullptr};
    std::atomic<uint64_t> _cacheSize{20};
    const std::shared_ptr<PixelBufferAllocator> _pixelBufferAllocator;
    platform::PollTimer _loadTimer{kLoadPollMilliseconds, [this] { pollDeckLoadTimer(); }};

    MediaSourceSlot _slot;

    std::atomic<bool> _hasSeparateDisplayThread{true};
    std::atomic<bool> _isLoadedInDisplayThread{false};
    // Main thread: a display-thread load that made no source has been told (the poll tells it).
    bool _unmadeSourceTold = false;

    std::mutex _transportLock;
    std::atomic<bool> _fastForward{false};
    std::atomic<bool> _rewind{false};
    std::atomic<bool> _playing{false};
    std::atomic<bool> _playingForwards{true};
    std::atomic<double> _playRate{1.0};
    std::atomic<bool> _looping{false};
    std::atomic<double> _playFromTime{0.0};
};

}  // namespace prasket
