#include "FrameSharing.h"

// PipeWire's headers build their parameter objects with C idioms (compound literals, partly
// initialised structures) that the C++ warnings of this project would refuse.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#pragma GCC diagnostic pop

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>

namespace prasket::dunmarrow {

PublishCounters& publishCounters()
{
    static PublishCounters counters;
    return counters;
}

namespace {

// The size the stream offers before the host has handed it a frame.
constexpr uint32_t kDefaultWidth = 320;
constexpr uint32_t kDefaultHeight = 240;

uint64_t packSize(uint32_t width, uint32_t height)
{
    return (uint64_t(width) << 32) | height;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Four-byte formats whose bytes GL can write directly: BGRA order first, as GL reads it fastest.
// Frames come at the rate the host publishes them (variable rate 0/1).
const spa_pod* buildEnumFormat(spa_pod_builder* builder, uint32_t width, uint32_t height)
{
    spa_rectangle size = SPA_RECTANGLE(width, height);
    spa_fraction rate = SPA_FRACTION(0, 1);
    spa_fraction maxRate = SPA_FRACTION(60, 1);
    spa_fraction minRate = SPA_FRACTION(1, 1);
    spa_fraction topRate = SPA_FRACTION(1000, 1);
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRx,
                               SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_RGBx),
        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate),
        SPA_FORMAT_VIDEO_maxFramerate, SPA_POD_CHOICE_RANGE_Fraction(&maxRate, &minRate, &topRate)));
}

const spa_pod* buildBuffers(spa_pod_builder* builder, uint32_t stride, uint32_t height)
{
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
        SPA_POD_Int(int32_t(stride * height)), SPA_PARAM_BUFFERS_stride, SPA_POD_Int(int32_t(stride)),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
}

// A header on every buffer, so receivers get each frame's time without stamping it themselves.
const spa_pod* buildHeaderMeta(spa_pod_builder* builder)
{
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(int32_t(sizeof(spa_meta_header)))));
}

#pragma GCC diagnostic pop

// The frame's time on the monotonic clock that PipeWire's graph runs on, in nanoseconds.
int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

// --- connection ---

struct FrameSharingConnection::Impl {
    spa_hook coreListener{};
    pw_core_events coreEvents{};
};

std::shared_ptr<FrameSharingConnection> FrameSharingConnection::connect(const std::string& clientName)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });

    std::shared_ptr<FrameSharingConnection> connection(new FrameSharingConnection);
    connection->_impl = std::make_unique<Impl>();
    connection->_loop = pw_thread_loop_new("Dunmarrow", nullptr);
    if (!connection->_loop) return nullptr;
    connection->_context = pw_context_new(pw_thread_loop_get_loop(connection->_loop), nullptr, 0);
    if (!connection->_context || pw_thread_loop_start(connection->_loop) < 0) return nullptr;

    pw_thread_loop_lock(connection->_loop);
    connection->_core =
        pw_context_connect(connection->_context, pw_properties_new(PW_KEY_APP_NAME, clientName.c_str(), nullptr), 0);
    if (connection->_core) {
        Impl& impl = *connection->_impl;
        impl.coreEvents.version = PW_VERSION_CORE_EVENTS;
        // A broken pipe on the core means the daemon went away: no server can have clients then.
        impl.coreEvents.error = [](void* data, uint32_t id, int, int res, const char*) {
            if (id == PW_ID_CORE && res == -EPIPE)
                static_cast<FrameSharingConnection*>(data)->_alive.store(false, std::memory_order_relaxed);
        };
        pw_core_add_listener(connection->_core, &impl.coreListener, &impl.coreEvents, connection.get());
    }
    pw_thread_loop_unlock(connection->_loop);
    if (!connection->_core) return nullptr;
    return connection;
}

FrameSharingConnection::~FrameSharingConnection()
{
    if (_loop && _core) {
        pw_thread_loop_lock(_loop);
        spa_hook_remove(&_impl->coreListener);
        pw_core_disconnect(_core);
        pw_thread_loop_unlock(_loop);
    }
    if (_loop) pw_thread_loop_stop(_loop);
    if (_context) pw_context_destroy(_context);
    if (_loop) pw_thread_loop_destroy(_loop);
}

void FrameSharingConnection::lock()
{
    pw_thread_loop_lock(_loop);
}

void FrameSharingConnection::unlock()
{
    pw_thread_loop_unlock(_loop);
}

// --- server ---

struct FrameSharingServer::Impl {
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    pw_stream_events streamEvents{};
    spa_source* sizeEvent = nullptr;
    pw_loop* loop = nullptr;
    std::atomic<bool> streaming{false};

    // The size the frame thread last offered; the loop thread turns it into a new format.
    std::atomic<uint64_t> wantedSize{packSize(kDefaultWidth, kDefaultHeight)};
    uint64_t offeredSize = packSize(kDefaultWidth, kDefaultHeight);  // frame thread only

