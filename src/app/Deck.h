// Deck: one of the two playback decks, A and B. It holds the media path loaded on it, the
// media source that turns the path into textures, and the transport state that the user set
// (play, direction, fast forward, rewind, rate, looping), which it hands to every new source.
//
// Loading: most sources are created at once on the main thread and opened while the deck goes
// on playing what it played (the new source waits beside it, polled by a 0.02 s timer). Only a
// source that opened takes over: the deck sends the eject action (the renderer lets the playing
// source go), installs the new source and polls it until it is ready. A file that cannot be
// opened leaves the deck as it was and says why (takeLoadFailure). Sources whose kind must be
// created with the renderer's GL context current (compositions) are created by the frame loop
// on the display-link thread (doDisplayThreadLoad), beside the playing source too, and the
// main-thread poll swaps it in with the eject action, or says why none could be made
// (completeDisplayThreadLoad). Once a load is complete the deck sends
// the complete-load action, exactly once per load. Both actions run on the main thread.
//
// Threads: everything runs on the main thread except doDisplayThreadLoad, which the frame loop
// calls on the display-link thread (under the display lock) and the flag and beat readers.
// _slot's lock guards the path and the source. The display-link thread holds it while it
// creates a source, so an eject or a new load on the main thread waits for that creation to end
// and then frees the source itself; the main thread holds it only to swap the two fields and
// never while it calls into a source or sends an action. Nothing takes another lock while
// holding it (the output size is worked out before it is taken). The load flags, the budgets
// the display-link thread reads, the transport state and the beat are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/ActionObject.h"
#include "media/MediaSourceSlot.h"
#include "platform/PollTimer.h"
#include "render/Geometry.h"

namespace prasket {

class MediaBufferProtocol;
class MediaSource;
class PixelBufferAllocator;
class RenderContext;
class TimeSource;

class Deck {
public:
    using Action = std::shared_ptr<const ActionObject<Deck>>;

    Deck();
    ~Deck();
    Deck(const Deck&) = delete;
    Deck& operator=(const Deck&) = delete;

    // --- Set-up (main thread) ---
    void setEjectAction(Action action);
    void setCompleteLoadAction(Action action);
    // The context every new source is created with (the renderer's shared context).
    void setGLContext(RenderContext* context);
    RenderContext* glContext() const;
    // Video-memory budget handed to every new source; 0 is ignored.
    void setVideoMemorySize(uint32_t megabytes);
    // Decoded-frame cache of every new source and of the current one.
    void setCacheSize(uint32_t megabytes);
    uint32_t cacheSize() const { return uint32_t(_cacheSize.load()); }
    // Display-thread loading is allowed (not while a recording is exported).
    void setHasSeparateDisplayThread(bool separate);

    // --- Loading ---
    // Starts loading `path`; a missing path does nothing. The new source is opened first and
    // replaces the playing one (the eject action, then the swap) only once it opened.
    void loadMedia(const std::optional<std::string>& path);
    // The path being opened beside the playing source, none when no such load waits.
    std::optional<std::string> openingPath() const;
    // Display-link thread: creates the source of a pending display-thread load.
    void doDisplayThreadLoad();
    // Main-thread poll: swaps in the source a display-thread load made, or tells why none was.
    void completeDisplayThreadLoad();
    // Sends the eject action, then frees the source and forgets the path; a load still opening
    // is dropped.
    void ejectMedia();
    // Waits for the work that loads started on other threads (opening a file) to end, for the
    // playing source and one still opening; both stay as they are. At quit.
    void finishLoading();
    // Why the last load made no source ("Cannot load <path>: <reason>", also logged), once;
    // the poll shows it in the messages window. Main thread.
    std::optional<std::string> takeLoadFailure();
    // Whether the source can be shown; completes an almost-ready source, and takes one step of a
    // load still opening (false until it took over). Main thread.
    bool isMediaReady();
    void startLoadTimer();
    void stopLoadTimer();
    bool isLoadTimerRunning() const;
    // One tick of the load timer.
    void pollDeckLoadTimer();

    bool isLoadedInDisplayThread() const;
    bool needsDisplayThreadLoad() const;
    bool needsDisplayThreadLoadCompletion() const;

    // --- The source and its clock (main thread) ---
    std::shared_ptr<MediaSource> mediaSource() const;
    std::optional<std::string> mediaPath() const;
    // The last path component without its extension; none without a path.
    std::optional<std::string> title() const;
    TimeSource* timeSource() const;
    MediaBufferProtocol* mediaBuffer() const;
    bool isMediaBuffered() const;
    bool supportsProgress() const;
    void setProgress(double progress);
    double getProgress() const;
    // The progress in steps of 1/`steps`.
    double getProgressWith(int32_t steps) const;
    void restart();

    // --- Transport: each setter tells the current clock, then remembers the state ---
    void syncPlayState();
    void play(bool playing, bool forward);
    void fastForward(bool held);
    bool isFastForward() const;
    void rewind(bool held);
    bool isRewind() const;
    void setPlayRate(double rate);
    double playRate() const;
    void looping(bool enabled);

    float beat() const;
    void setBeat(float beat);

private:
    static constexpr int kLoadPollMilliseconds = 20;

    Size sourceSize() const;
    // Creates a source for `path` with the deck's context, budgets and allocator; null when none.
    std::shared_ptr<MediaSource> createSource(const std::string& path, Size size) const;
    void sendCompleteLoad();
    // One look at the source being opened: once its opening ended it takes over, or it is let
    // go and the reason is told.
    void pollOpeningSource();
    void dropOpeningSource();
    void noteLoadFailure(const std::string& path, const std::string& reason);

    // Main thread.
    Action _onEjectAction;
    Action _onCompleteLoadAction;
    platform::PollTimer _loadTimer{kLoadPollMilliseconds, [this] { pollDeckLoadTimer(); }};

    std::atomic<RenderContext*> _glContext{nullptr};
    std::atomic<uint32_t> _videoMemorySize{32};
    std::atomic<uint64_t> _cacheSize{100};
    // Lent to every source of this deck.
    const std::shared_ptr<PixelBufferAllocator> _pixelBufferAllocator;

    MediaSourceSlot _slot;

    std::atomic<bool> _hasSeparateDisplayThread{true};
    std::atomic<bool> _isLoadedInDisplayThread{false};
    std::optional<std::string> _loadFailure;  // main thread
    // The source being opened beside the playing one, and its path (main thread).
    std::shared_ptr<MediaSource> _openingSource;
    std::string _openingPath;

    std::atomic<bool> _fastForward{false};
    std::atomic<bool> _rewind{false};
    std::atomic<bool> _playing{true};
    std::atomic<bool> _playingForwards{true};
    std::atomic<double> _playRate{1.0};
    std::atomic<bool> _looping{true};
    std::atomic<float> _beat{0.0f};
};

}  // namespace prasket
