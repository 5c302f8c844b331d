// Decode-ahead throughput of one video source filling its frame ring from a 1920x1080 H.264
// clip, against a plain FFmpeg decode loop of the same file with the same decoder settings, in
// the same run. Frames per second are reported as counters; "ratio" (on the source's line) is
// the source's rate over the plain loop's.
//
// Real-time play: a source with a deck's default cache (500 MiB) on a 1080p clip in 60-frame
// groups with B-frames, its clock stepped at 60 Hz of wall time at a given speed (x10 in the
// argument), after the first fill and two seconds of forward play, so that a change of direction
// is part of the run. For 600 ticks: "missed" the ticks whose frame was not in the ring when the
// tick asked for it, "freeze_ms" the longest run of such ticks, "packets/tick" the packets the
// decoder was fed per tick and "cores" the process's CPU time over the wall time.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchClip.h"
#include "media/MediaSourceBuffer.h"
#include "media/PixelBufferAllocator.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "media/TimeSource.h"
#include "media/VideoSource.h"

namespace {

constexpr int kFrames = 240;        // 8 s at 30 frames per second
double plainFramesPerSecond = 0.0;  // the plain loop's, measured first

std::string clipPath()
{
    return prasket::bench::h264Clip1080p(PRASKET_BENCH_MEDIA_DIR, kFrames / 30);
}

// The same decoder settings as the video source's.
AVCodecContext* openDecoder(AVFormatContext* format, int stream)
{
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    context->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    avcodec_open2(context, codec, nullptr);
    return context;
}

void PlainFFmpegDecodeLoop(benchmark::State& state)
{
    const std::string path = clipPath();
    if (path.empty()) return state.SkipWithError("ffmpeg could not make the clip");
    int64_t frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        // Opening is left out, as it is for the source (whose opening thread also copies the
        // sample table).
        state.PauseTiming();
        AVFormatContext* format = nullptr;
        avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        AVCodecContext* decoder = openDecoder(format, stream);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(decoder, frame) == 0) {
                ++frames;
                av_frame_unref(frame);
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            drain();
        }
        avcodec_send_packet(decoder, nullptr);
        drain();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        avformat_close_input(&format);
    }
    plainFramesPerSecond = static_cast<double>(frames) / std::max(seconds, 1e-9);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// Opens a source, then keeps its play head half a look-ahead behind the newest decoded frame,
// so that the decode thread always has work, until every frame has been in the ring.
void VideoSourceDecodeAhead(benchmark::State& state)
{
    const std::string path = clipPath();
    if (path.empty()) return state.SkipWithError("ffmpeg could not make the clip");
    prasket::VideoSource::load();
    auto allocator = std::make_shared<prasket::PixelBufferAllocator>();
    int64_t frames = 0;
    uint64_t packets = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_shared<prasket::VideoSource>(path);
        source->setCacheSize(2000);
        source->setPixelBufferAllocator(allocator);
        while (!source->isMediaAlmostReady())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        source->completeLoad();
        prasket::MediaSourceBuffer* ring = source->frameRing();
        const prasket::QuickTimeSampleTableHelper* table = source->sampleTable();
        const int64_t last = table->numSamples();
        // Behind the newest frame by less than the planner's look-ahead, so it keeps planning.
        const int64_t lead = std::min(ring->bufferSize() / 5, 60) / 2;
        int64_t head = 1;
        while (head < last) {
            source->setMediaTime(table->showTimeForFrame(head), prasket::kTimeLogicAbsolute, 0.0,
                                 prasket::kTimeLogicAbsolute, 8.0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            head = std::max<int64_t>(head, head + ring->infoFramesForward() - lead);
            if (ring->infoFramesForward() + head >= last) break;
        }
        while (ring->infoFramesForward() + head < last)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        frames += last;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        source->prepareForEject();
        packets += source->packetsDecoded();
        source->mainThreadDealloc();
        source.reset();
        state.ResumeTiming();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    // Above 1 when groups of pictures were decoded again (a seek where the decoder could have
    // read straight on).
    if (plainFramesPerSecond > 0.0)
        state.counters["ratio"] = static_cast<double>(frames) / std::max(seconds, 1e-9) / plainFramesPerSecond;
    state.counters["packets/frame"] = static_cast<double>(packets) / static_cast<double>(std::max<int64_t>(frames, 1));
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void RealTimePlay(benchmark::State& state)
{
    const double speed = double(state.range(0)) / 10.0;
    const std::string path = prasket::bench::h264Clip1080p(PRASKET_BENCH_MEDIA_DIR, 30, 60);
    if (path.empty()) return state.SkipWithError("ffmpeg could not make the clip");
    prasket::VideoSource::load();
    constexpr int kTicks = 600, kLeadInTicks = 120;
    constexpr auto kTick = std::chrono::nanoseconds(1'000'000'000 / 60);
    double missed = 0, freezeTicks = 0, packets = 0, cores = 0;
    for (auto _ : state) {
        auto source = std::make_shared<prasket::VideoSource>(path);
        source->setCacheSize(500);
        while (!source->isMediaAlmostReady())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        source->completeLoad();
        prasket::MediaSourceBuffer* ring = source->frameRing();
        // Backwards from near the end, forwards from near the start; either way two seconds of
        // forward play come first.
        double time = speed < 0 ? 26.0 : 2.0;
        auto step = [&](double velocity) {
            time += velocity / 60.0;
            source->setMediaTime(time, prasket::kTimeLogicAbsolute, 0.0, prasket::kTimeLogicAbsolute, velocity);
            ring->lockObject();
            const bool shown = ring->hasFrame(ring->sampleNumForTime(time));
            ring->unlockObject();
            return shown;
        };
        // The first fill: the play head's frame and a second ahead of it.
        step(0.0);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limit &&
               !(step(0.0) && ring->infoFramesForward() >= std::min(ring->bufferSize() / 4, 30)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto tick = std::chrono::steady_clock::now();
        for (int i = 0; i < kLeadInTicks; ++i) {
            std::this_thread::sleep_until(tick += kTick);
            step(1.0);
        }
        const uint64_t packetsBefore = source->packetsDecoded();
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        int run = 0, longest = 0, misses = 0;
        for (int i = 0; i < kTicks; ++i) {
            std::this_thread::sleep_until(tick += kTick);
            if (step(speed)) {
                run = 0;
            } else {
                ++misses;
                longest = std::max(longest, ++run);
            }
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        packets += double(source->packetsDecoded() - packetsBefore) / kTicks;
        cores += (cpuSeconds() - cpuBefore) / wall;
        missed += misses;
        freezeTicks = std::max(freezeTicks, double(longest));
        source->prepareForEject();
        source->mainThreadDealloc();
    }
    const double runs = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["missed"] = missed / runs;
    state.counters["freeze_ms"] = freezeTicks * 1000.0 / 60.0;
    state.counters["packets/tick"] = packets / runs;
    state.counters["cores"] = cores / runs;
}

BENCHMARK(PlainFFmpegDecodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(VideoSourceDecodeAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(RealTimePlay)
    ->ArgName("speed_x10")
    ->Arg(10)
    ->Arg(-10)
    ->Arg(20)
    ->Arg(-20)
    ->Arg(-5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
