/*
 * Turns one recording file into a movie by wiring an offline render manager between the
 * recording's reader and the movie exporter. Requests are checked first, so a refused one returns
 * before media is lent or the manager started. After that the order matters: the render manager
 * supplies the GL context the media loan needs, gets its sources and settings, is started, and
 * then feeds the exporter frame by frame. The range is worked out once and given to both the
 * manager and the exporter, so the two agree on it.
 */
#include "app/RecordingExport.h"

#include "app/Deck.h"
#include "app/ExportMediaChannels.h"
#include "core/DebugLogger.h"
#include "recording/ExportProgress.h"
#include "recording/FramePacking.h"
#include "recording/OfflineRenderManager.h"
#include "recording/OutputDataReader.h"
#include "recording/RecordingManager.h"
#include "sampler/SamplerChannel.h"

namespace prasket {

namespace {

// Logs the error as well as returning it, so an early exit from exportRecording leaves a trace
// even if the caller drops the result.
MovieExporter::Result failure(const std::string& error)
{
    MovieExporter::Result result;
    result.outcome = MovieExporter::Outcome::Failed;
    result.error = error;
    DebugLogger::logMessage("Movie export failed: " + error);
    return result;
}

}  // namespace

MovieExporter::Result exportRecording(const RecordingExportParts& parts, const RecordingExportRequest& request,
                                      const MovieExporter::Pump& pump, const MovieExporter::FrameDone& frameDone)
{
    // The sampler, overlays and preview are not checked here because an export may run without
    // them.
    if (!parts.recordings || !parts.decks || !parts.renderer || !parts.context)
        return failure("The export has no renderer.");
    if (!OfflineRenderManager::isExportableArrangement(request.outputArrangement))
        return failure("This output arrangement cannot be exported: choose the mix, deck A or deck B.");
    if (std::optional<std::string> error = parts.recordings->readDataFromFile(request.recordingPath)) {
        DebugLogger::logMessage("Cannot export " + request.recordingPath);
        return failure(*error);
    }
    OutputDataReader& reader = *parts.recordings->reader();
    // A missing bound falls back to that end of the recording: with no start, an end of 30 and a
    // 120 second recording, the range is 0 to 30.
    const double startTime = request.startTime.value_or(0.0);
    const double endTime = request.endTime.value_or(reader.duration());
    // Written as a negated comparison so that a NaN bound is refused along with equal or reversed
    // ones.
    if (!(endTime > startTime)) return failure("The export range is empty.");

    const Rect exportRect{0.0, 0.0, double(request.width), double(request.height)};
    auto manager =
        OfflineRenderManager::create(parts.context, exportRect, RGBATo2yuvFilter::outputRectForInputRect(exportRect));
    if (!manager) return failure("The export cannot render offscreen.");
    // Declared after the manager because it needs the manager's context; being destroyed in
    // reverse order, it also ends while that context's owner still exists.
    ExportMediaLoan loan(*parts.decks, parts.sampler, manager->glContext().get(), parts.cacheMB);
    ExportChannels<Deck> decks = deckExportChannels(*parts.decks);
    ExportChannels<SamplerChannel> sampler = samplerExportChannels(parts.sampler);
    // The reader and both channel sets are passed by address, so they have to stay alive until
    // stopWorking below.
    manager->setDataReader(&reader);
    manager->setDecks(&decks);
    manager->setSampler(&sampler);
    manager->setOpenGLRenderer(parts.renderer);
    manager->setOverlayRenderer(parts.overlayRenderer, parts.compositionOverlay);
    manager->setPreview(parts.previewContext, parts.previewSize);
    manager->setImageOverlayEnabled(request.enableImageOverlay);
    manager->setTextOverlayEnabled(request.enableTextOverlay);
    manager->setQuartzCompositionOverlayEnabled(request.enableCompositionOverlay);
    manager->setEnableFrameBlending(request.enableFrameBlending);
    manager->setScalingMethod(request.scalingMethod);
    manager->setOutputArrangement(request.outputArrangement);
    manager->setExportStartTime(startTime, endTime);
    manager->startWorking();

    MovieExporter::Request movie;
    movie.path = request.moviePath;
    movie.startTime = startTime;
    movie.endTime = endTime;
    movie.width = request.width;
    movie.height = request.height;
    movie.settings = request.settings;
    movie.audioPath = exportAudioPath(request.recordingPath, reader.audioExtension(), reader.version());
    movie.unfinishedNotePath = parts.recordings->unfinishedExportNotePath();
    MovieExporter::Result result = MovieExporter().run(movie, *manager, pump, frameDone);
    // A movie with empty decks where clips played is not what the performer played: said, not hidden.
    if (result.outcome == MovieExporter::Outcome::Finished && !manager->unloadableMedia().empty()) {
        std::string missing;
        for (const std::string& path : manager->unloadableMedia())
            missing += "\n" + path;
        // The exporter may already have set a warning; a blank line keeps the two texts apart.
        if (!result.warning.empty()) result.warning += "\n\n";
        result.warning += "These media could not be loaded; the movie shows nothing where they played:" + missing;
    }
    // This is the length of the whole recording, not of the exported range.
    DebugLogger::logMessage("Performance file length: " + stringFromSeconds(reader.duration()));
    // Nothing returns between startWorking and this call, so a failed or cancelled run stops the
    // manager too.
    manager->stopWorking();
    return result;
}

}  // namespace prasket
