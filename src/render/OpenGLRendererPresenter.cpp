#include "render/OpenGLRendererPresenter.h"

#include <chrono>

#include "render/GLTurn.h"

namespace prasket {

namespace {

// Long enough for any frame's pictures; a fence that never passes (a lost context) does not stop
// the previews for good.
constexpr GLuint64 kFenceWaitNanoseconds = 1'000'000'000;

bool sameOwner(const std::weak_ptr<RenderContext>& a, const std::shared_ptr<RenderContext>& b)
{
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

PreviewPresenter::PreviewPresenter(std::mutex* surfaceLock) : _surfaceLock(surfaceLock)
{
    _readFramebuffers.reserve(kPreviews * 2);
    _droppedFences.reserve(kSets * 2);
    _deleting.reserve(kSets * 2);
    _released.reserve(kPreviews * kSets);
    _releasing.reserve(kPreviews * kSets);
    _thread = std::thread([this] { run(); });
}

PreviewPresenter::~PreviewPresenter()
{
    {
        std::lock_guard guard(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

int PreviewPresenter::freeSet()
{
    std::lock_guard guard(_mutex);
    const int waiting = _waiting ? _waiting->set : -1;
    // The one after the set last handed over, so that consecutive frames take different sets.
    for (int step = 1; step <= kSets; ++step) {
        const int set = (_lastHanded + step + kSets) % kSets;
        if (set != waiting && set != _showing) return set;
    }
    return 0;  // not reached: with three sets one is always free
}

void PreviewPresenter::present(int set, Pictures pictures, GLsync drawn)
{
    GLsync replaced = nullptr;
    {
        std::lock_guard guard(_mutex);
        if (_waiting) {
            replaced = _waiting->drawn;
            _dropped.fetch_add(1, std::memory_order_relaxed);
        }
        _waiting = Frame{set, std::move(pictures), drawn};
        _lastHanded = set;
        _releasing.swap(_released);
        _deleting.swap(_droppedFences);
    }
    _wake.notify_one();
    // On the drawing thread, whose context is current; the contexts let go here too.
    if (replaced) glDeleteSync(replaced);
    for (GLsync fence : _deleting)
        glDeleteSync(fence);
    _deleting.clear();
    _releasing.clear();
}

void PreviewPresenter::quiesce()
{
    std::unique_lock lock(_mutex);
    if (_waiting) {
        _droppedFences.push_back(_waiting->drawn);
        _waiting.reset();
    }
    _idle.wait(lock, [&] { return _showing < 0; });
}

void PreviewPresenter::run()
{
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [&] { return _stop || _waiting; });
            if (_stop) break;
        }
        // Shown between two frames, never beside one: the driver cannot take GL on two threads at
        // once. The turn comes before the set is marked as showing, so that a thread that holds
        // the turn and waits in quiesce() never waits for this one.
        glturn::Hold turn;
        Frame frame;
        {
            std::lock_guard guard(_mutex);
            if (_stop) break;
            if (!_waiting) continue;  // dropped while the turn was waited for
            frame = std::move(*_waiting);
            _waiting.reset();
            _showing = frame.set;
        }
        show(frame);
        {
            std::lock_guard guard(_mutex);
            _showing = -1;
            for (Picture& picture : frame.pictures)
                if (picture.context) _released.push_back(std::move(picture.context));
        }
        _idle.notify_all();
        _shown.fetch_add(1, std::memory_order_relaxed);
    }
    std::lock_guard guard(_mutex);
    _showing = -1;
    _idle.notify_all();
}

void PreviewPresenter::show(Frame& frame)
{
    bool drawn = false;
    for (const Picture& picture : frame.pictures) {
        if (!picture.context) continue;
        // The window's native surface stays while it is drawn into and swapped.
        std::unique_lock<std::mutex> surface;
        if (_surfaceLock) surface = std::unique_lock(*_surfaceLock);
        // A context whose window is gone (or going) is skipped.
        if (!picture.context->makeCurrent()) continue;
        if (!drawn) {
            // The pictures were drawn by another context of the share group.
            drawn = true;
            if (frame.drawn) {
                glClientWaitSync(frame.drawn, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds);
                glDeleteSync(frame.drawn);
                frame.drawn = nullptr;
            }
        }
        if (picture.texture == 0 || !copyPicture(picture, picture.context)) {
            PreparePreviewState(picture.previewSize);
            if (picture.texture != 0) {
                // Drawn texel on pixel: the same pixels as the copy.
                glDisable(GL_TEXTURE_2D);
                glEnable(GL_TEXTURE_RECTANGLE);
                glDepthMask(GL_FALSE);
                glBindTexture(picture.target, picture.texture);
                const float x0 = float(picture.sourceX);
                const float w = float(picture.previewSize.width), h = float(picture.previewSize.height);
                glBegin(GL_QUADS);
                glTexCoord2f(x0, 0.0f);
                glVertex2f(0.0f, 0.0f);
                glTexCoord2f(x0, h);
                glVertex2f(0.0f, h);
                glTexCoord2f(x0 + w, h);
                glVertex2f(w, h);
                glTexCoord2f(x0 + w, 0.0f);
                glVertex2f(w, 0.0f);
                glEnd();
                glBindTexture(picture.target, 0);
                glDepthMask(GL_TRUE);
            }
        }
        // The set's picture is read once this passes: only then may a frame draw into it again.
        GLsync read = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        glFlush();
        picture.context->swapBuffers();
        if (read) {
            glClientWaitSync(read, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds);
            glDeleteSync(read);
        }
        picture.context->doneCurrent();
    }
    // No preview could be drawn: the frame thread deletes the fence.
    if (frame.drawn) {
        std::lock_guard guard(_mutex);
        _droppedFences.push_back(frame.drawn);
    }
}

// Copied into the preview's framebuffer without drawing, where the software rasteriser can; false
// when it cannot be copied (a multisampled preview).
bool PreviewPresenter::copyPicture(const Picture& picture, const std::shared_ptr<RenderContext>& context)
{
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers != 0) return false;
    GLuint read = 0;
    for (auto it = _readFramebuffers.begin(); it != _readFramebuffers.end();) {
        if (it->context.expired()) {
            // Its context is gone, and the name with it.
            it = _readFramebuffers.erase(it);
            continue;
        }
        if (sameOwner(it->context, context)) read = it->name;
        ++it;
    }
    if (read == 0) {
        glGenFramebuffers(1, &read);
        _readFramebuffers.push_back({context, read});
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, picture.target, picture.texture, 0);
    const GLint x = picture.sourceX, w = GLint(picture.previewSize.width), h = GLint(picture.previewSize.height);
    glBlitFramebuffer(x, 0, x + w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The texture is left unattached, so that deleting it in another context frees it.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, picture.target, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

}  // namespace prasket
