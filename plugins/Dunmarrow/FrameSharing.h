// Frame sharing with other programs on this machine through PipeWire. A frame-sharing server is
// one PipeWire video source stream; other programs (a streaming or recording tool, another visual
// program) find it in the PipeWire graph by its name and receive its frames.
//
// Threads: servers are created, fed and stopped on the thread that drives the renderer, with the
// host's GL context current (ending at quit comes from the main thread while no frame runs). The
// PipeWire side runs on the connection's own loop thread; what the two share is guarded by the
// connection's loop lock, except the has-clients answer, which is an atomic flag so that a server
// nobody receives from costs no lock.
#pragma once

#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "sdk/PrasketPlugin.h"

struct pw_thread_loop;
struct pw_core;
struct pw_context;

namespace prasket::dunmarrow {

// Work done by publishing since the program started, over every server: frames read back from
// GL, times the publish lock was taken, frames handed to PipeWire, frames dropped because no
// PipeWire buffer was free or the format was still being agreed.
struct PublishCounters {
    std::atomic<uint64_t> readBacks{0};
    std::atomic<uint64_t> locksTaken{0};
    std::atomic<uint64_t> framesQueued{0};
    std::atomic<uint64_t> framesDropped{0};
};
PublishCounters& publishCounters();

// One connection to the PipeWire daemon with its own loop thread, shared by the servers of one
// plug-in.
class FrameSharingConnection {
public:
    // Null when no PipeWire daemon answers.
    static std::shared_ptr<FrameSharingConnection> connect(const std::string& clientName);
    ~FrameSharingConnection();
    FrameSharingConnection(const FrameSharingConnection&) = delete;
    FrameSharingConnection& operator=(const FrameSharingConnection&) = delete;

    // False once the daemon has gone away; servers made on it then never get clients.
    bool alive() const { return _alive.load(std::memory_order_relaxed); }
    void lock();
    void unlock();

    pw_thread_loop* loop() const { return _loop; }
    pw_core* core() const { return _core; }

private:
    struct Impl;
    FrameSharingConnection() = default;

    pw_thread_loop* _loop = nullptr;
    pw_context* _context = nullptr;
    pw_core* _core = nullptr;
    std::unique_ptr<Impl> _impl;
    std::atomic<bool> _alive{true};
};

class FrameSharingServer {
public:
    // A server announced under the name: a PipeWire video source (BGRA, BGRx, RGBA or RGBx at the
    // frame size, frames at the rate they are published). Null when the stream cannot be made.
    static std::unique_ptr<FrameSharingServer> create(std::shared_ptr<FrameSharingConnection> connection,
                                                      const std::string& name, void* context);
    // Stops the server when it was not stopped.
    ~FrameSharingServer();
    FrameSharingServer(const FrameSharingServer&) = delete;
    FrameSharingServer& operator=(const FrameSharingServer&) = delete;

    const std::string& name() const { return _name; }
    // The GL context handle the server was created with.
    void* context() const { return _context; }

    // The size of the frames to come. Asks for a new format only when it changed; takes no lock.
    void offerSize(uint32_t width, uint32_t height);
    // True while at least one other program receives from this server. Takes no lock.
    bool hasClients() const;

    // The lock to hold around publish.
    void lock();
    void unlock();
    // Reads the region of the texture back (into a pixel-buffer object, so this thread never
    // waits for the read) and hands the previously read frame to the receiving programs, rows
    // top first: a texture that is not flipped has its first row at the bottom, as GL stores it.
    // Frames whose size differs from the agreed format are dropped until the new format is agreed.
    void publish(GLuint texture, GLenum target, PluginRect region, uint32_t width, uint32_t height, bool flipped);

    // The server stops offering frames and leaves the PipeWire graph. Frees its GL objects, so
    // the host's context must be current when any were made.
    void stop();

private:
    struct Impl;
    FrameSharingServer() = default;

    std::string _name;
    void* _context = nullptr;
    std::shared_ptr<FrameSharingConnection> _connection;
    std::unique_ptr<Impl> _impl;
};

}  // namespace prasket::dunmarrow
