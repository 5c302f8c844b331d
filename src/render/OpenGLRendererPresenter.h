// PreviewPresenter: shows the previews' pictures on a thread of its own, after the frame that drew
// them, so that the frame thread's frame is the mix, the uploads and the output's swap. Making each
// preview's context current, drawing into its window and swapping it cost a few milliseconds a
// preview in the software rasteriser, mostly waiting (for the rasteriser, for the window system).
// The driver cannot take GL on two threads at once, so the presenter shows a set in the GL turn
// (render/GLTurn.h), between two frames: the frame thread hands the set over, lets its context go
// at the end of its frame, and its next frame waits for the presenter's copies and swaps.
//
// The frame thread draws each frame's three preview pictures, each at its preview's size, side by
// side into one framebuffer of one of kSets sets (the renderer keeps them), fences them and hands
// the set over; the presenter waits for the fence, copies each picture into its preview and swaps.
// The software rasteriser finishes every pass with all its threads meeting twice, which on a busy
// machine costs about a millisecond whatever the pass draws: one pass for the three pictures, and
// copies (which it makes without a pass) into the windows, keep that to one a frame. A set waiting to
// be shown is replaced by a newer one (that frame's previews are dropped), so no frame waits for a
// set to be shown, and with three sets one is always free: at most one waits and one is
// being shown. A preview shows a frame's pictures at most one frame after the output shows it.
//
// Threads: freeSet, present, quiesce and the counters are called by the thread that draws the
// frames (present and freeSet never wait for a set to be shown); quiesce by any thread but the
// presenter's, before the sets' framebuffers go. The surface lock (may be null) is held while a
// preview's window is drawn into: whoever takes a native surface away takes it too.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "render/Geometry.h"
#include "render/RenderContext.h"

namespace prasket {

class PreviewPresenter {
public:
    static constexpr int kSets = 3;
    static constexpr int kPreviews = 3;  // deck A, deck B, the output

    // The decode ring's counters, read as the frame drew (the preview's buffer indicator).
    struct BufferIndicator {
        bool shown = false;
        double start = 0.0, current = 0.0, end = 0.0, size = 0.0, buffered = 0.0;
    };
    // A preview's whole picture (its margins included), `previewSize` pixels of the texture from
    // (sourceX, 0), copied pixel for pixel into the preview.
    struct Picture {
        std::shared_ptr<RenderContext> context;  // null: this preview is not drawn
        Size previewSize;
        GLenum target = 0;
        GLuint texture = 0;  // 0: the preview is only cleared
        int sourceX = 0;
    };
    using Pictures = std::array<Picture, kPreviews>;

    explicit PreviewPresenter(std::mutex* surfaceLock);
    ~PreviewPresenter();
    PreviewPresenter(const PreviewPresenter&) = delete;
    PreviewPresenter& operator=(const PreviewPresenter&) = delete;

    // The set this frame may draw its pictures into: neither waiting to be shown nor being shown.
    int freeSet();
    // This frame's pictures, drawn into `set`; `drawn` is a fence after their draws, flushed (the
    // presenter deletes it). A set still waiting is dropped.
    void present(int set, Pictures pictures, GLsync drawn);
    // Drops what waits and returns once nothing is being shown.
    void quiesce();

    uint64_t framesShown() const { return _shown.load(std::memory_order_relaxed); }
    uint64_t framesDropped() const { return _dropped.load(std::memory_order_relaxed); }

private:
    struct Frame {
        int set = -1;
        Pictures pictures;
        GLsync drawn = nullptr;
    };
    // Per preview context: the framebuffer it reads the pictures through (framebuffers are not
    // shared between contexts).
    struct ReadFramebuffer {
        std::weak_ptr<RenderContext> context;
        GLuint name = 0;
    };

    void run();
    void show(Frame& frame);
    bool copyPicture(const Picture& picture, const std::shared_ptr<RenderContext>& context);

    std::mutex* _surfaceLock;
    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::optional<Frame> _waiting;  // guarded by _mutex
    int _showing = -1;              // guarded by _mutex
    int _lastHanded = -1;           // guarded by _mutex
    bool _stop = false;             // guarded by _mutex
    // The contexts of the frames shown, released by the frame thread at its next hand-over (a
    // preview's context is not destroyed on this thread). Guarded by _mutex; the frame thread's
    // own list takes them over and empties them (both keep their room).
    std::vector<std::shared_ptr<RenderContext>> _released, _releasing;
    // Fences of frames not shown, deleted by the frame thread at its next hand-over (the presenter
    // may have no context current). Guarded by _mutex; the frame thread's own list takes them.
    std::vector<GLsync> _droppedFences, _deleting;
    std::vector<ReadFramebuffer> _readFramebuffers;  // presenter thread only
    std::atomic<uint64_t> _shown{0}, _dropped{0};
    std::thread _thread;
};

// The preview's own state, shared by the renderer's previews and the presenter: default states, a
// dark grey clear, pixel projection and viewport of the preview's size.
void PreparePreviewState(Size size);
// The decode buffer's ring around the playing position, which sits in the middle of the bar.
void DrawBufferIndicator(const PreviewPresenter::BufferIndicator& indicator, Size preview);

}  // namespace prasket
