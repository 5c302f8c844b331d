// One export of a performance recording into a movie, without the windows around it: reads the
// recording, lends the decks and sampler channels to an offline render manager on the export's
// context, runs the movie export over the range and gives everything back. A recording that
// cannot be read, a range or size that cannot be exported and an output arrangement whose
// picture the packing filter does not see end with the error, and no movie is written.
//
// Threads: main thread, with the display link stopped (the export's start action).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "recording/MovieExporter.h"
#include "render/Geometry.h"

namespace prasket {

class DeckManager;
class MediaSource;
class OpenGLRenderer;
class OverlayRenderer;
class RecordingManager;
class RenderContext;
class SamplerManager;

struct RecordingExportParts {
    RecordingManager* recordings = nullptr;
    DeckManager* decks = nullptr;
    SamplerManager* sampler = nullptr;  // none: no sampler channels are rendered
    OpenGLRenderer* renderer = nullptr;
    std::shared_ptr<RenderContext> context;  // the context the export renders with
    // The application's overlays; none: the recorded overlays are not drawn.
    std::shared_ptr<OverlayRenderer> overlayRenderer;
    std::function<std::shared_ptr<MediaSource>()> compositionOverlay;  // its composition's source
    // Where the picture is shown while the export runs (sharing objects with `context`) and the
    // size to draw it at; none shows nothing.
    std::shared_ptr<RenderContext> previewContext;
    std::function<Size()> previewSize;
    long cacheMB = 1000;  // the frame-cache preference decks and pads share outside the export
};

struct RecordingExportRequest {
    std::string recordingPath;
    std::string moviePath;
    std::optional<double> startTime;  // none: the whole recording
    std::optional<double> endTime;
    int width = 640;
    int height = 360;
    int32_t scalingMethod = 0;
    uint32_t outputArrangement = 0;
    bool enableFrameBlending = true;
    // Whether the recorded image, text and composition overlays are drawn.
    bool enableImageOverlay = true;
    bool enableTextOverlay = true;
    bool enableCompositionOverlay = true;
    MovieExportSettings settings;
};

MovieExporter::Result exportRecording(const RecordingExportParts& parts, const RecordingExportRequest& request,
                                      const MovieExporter::Pump& pump = {},
                                      const MovieExporter::FrameDone& frameDone = {});

}  // namespace prasket
