// The application's "Export a Recording..." command: opens a performance recording, suspends the
// live output while the Export and Exporting windows are open (frames are skipped under the
// display lock, the decks' and sampler channels' media are kept and ejected) and restores all of
// it at the end.
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>

#include "app/AppController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/ExportWindows.h"
#include "app/OverlayServices.h"
#include "app/PreferenceRanges.h"
#include "app/PreferencesWindowServices.h"
#include "app/SamplerServices.h"
#include "core/DebugLogger.h"
#include "platform/DisplayLink.h"
#include "platform/RootGLContext.h"
#include "platform/UserDefaults.h"
#include "recording/OutputDataReader.h"
#include "recording/RecordingManager.h"
#include "sampler/SamplerManager.h"
#include "ui/FileDialogFolder.h"
#include "ui/OutputWindow.h"

namespace prasket {

namespace {

// Keeps the media of the decks and sampler channels and ejects it; gives it back at the end.
class KeptMedia {
public:
    KeptMedia(DeckManager& decks, SamplerManager* sampler) : _decks(decks), _sampler(sampler)
    {
        for (unsigned index = 0; index < decks.numDecks(); ++index) {
            Deck* deck = decks.deck(index);
            _deckPaths.push_back(deck ? deck->mediaPath() : std::nullopt);
            if (deck) deck->ejectMedia();
        }
        for (uint32_t index = 0; sampler && index < sampler->numChannels(); ++index) {
            SamplerChannel* channel = sampler->samplerChannel(index);
            _samplePaths.push_back(channel ? channel->mediaPath() : std::nullopt);
            if (channel) channel->ejectMedia();
        }
    }
    ~KeptMedia()
    {
        for (unsigned index = 0; index < _deckPaths.size(); ++index) {
            Deck* deck = _decks.deck(index);
            if (!deck) continue;
            deck->ejectMedia();
            if (_deckPaths[index]) deck->loadMedia(_deckPaths[index]);
        }
        for (uint32_t index = 0; _sampler && index < _samplePaths.size(); ++index) {
            SamplerChannel* channel = _sampler->samplerChannel(index);
            if (!channel) continue;
            channel->ejectMedia();
            if (_samplePaths[index]) channel->loadMedia(_samplePaths[index]);
        }
    }

private:
    DeckManager& _decks;
    SamplerManager* _sampler;
    std::vector<std::optional<std::string>> _deckPaths;
    std::vector<std::optional<std::string>> _samplePaths;
};

}  // namespace

void AppController::exportARecording()
{
    if (!_recordingManager || !_deckManager || !_openGLRenderer || !_glContext) return;
    const QString chosen = QFileDialog::getOpenFileName(_outputWindow.get(), "Export a Recording", fileDialogFolder(),
                                                        "Performance recordings (*.PrasketPerformance);;All files (*)");
    if (chosen.isEmpty()) return;
    rememberFileDialogChoice(chosen);
    const std::string recordingPath = chosen.toStdString();
    if (std::optional<std::string> error = _recordingManager->readDataFromFile(recordingPath)) {
        QMessageBox::warning(_outputWindow.get(), "Error", QString::fromStdString(*error));
        return;
    }
    const OutputDataReader& reader = *_recordingManager->reader();
    const RecordingSessionGlobalData* session = reader.session();
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    ExportWindow window(defaults, reader.duration(), int(session->width), int(session->height), session->scalingMethod);
    window.setWindowModality(Qt::ApplicationModal);

    RecordingExportParts parts;
    parts.recordings = _recordingManager.get();
    parts.decks = _deckManager.get();
    parts.sampler = _sampler ? &_sampler->manager() : nullptr;
    parts.renderer = _openGLRenderer.get();
    parts.context = _glContext;
    if (_overlays) {
        parts.overlayRenderer = _overlays->sharedRenderer();
        parts.compositionOverlay = [overlays = _overlays.get()] { return overlays->compositionOverlay(); };
    }
    long cacheMB = requestedFrameCacheMB(defaults);
    const long physicalMB = static_cast<long>(_totalMemory >> 20);
    if (physicalMB > 750 && cacheMB > physicalMB - 750) cacheMB = physicalMB - 750;
    parts.cacheMB = cacheMB;

    // No frames while the export draws with the root context. The display lock stays free: the
    // decks' load and eject actions take it on this thread.
    const bool running = _displayLink && _displayLink->isRunning();
    if (running) _displayLink->stop();
    DebugLogger::logMessage("Export mode.");
    {
        KeptMedia kept(*_deckManager, parts.sampler);
        QEventLoop loop;
        window.setExportAction([&] {
            runMovieExport(window, parts, recordingPath, _glContext->context());
            window.close();
        });
        QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        while (window.isVisible())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (running) _displayLink->start();
    DebugLogger::logMessage("Live output again.");
}

}  // namespace prasket
