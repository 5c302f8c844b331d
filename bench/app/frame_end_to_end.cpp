// Frames per second of whole frames: two decks playing the same 1920 x 1080 H.264 clip through the
// frame loop (mixer half, records, source preparation, the renderer with the program's own stages
// and units and the default transition at mix 0.5) into a view on the headless EGL context, frame
// blending off but in "frame_blending". BM_FrameEndToEnd: a 1280 x 720 view and nothing else
// reading the mix. BM_PerformerFrame: the frame performers run, a 1920 x 1080 view with the main
// window's three previews (decks A and B and the output, 288 x 216 each, as the main window's
// default size gives them) drawn every frame; "dissolve" with the default transition, "wipe_effect"
// with Wipe H and the Sepia Tone effect on deck A ("wipe_effect_blending" with Invert and frame blending
// on, the launched program's benchmark set-up), "previews_hidden" the default transition with
// the main window hidden, "frame_blending" the default transition with frame blending on (the
// program's default) and the display link stepped by half the clip's frame period, as a 60 Hz
// projector steps a 30 fps clip, so that every frame blends the clip's two pictures. Otherwise the
// display link is stepped by hand by the clip's own frame period, so that both decks show a new
// picture every frame, as a filter graph that mixes the two clips does; each frame waits (in the
// timed loop) until both decks' pictures are decoded, and ends with glFinish. The first second (the
// GL driver compiling shaders, the decoders' first fill) runs before the timed loop. "new" is the
// share of deck frames that showed a picture other than the frame before; "allocs" the C++ heap
// allocations one frame makes on the frame thread; "cpu_ms" the processor time of all the program's
// threads for one frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <QCoreApplication>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "BenchClip.h"
#include "QtBenchmarkMain.h"
#include "app/BuiltInUnitSources.h"
#include "app/Deck.h"
#include "app/FrameServices.h"
#include "app/DeckManager.h"
#include "app/FrameLoop.h"
#include "app/FrameRasteriserThreads.h"
#include "media/VideoSource.h"
#include "platform/DisplayLock.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/RenderAttributes.h"
#include "render/UnitStages.h"
#include "media/MediaSourceBuffer.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

constexpr long kWarmUpFrames = 30;
constexpr int64_t kClipFramePeriod = 1'000'000'000 / 30;

std::string clipPath()
{
    return bench::h264Clip1080p(PRASKET_BENCH_MEDIA_DIR, 30);
}

// The output view or a preview: a framebuffer of its size on the EGL context.
class ViewContext : public RenderContext {
public:
    ViewContext(test::EglContext& context, int width, int height) : context_(context), width_(width), height_(height)
    {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture_);
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE, texture_, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    bool makeCurrent() override
    {
        const bool current = context_.makeCurrent();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, width_, height_);
        return current;
    }
    void doneCurrent() override { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
    void swapBuffers() override { glFinish(); }

private:
    test::EglContext& context_;
    int width_, height_;
    GLuint texture_ = 0, framebuffer_ = 0;
};

// The main window's three previews at its default size, shown.
class ShownPreviews : public PreviewHost {
public:
    static constexpr Size kSize{288.0, 216.0};
    std::optional<std::array<Size, 3>> previewSizes() override { return std::array<Size, 3>{kSize, kSize, kSize}; }
    bool previewsVisible() override { return true; }
};

class ChosenTransition : public TransitionSlot {
public:
    explicit ChosenTransition(uint32_t tag) : tag_(tag) {}
    uint32_t SAFESelectTag() override { return tag_; }
    double SAFEValue1() override { return 0.5; }

private:
    uint32_t tag_;
};

// An effect slot with one effect at full mix.
class ChosenEffect : public EffectSlot {
public:
    explicit ChosenEffect(uint16_t tag) : tag_(tag) {}
    uint16_t SAFESelectTag() override { return tag_; }
    double SAFEMix() override { return 1.0; }
    double SAFECalculateValue1() override { return 0.5; }
    double SAFECalculateValue2() override { return 0.5; }

private:
    uint16_t tag_;
};