    // The agreed format (loop lock).
    bool formatAgreed = false;
    uint32_t formatWidth = 0;
    uint32_t formatHeight = 0;
    bool formatBGR = true;
    uint32_t sequence = 0;

    // Read-back ring (frame thread, under the loop lock while publishing): each publish reads
    // into one pixel-buffer object and hands over the frame read into the other one.
    struct Pending {
        bool valid = false;
        uint32_t width = 0;
        uint32_t height = 0;
        bool bgr = true;
        bool flipped = false;
        int64_t time = 0;  // when the frame was read back, monotonic nanoseconds
    };
    GLuint framebuffer = 0;
    GLuint pixelBuffers[2] = {0, 0};
    size_t pixelBufferBytes[2] = {0, 0};
    Pending pending[2];
    int next = 0;
    bool discardPending = false;  // set when the last client left (loop lock)

    void renegotiate()
    {
        const uint64_t size = wantedSize.load(std::memory_order_relaxed);
        uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[1] = {buildEnumFormat(&builder, uint32_t(size >> 32), uint32_t(size))};
        if (stream) pw_stream_update_params(stream, params, 1);
    }

    void formatChanged(const spa_pod* param)
    {
        spa_video_info_raw info{};
        if (!param || spa_format_video_raw_parse(param, &info) < 0 || info.size.width == 0 || info.size.height == 0) {
            formatAgreed = false;
            return;
        }
        formatAgreed = true;
        formatWidth = info.size.width;
        formatHeight = info.size.height;
        formatBGR = info.format == SPA_VIDEO_FORMAT_BGRA || info.format == SPA_VIDEO_FORMAT_BGRx;
        uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[2] = {buildBuffers(&builder, formatWidth * 4, formatHeight), buildHeaderMeta(&builder)};
        pw_stream_update_params(stream, params, 2);
    }

    // Copies one read-back frame into a free PipeWire buffer, rows top first, and queues it.
    void deliver(const uint8_t* pixels, const Pending& frame)
    {
        PublishCounters& counters = publishCounters();
        if (!formatAgreed || frame.width != formatWidth || frame.height != formatHeight || frame.bgr != formatBGR) {
            counters.framesDropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
        if (!buffer) {  // the receivers still hold every buffer: drop rather than wait
            counters.framesDropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        spa_data& data = buffer->buffer->datas[0];
        const uint32_t rowBytes = frame.width * 4;
        const uint32_t bytes = rowBytes * frame.height;
        if (!data.data || data.maxsize < bytes) {
            data.chunk->size = 0;
            pw_stream_queue_buffer(stream, buffer);
            counters.framesDropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        auto* target = static_cast<uint8_t*>(data.data);
        for (uint32_t row = 0; row < frame.height; ++row) {
            const uint32_t targetRow = frame.flipped ? row : frame.height - 1 - row;
            std::memcpy(target + size_t(targetRow) * rowBytes, pixels + size_t(row) * rowBytes, rowBytes);
        }
        data.chunk->offset = 0;
        data.chunk->size = bytes;
        data.chunk->stride = int32_t(rowBytes);
        data.chunk->flags = 0;
        ++sequence;
        if (auto* header = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
            header->flags = 0;
            header->offset = 0;
            header->pts = frame.time;
            header->dts_offset = 0;
            header->seq = sequence;
        }
        pw_stream_queue_buffer(stream, buffer);
        pw_stream_trigger_process(stream);
        counters.framesQueued.fetch_add(1, std::memory_order_relaxed);
    }
};

std::unique_ptr<FrameSharingServer> FrameSharingServer::create(std::shared_ptr<FrameSharingConnection> connection,
                                                               const std::string& name, void* context)
{
    if (!connection || !connection->alive()) return nullptr;
    std::unique_ptr<FrameSharingServer> server(new FrameSharingServer);
    server->_name = name;
    server->_context = context;
    server->_connection = connection;
    server->_impl = std::make_unique<Impl>();
    Impl& impl = *server->_impl;
    impl.loop = pw_thread_loop_get_loop(connection->loop());

    const std::string nodeName = "Prasket " + name;
    connection->lock();
    impl.stream = pw_stream_new(
        connection->core(), nodeName.c_str(),
        pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                          "Capture", PW_KEY_NODE_NAME, nodeName.c_str(), PW_KEY_NODE_DESCRIPTION, nodeName.c_str(),
                          PW_KEY_MEDIA_NAME, nodeName.c_str(), nullptr));
    bool connected = false;
    if (impl.stream) {
        impl.streamEvents.version = PW_VERSION_STREAM_EVENTS;
        impl.streamEvents.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*) {
            auto& self = *static_cast<Impl*>(data);
            const bool streaming = state == PW_STREAM_STATE_STREAMING;
            if (!streaming) self.discardPending = true;
            self.streaming.store(streaming, std::memory_order_relaxed);
        };
        impl.streamEvents.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
            if (id == SPA_PARAM_Format) static_cast<Impl*>(data)->formatChanged(param);
        };
        pw_stream_add_listener(impl.stream, &impl.streamListener, &impl.streamEvents, &impl);
        impl.sizeEvent = pw_loop_add_event(
            impl.loop, [](void* data, uint64_t) { static_cast<Impl*>(data)->renegotiate(); }, &impl);

        uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[1] = {buildEnumFormat(&builder, kDefaultWidth, kDefaultHeight)};
        connected =
            impl.sizeEvent &&
            pw_stream_connect(impl.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                              pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1) == 0;
    }
    connection->unlock();
    if (!connected) return nullptr;  // the destructor takes the half-made stream down
    return server;
}

