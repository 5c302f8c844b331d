// Frames per second of an offline movie export at 1280 x 720: a 4 s recording of deck A playing a
// 1920 x 1080 H.264 clip, re-rendered through the renderer on the headless EGL context, packed,
// read back and encoded with libx264 (very fast preset, rate factor 23) into a QuickTime movie at
// 30 frames a second. Against it, in the same run, the ffmpeg command line encodes the same
// frames (the export's packed 4:2:2 pictures, kept as a raw file) with the same codec settings.
// "fps" is each side's frames per second; "export_ratio" (on the ffmpeg line) is the export's speed over ffmpeg's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchClip.h"
#include "QtBenchmarkMain.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/FrameRasteriserThreads.h"
#include "app/RecordingExport.h"
#include "media/VideoSource.h"
#include "recording/RecordingManager.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "support/DeckRecording.h"
#include "support/EglContext.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kRecordingSeconds = 4.0;

double exportFramesPerSecond = 0.0;

fs::path benchFolder()
{
    return fs::path(PRASKET_BENCH_MEDIA_DIR) / "movie-export";
}

// Deck A plays the clip from its start for the whole recording.
fs::path writeRecording(const std::string& clip)
{
    fs::create_directories(benchFolder());
    const fs::path path = benchFolder() / "bench.PrasketPerformance";
    test::writeDeckRecording(path.string(), clip, kRecordingSeconds, kWidth, kHeight);
    return path;
}

struct ExportRig {
    ExportRig()
    {
        // As the program does, unless LP_NUM_THREADS is set.
        chooseRasteriserThreads();
        context = std::make_shared<test::EglContext>();
        context->makeCurrent();
        InitOpenGLInfo();
        VideoSource::load();
        renderer = std::make_unique<OpenGLRenderer>();
        for (unsigned index = 0; index < 2; ++index) {
            decks[index] = std::make_shared<Deck>();
            deckManager.setDeck(decks[index], index);
        }
        context->doneCurrent();
    }
    ~ExportRig()
    {
        for (auto& deck : decks)
            deck->ejectMedia();
        context->makeCurrent();
        renderer.reset();
    }

    std::shared_ptr<test::EglContext> context;
    std::unique_ptr<OpenGLRenderer> renderer;
    std::shared_ptr<Deck> decks[2];
    DeckManager deckManager;
    RecordingManager recordings;
};

void BM_MovieExport(benchmark::State& state)
{
    const std::string clip = bench::h264Clip1080p(PRASKET_BENCH_MEDIA_DIR, 6);
    if (clip.empty()) return state.SkipWithError("ffmpeg could not make the clip");
    const fs::path recording = writeRecording(clip);
    ExportRig rig;
    RecordingExportParts parts;
    parts.recordings = &rig.recordings;
    parts.decks = &rig.deckManager;
    parts.renderer = rig.renderer.get();
    parts.context = rig.context;
    RecordingExportRequest request;
    request.recordingPath = recording.string();
    request.moviePath = (benchFolder() / "export.mov").string();
    request.width = kWidth;
    request.height = kHeight;
    request.enableFrameBlending = false;
    int64_t frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const MovieExporter::Result result = exportRecording(parts, request);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (result.outcome != MovieExporter::Outcome::Finished) return state.SkipWithError(result.error.c_str());
        frames += result.frames;
    }
    exportFramesPerSecond = double(frames) / seconds;
    state.counters["fps"] = exportFramesPerSecond;
}

// The export's own frames, decoded back to packed 4:2:2 once (not timed), encoded by ffmpeg.
void BM_PlainFFmpegEncode(benchmark::State& state)
{
    const fs::path movie = benchFolder() / "export.mov";
    const fs::path raw = benchFolder() / "frames.uyvy";
    if (bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie.string(), "-f", "rawvideo",
                           "-pix_fmt", "uyvy422", raw.string()}) != 0)
        return state.SkipWithError("no exported movie to take the frames from");
    const int64_t frames = int64_t(fs::file_size(raw) / (int64_t(kWidth) * kHeight * 2));
    double seconds = 0.0;
    int64_t encoded = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const int status = bench::runProgram({"ffmpeg",
                                              "-nostdin",
                                              "-v",
                                              "error",
                                              "-y",
                                              "-f",
                                              "rawvideo",
                                              "-pix_fmt",
                                              "uyvy422",
                                              "-s",
                                              std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                              "-framerate",
                                              "30",
                                              "-i",
                                              raw.string(),
                                              "-c:v",
                                              "libx264",
                                              "-preset",
                                              "veryfast",
                                              "-crf",
                                              "23",
                                              "-pix_fmt",
                                              "yuv420p",
                                              "-movflags",
                                              "+faststart",
                                              (benchFolder() / "plain.mov").string()});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (status != 0) return state.SkipWithError("ffmpeg failed");
        encoded += frames;
    }
    const double plain = double(encoded) / seconds;
    state.counters["fps"] = plain;
    if (plain > 0.0) state.counters["export_ratio"] = exportFramesPerSecond / plain;
}

BENCHMARK(BM_MovieExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlainFFmpegEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace prasket

PRASKET_QT_BENCHMARK_MAIN()
