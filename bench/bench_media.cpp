// Decode-ahead throughput of one video source filling its frame ring from a 1920x1080 H.264
// clip, against a plain FFmpeg decode loop of the same file with the same decoder settings, in
// the same run. Frames per second are reported as counters; the ratio is the source's rate over
// the plain loop's.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}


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

constexpr int kFrames = 240;  // 8 s at 30 frames per second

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
    for (auto _ : state) {
        // Opening is left out, as it is for the source (whose opening thread also copies the
        // sample table).
        state.PauseTiming();
        AVFormatContext* format = nullptr;
        avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(format, nullptr);
        const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        state.ResumeTiming();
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
        avformat_close_input(&format);
    }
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
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_shared<prasket::VideoSource>(path);
        source->setCacheSize(2000);
        source->setPixelBufferAllocator(allocator);
        while (!source->isMediaAlmostReady())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.ResumeTiming();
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
    state.counters["packets/frame"] = static_cast<double>(packets) / static_cast<double>(std::max<int64_t>(frames, 1));
}

BENCHMARK(PlainFFmpegDecodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(VideoSourceDecodeAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
