// MovieExporter: writes a re-rendered performance into a movie file through FFmpeg. It asks its
// frame source (the offline render manager) for one packed 2vuy frame per movie frame of the
// chosen range, in movie time units, repeating a time while the source is not ready; encodes
// the frames (H.264 through libx264 where available, ProRes or Motion JPEG), muxes in the
// recording's sibling sound trimmed to the range as AAC, and moves the index to the front of the
// file. A multi-pass encoder asks for the whole range again in every pass.
//
// The movie is written beside the chosen path under a temporary name and takes the chosen name
// only when it is complete: a cancelled or failed export leaves nothing behind, and a file that
// was at the chosen path before stays untouched until the new movie replaces it; what a killed
// export leaves is removed at the next launch (UnfinishedExports).
//
// Threads: run() renders on the calling thread (the main thread, with the display link stopped)
// and calls the pump there, so the Exporting window can handle its events and cancel; the frames
// and the sound are encoded on a thread of the export's own while the next frames render.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prasket {

class ExportFrameSource;

enum class ExportVideoCodec { H264, ProRes, MJPEG };

// A way of writing movies, as the export window lists them ("Movie to ..."): a container and a
// video codec, named by two four-character codes.
struct ExportComponent {
    std::string title;
    uint32_t subType = 0;
    uint32_t manufacturer = 0;
    std::string muxer;      // FFmpeg's name of the container
    std::string extension;  // of the file
    ExportVideoCodec codec = ExportVideoCodec::H264;
};

struct MovieExportSettings {
    ExportVideoCodec codec = ExportVideoCodec::H264;
    std::string muxer = "mov";
    double framesPerSecond = 30.0;
    int quality = 23;           // H.264 constant rate factor, Motion JPEG quantiser
    bool fastEncode = true;     // the encoder's faster settings
    int passes = 1;             // 2 for a two-pass H.264 encode
    int keyFrameInterval = 0;   // frames; 0 leaves it to the encoder
    int audioBitRate = 192000;  // bits per second of the AAC sound
    int proResProfile = 2;      // ProRes 422: 0 Proxy, 1 LT, 2 standard, 3 HQ

    bool operator==(const MovieExportSettings&) const = default;
};

// One of the built-in export presets (tags 1 to 10).
struct ExportPreset {
    int tag;
    const char* title;
    const char* resourceName;
    const char* description;
    MovieExportSettings settings;
};

// The movie time base of a frame rate: 29.97 and 59.94 (within 0.001) use 2997 units a second,
// every other rate 600; each frame lasts ceil(timeScale / rate) units.
struct ExportTimeBase {
    double framesPerSecond = 30.0;
    int32_t timeScale = 600;
    int64_t unitsPerFrame = 20;
};
ExportTimeBase exportTimeBase(double framesPerSecond);

const std::vector<ExportComponent>& exportComponents();
const ExportComponent* exportComponent(uint32_t subType, uint32_t manufacturer);
const std::vector<ExportPreset>& exportPresets();
// Null for Custom (0) and unknown tags.
const ExportPreset* exportPreset(int tag);
std::string exportPresetDescription(int tag);

// The recording's sibling sound file. Only "wav" and "m4a" are taken from the recording; any other
// text there falls back to the extension of the recording's version, so a file cannot point the
// export at another file.
std::string exportAudioPath(const std::string& recordingPath, const std::string& recordedExtension, uint32_t version);

class MovieExporter {
public:
    static constexpr int kRenderAttempts = 444;
    static constexpr double kPumpInterval = 0.5;

    struct Request {
        std::string path;
        double startTime = 0.0;  // the range, in recording seconds
        double endTime = 0.0;
        int width = 640;
        int height = 360;
        MovieExportSettings settings;
        std::string audioPath;  // empty: no sound; a missing file exports without sound
        // The note of running exports (UnfinishedExports) that this one is in while it runs, for
        // the launch after a kill to remove its partial movie; empty: not noted.
        std::string unfinishedNotePath;
    };
    enum class Outcome { Finished, Cancelled, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        std::string error;    // for Failed: the text for the performer
        std::string warning;  // for a movie written without its sound or media: why
        int passes = 0;
        int64_t frames = 0;  // frames in the movie
        bool hasSound = false;
    };

    // Answers false to cancel; called at most every 0.5 s and after every frame the source was
    // not ready for.
    using Pump = std::function<bool()>;
    // Told after every frame rendered and handed to the encoder: the pass (1 for the first) and the
    // share of the range done.
    using FrameDone = std::function<void(int pass, double progress)>;

    Result run(const Request& request, ExportFrameSource& source, const Pump& pump = {},
               const FrameDone& frameDone = {});
};

}  // namespace prasket
