// Frames per second of an offline movie export at 1280 x 720: a 4 s recording of deck A playing a
// 1920 x 1080 H.264 clip, re-rendered through the renderer on the headless EGL context, packed,
// read back and encoded with libx264 (very fast preset, rate factor 23) into a QuickTime movie at
// 30 frames a second. Against it, in the same rounds, the ffmpeg command line encodes the same
// frames (the export's packed 4:2:2 pictures, kept as a raw file) with the same codec settings.
// "fps" is the export's frames per second, "ffmpeg_fps" ffmpeg's (medians of the rounds), and
// "export_ratio" the median of the rounds' export speed over ffmpeg's.
#include <benchmark/benchmark.h>

#include <algorithm>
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

// The ffmpeg command line encoding `frames` (packed 4:2:2, 30 a second) as the export does; the
// seconds it took, or a negative number when it failed.
double plainEncodeSeconds(const fs::path& frames)
{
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
                                          frames.string(),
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
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return status == 0 ? seconds : -1.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Each round exports the recording and then has ffmpeg encode the same frames, so that both see
// the machine in the same state (its speed changes within minutes); the ratio is the median of
// the rounds' ratios. The frames ffmpeg encodes are the first export's, decoded back to packed
// 4:2:2 once (not timed).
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
    const fs::path raw = benchFolder() / "frames.uyvy";
    std::vector<double> exportRates, plainRates, ratios;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const MovieExporter::Result result = exportRecording(parts, request);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (result.outcome != MovieExporter::Outcome::Finished) return state.SkipWithError(result.error.c_str());
        if (exportRates.empty() &&
            bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", request.moviePath, "-f", "rawvideo",
                               "-pix_fmt", "uyvy422", raw.string()}) != 0)
            return state.SkipWithError("no exported movie to take the frames from");
        const int64_t frames = int64_t(fs::file_size(raw) / (int64_t(kWidth) * kHeight * 2));
        const double plainSeconds = plainEncodeSeconds(raw);
        if (plainSeconds <= 0.0) return state.SkipWithError("ffmpeg failed");
        exportRates.push_back(double(result.frames) / seconds);
        plainRates.push_back(double(frames) / plainSeconds);
        ratios.push_back(exportRates.back() / plainRates.back());
    }
    state.counters["fps"] = median(exportRates);
    state.counters["ffmpeg_fps"] = median(plainRates);
    state.counters["export_ratio"] = median(ratios);
}

BENCHMARK(BM_MovieExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace prasket

PRASKET_QT_BENCHMARK_MAIN()
