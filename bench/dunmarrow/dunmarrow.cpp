// Time on the frame thread of handing one 1280 x 720 slot to the output plug-in:
// - PublishWithoutReceiver: the server is announced but nobody receives (the usual case);
// - PublishWithReceiver: GStreamer's pipewiresrc receives every frame (through videoconvert into
//   fakesink);
// - ReadBack: the floor of the receiving case, the same picture read into a pixel-buffer object
//   and copied out of it, with no PipeWire at all.
// The counters give the frames handed to PipeWire and dropped (no free buffer) per iteration.
// PRASKET_BENCH_LOG names a file for the receiver's messages.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <cstdlib>

#include "DunmarrowPlugin.h"
#include "support/EglContext.h"
#include "support/PipeWireDaemon.h"

namespace prasket {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Describes three slots to the plug-in: 0 and 1 are titled "Channel 1" and "Channel 2", and 2, the
// one measured here, "Output".
class InitData : public OutputPluginInitData {
public:
    uint32_t numSlots() const override { return 3; }
    std::string slotTitle(uint32_t slot) const override
    {
        return slot == 2 ? "Output" : "Channel " + std::to_string(slot + 1);
    }
};

// Offers the same texture for whatever index is asked. It only borrows the texture name, which the
// fixture creates and deletes.
class RenderData : public OutputPluginRenderData {
public:
    explicit RenderData(GLuint texture) : _texture(texture) {}
    uint32_t slot() const override { return 2; }
    int32_t textureID(uint32_t) const override { return int32_t(_texture); }
    int32_t textureTarget(uint32_t) const override { return GL_TEXTURE_RECTANGLE; }
    PluginRect rect() const override { return {0, 0, kWidth, kHeight}; }

private:
    GLuint _texture;
};

struct Fixture {
    Fixture()
    {
        // The result is kept instead of ending the run, because ReadBack needs no daemon; the two
        // publishing benchmarks check it and skip themselves.
        daemonUp = daemon.start();
        // The context must be current before the first GL call below, and it stays current for the
        // benchmarks.
        context.makeCurrent();
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        // Fills the picture with a repeating byte ramp that wraps at 256: the first pixel is 0, 7,
        // 14, 21, and byte 37 is 259 - 256 = 3.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        InitData init;
        plugin = std::make_unique<dunmarrow::DunmarrowPlugin>(&init);
        // Slot 2 must agree with RenderData::slot() and with the server(2) lookups in the
        // benchmarks.
        plugin->beginUsingSlot(2);
    }
    // Takes things down in reverse order of use: the receiver process, the plug-in, the texture it
    // was given, then the daemon. The members are destroyed only after this body, so the context
    // still exists for glDeleteTextures.
    ~Fixture()
    {
        test::stopProcess(receiver);
        plugin.reset();
        glDeleteTextures(1, &texture);
        daemon.stop();
    }

    test::PipeWireDaemon daemon;
    bool daemonUp = false;
    test::EglContext context;
    GLuint texture = 0;
    std::unique_ptr<dunmarrow::DunmarrowPlugin> plugin;
    pid_t receiver = -1;
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

// `queued` and `dropped` are the running totals read before the timed loop, so the differences
// cover this run alone. With 100 queued before, 350 after and 250 iterations, the counter shows
// 1.0.
void reportCounters(benchmark::State& state, uint64_t queued, uint64_t dropped)
{
    auto& counters = dunmarrow::publishCounters();
    const double iterations = double(state.iterations());
    state.counters["queued"] = double(counters.framesQueued - queued) / iterations;
    state.counters["dropped"] = double(counters.framesDropped - dropped) / iterations;
}

void PublishWithoutReceiver(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.daemonUp || !f.plugin->server(2)) return state.SkipWithError("no PipeWire graph");
    // A receiver started by PublishWithReceiver lives on in the shared fixture, so it is stopped
    // before this case is timed.
    test::stopProcess(f.receiver);
    RenderData data(f.texture);
    for (auto _ : state)
        f.plugin->renderOutput(&data);
    // Outside the timed loop: it completes GL work still pending, so that it does not run into the
    // next measurement.
    glFinish();
}
BENCHMARK(PublishWithoutReceiver);

void PublishWithReceiver(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.daemonUp || !f.plugin->server(2)) return state.SkipWithError("no PipeWire graph");
    RenderData data(f.texture);
    // The library may call this function several times while it settles the iteration count; a
    // receiver that is already running is used again.
    if (f.receiver <= 0) {
        const long serial = f.daemon.nodeSerial("Prasket Output");
        f.receiver =
            test::spawnProcess({"gst-launch-1.0", "-q", "pipewiresrc", "target-object=" + std::to_string(serial), "!",
                                "videoconvert", "!", "fakesink", "sync=false"},
                               std::getenv("PRASKET_BENCH_LOG") ? std::getenv("PRASKET_BENCH_LOG") : "/dev/null");
        // Waits up to 400 x 25 ms = 10 s for the receiver to connect, and hands over frames
        // meanwhile. The check after the loop tells a connection from a timeout.
        for (int wait = 0; wait < 400 && !f.plugin->server(2)->hasClients(); ++wait) {
            f.plugin->renderOutput(&data);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    if (!f.plugin->server(2)->hasClients()) return state.SkipWithError("the receiver did not connect");
    auto& counters = dunmarrow::publishCounters();
    // Read after the waiting loop, so the frames handed over while connecting are not counted.
    const uint64_t queued = counters.framesQueued, dropped = counters.framesDropped;
    for (auto _ : state)
        f.plugin->renderOutput(&data);
    glFinish();
    reportCounters(state, queued, dropped);
}
BENCHMARK(PublishWithReceiver);

void ReadBack(benchmark::State& state)
{
    Fixture& f = fixture();
    GLuint framebuffer = 0, pixelBuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenBuffers(1, &pixelBuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // glReadPixels reads from a framebuffer, so the texture is attached to one as its colour
    // buffer.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, f.texture, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, pixelBuffer);
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
    std::vector<uint8_t> copy(bytes);
    for (auto _ : state) {
        // With a pixel-pack buffer bound, the last argument is an offset into that buffer, so
        // nullptr means its first byte and not a missing destination.
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        // Mapping has to wait until the read has finished, so that wait is part of the time. If
        // mapping fails, the copy is left out for that iteration.
        if (const void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
            std::memcpy(copy.data(), pixels, bytes);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        }
        benchmark::DoNotOptimize(copy.data());
    }
    // Unbound so that later pixel reads in the shared context do not take their pointers as
    // offsets into this buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteBuffers(1, &pixelBuffer);
    glDeleteFramebuffers(1, &framebuffer);
}
BENCHMARK(ReadBack);

}  // namespace
}  // namespace prasket

BENCHMARK_MAIN();