FrameSharingServer::~FrameSharingServer()
{
    stop();
}

void FrameSharingServer::offerSize(uint32_t width, uint32_t height)
{
    Impl& impl = *_impl;
    const uint64_t size = packSize(width, height);
    if (width == 0 || height == 0 || size == impl.offeredSize || !impl.sizeEvent) return;
    impl.offeredSize = size;
    impl.wantedSize.store(size, std::memory_order_relaxed);
    pw_loop_signal_event(impl.loop, impl.sizeEvent);
}

bool FrameSharingServer::hasClients() const
{
    return _impl && _impl->stream && _impl->streaming.load(std::memory_order_relaxed) && _connection->alive();
}

void FrameSharingServer::lock()
{
    publishCounters().locksTaken.fetch_add(1, std::memory_order_relaxed);
    _connection->lock();
}

void FrameSharingServer::unlock()
{
    _connection->unlock();
}

void FrameSharingServer::publish(GLuint texture, GLenum target, PluginRect region, uint32_t width, uint32_t height,
                                 bool flipped)
{
    Impl& impl = *_impl;
    if (!impl.stream || width == 0 || height == 0) return;
    if (impl.discardPending) {
        impl.pending[0].valid = impl.pending[1].valid = false;
        impl.discardPending = false;
    }

    GLint previousReadFramebuffer = 0, previousPackBuffer = 0, previousPackAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousReadFramebuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &previousPackBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPackAlignment);
    if (!impl.framebuffer) {
        glGenFramebuffers(1, &impl.framebuffer);
        glGenBuffers(2, impl.pixelBuffers);
    }

    const int current = impl.next;
    const int older = current ^ 1;
    Impl::Pending& reading = impl.pending[current];
    reading.valid = false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl.framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        const size_t bytes = size_t(width) * height * 4;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, impl.pixelBuffers[current]);
        if (impl.pixelBufferBytes[current] != bytes) {
            glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
            impl.pixelBufferBytes[current] = bytes;
        }
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        reading.bgr = impl.formatBGR;
        glReadPixels(GLint(region.x), GLint(region.y), GLsizei(width), GLsizei(height), reading.bgr ? GL_BGRA : GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        reading = {true, width, height, reading.bgr, flipped, monotonicNanoseconds()};
        publishCounters().readBacks.fetch_add(1, std::memory_order_relaxed);
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);

    // The frame read one publish ago has had a whole frame to arrive, so mapping it does not wait.
    Impl::Pending& ready = impl.pending[older];
    if (ready.valid) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, impl.pixelBuffers[older]);
        if (const void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
            impl.deliver(static_cast<const uint8_t*>(pixels), ready);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        ready.valid = false;
    }
    impl.next = older;

    glPixelStorei(GL_PACK_ALIGNMENT, previousPackAlignment);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(previousPackBuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousReadFramebuffer));
}

void FrameSharingServer::stop()
{
    if (!_impl) return;
    Impl& impl = *_impl;
    if (impl.stream || impl.sizeEvent) {
        _connection->lock();
        if (impl.sizeEvent) pw_loop_destroy_source(impl.loop, impl.sizeEvent);
        impl.sizeEvent = nullptr;
        if (impl.stream) {
            spa_hook_remove(&impl.streamListener);
            pw_stream_disconnect(impl.stream);
            pw_stream_destroy(impl.stream);
            impl.stream = nullptr;
        }
        impl.streaming.store(false, std::memory_order_relaxed);
        _connection->unlock();
    }
    if (impl.framebuffer) {
        glDeleteFramebuffers(1, &impl.framebuffer);
        glDeleteBuffers(2, impl.pixelBuffers);
        impl.framebuffer = 0;
        impl.pixelBuffers[0] = impl.pixelBuffers[1] = 0;
        impl.pixelBufferBytes[0] = impl.pixelBufferBytes[1] = 0;
    }
}

}  // namespace prasket::dunmarrow