struct Configuration {
    int width = 1280, height = 720;
    bool previews = false;
    uint32_t transitionTag = 1;  // Dissolve
    uint16_t effectOnDeckA = 0;  // none
    bool frameBlending = false;
};

double processCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

platform::DisplayLinkTimeStamp stamp(int64_t nanoseconds)
{
    platform::DisplayLinkTimeStamp result;
    result.videoTime = nanoseconds;
    result.videoTimeScale = platform::DisplayLinkTimeStamp::kNanosecondTimeScale;
    result.flags = platform::DisplayLinkTimeStamp::kVideoTimeValid;
    return result;
}

void runFrames(benchmark::State& state, const Configuration& configuration)
{
    const std::string clip = clipPath();
    if (clip.empty()) return state.SkipWithError("ffmpeg could not make the clip");
    // As the program does, unless LP_NUM_THREADS is set.
    const unsigned rasteriserThreads = chooseRasteriserThreads();
    test::EglContext egl;
    if (!egl.valid() || !egl.makeCurrent()) return state.SkipWithError("no EGL context");
    InitOpenGLInfo();
    VideoSource::load();
    auto view = std::make_shared<ViewContext>(egl, configuration.width, configuration.height);
    OpenGLRenderer renderer;
    renderer.setOpenGLContext(view);
    ShownPreviews previews;
    if (configuration.previews) {
        const int w = int(ShownPreviews::kSize.width), h = int(ShownPreviews::kSize.height);
        for (uint32_t deck = 0; deck < 2; ++deck)
            renderer.setPreviewContext(std::make_shared<ViewContext>(egl, w, h), deck);
        renderer.setPreviewContextForMix(std::make_shared<ViewContext>(egl, w, h), 0);
    }
    ChosenTransition transition(configuration.transitionTag);
    ChosenEffect effect(configuration.effectOnDeckA);
    // The program's own units: the default transition is its Dissolve unit.
    renderer.setStages(std::make_unique<UnitStages>(builtInUnitSources()));
    platform::DisplayLock displayLock;
    FrameLoop loop;
    DeckManager decks;
    std::shared_ptr<Deck> deck[2];
    for (unsigned index = 0; index < 2; ++index) {
        deck[index] = std::make_shared<Deck>();
        deck[index]->setCompleteLoadAction(
            ActionObject<Deck>::actionObject([&loop, index](Deck* d) { loop.takeMediaSource(index, *d); }));
        deck[index]->setEjectAction(
            ActionObject<Deck>::actionObject([&loop, index](Deck* d) { loop.beginLoadingMediaSource(index, *d); }));
        decks.setDeck(deck[index], index);
    }
    decks.setIsSmoothed(false);
    decks.setSmoothedMix(0.5);
    FrameLoopParts parts;
    parts.mixer.deckManager = &decks;
    parts.renderer = &renderer;
    parts.displayLock = &displayLock;
    parts.mainThreadContext = view.get();
    parts.mixer.services.transitionManager = &transition;
    if (configuration.effectOnDeckA != 0) parts.mixer.services.fxManagers[0] = &effect;
    if (configuration.previews) parts.mixer.services.previews = &previews;
    loop.setParts(parts);
    loop.setOutputTarget(view, {double(configuration.width), double(configuration.height)});
    loop.renderSettings().enableFrameBlending = configuration.frameBlending;
    const int64_t step = configuration.frameBlending ? kClipFramePeriod / 2 : kClipFramePeriod;
    for (auto& d : deck)
        d->loadMedia(clip);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(loop.source(0) && loop.source(1)) && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!loop.source(0) || !loop.source(1)) return state.SkipWithError("the decks did not load");

    int64_t now = 1'000'000'000;
    VideoSource* video[2] = {dynamic_cast<VideoSource*>(loop.source(0).get()),
                             dynamic_cast<VideoSource*>(loop.source(1).get())};
    if (!video[0] || !video[1]) return state.SkipWithError("the decks hold no video sources");
    // Waits until both decks hold the picture of the coming frame, so that every frame is a new
    // picture on both (the decoders' time counts, as a filter graph's does).
    auto awaitPictures = [&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (VideoSource* source : video) {
            MediaSourceBuffer* ring = source->frameRing();
            for (;;) {
                source->lockObject();
                const double time = source->timeSource()->mediaRenderTime() + kClipFramePeriod * 1e-9;
                source->unlockObject();
                ring->lockObject();
                const bool held = ring->hasFrame(ring->sampleNumForTime(time));
                ring->unlockObject();
                if (held || std::chrono::steady_clock::now() > give_up) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    };
    uint64_t shown[2] = {0, 0};
    auto frame = [&] {
        now += step;
        displayLock.tryLock();
        loop.renderGL(stamp(now + step), stamp(now), now * 1e-9);
        displayLock.unlock();
    };
    for (long i = 0; i < kWarmUpFrames; ++i) {
        awaitPictures();
        frame();
    }
    for (unsigned channel = 0; channel < 2; ++channel)
        shown[channel] = video[channel]->frameNumber();
    long newPictures = 0, deckFrames = 0, allocations = 0;
    double waited = 0;
    const double cpuStart = processCPUSeconds();
    for (auto _ : state) {
        const auto waitStart = std::chrono::steady_clock::now();
        awaitPictures();
        waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
        bench::startCountingAllocations();
        frame();
        allocations += bench::stopCountingAllocations();
        for (unsigned channel = 0; channel < 2; ++channel) {
            const uint64_t number = video[channel]->frameNumber();
            newPictures +=
                number != shown[channel] && loop.lastRenderAttributes()->channelAttributes(channel)->preparedFrames > 0;
            shown[channel] = number;
        }
        deckFrames += 2;
    }
    const double cpu = processCPUSeconds() - cpuStart;
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The processor time of all the program's threads (decoders, rasteriser) for one frame: the
    // frame's work, which the machine's other load changes less than the frame's wall time.
    state.counters["cpu_ms"] = state.iterations() ? 1e3 * cpu / double(state.iterations()) : 0.0;
    // Time spent waiting for the decoders (in each frame's time).
    state.counters["decode_wait_ms"] = state.iterations() ? 1e3 * waited / double(state.iterations()) : 0.0;
    state.counters["new"] = deckFrames ? double(newPictures) / double(deckFrames) : 0.0;
    state.counters["lp_threads"] = double(rasteriserThreads);
    state.counters["allocs"] = state.iterations() ? double(allocations) / double(state.iterations()) : 0.0;
    egl.makeCurrent();
    for (auto& d : deck)
        d->ejectMedia();
}

void BM_FrameEndToEnd(benchmark::State& state)
{
    runFrames(state, Configuration{});
}

void BM_PerformerFrame(benchmark::State& state, bool previews, uint32_t transitionTag, uint16_t effectOnDeckA,
                       bool frameBlending = false)
{
    runFrames(state, Configuration{1920, 1080, previews, transitionTag, effectOnDeckA, frameBlending});
}

BENCHMARK(BM_FrameEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK_CAPTURE(BM_PerformerFrame, dissolve, true, 1, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
// Wipe H (tag 9) and Sepia Tone (tag 4) on deck A.
BENCHMARK_CAPTURE(BM_PerformerFrame, wipe_effect, true, 9, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);
// The same with frame blending on, as performers have it, and Invert (tag 1) as the launched
// program's benchmark chooses.
BENCHMARK_CAPTURE(BM_PerformerFrame, wipe_effect_blending, true, 9, 1, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);
BENCHMARK_CAPTURE(BM_PerformerFrame, frame_blending, true, 1, 0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);
// The main window hidden: nothing reads the mix.
BENCHMARK_CAPTURE(BM_PerformerFrame, previews_hidden, false, 1, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5.0);

}  // namespace
}  // namespace prasket

PRASKET_QT_BENCHMARK_MAIN()
