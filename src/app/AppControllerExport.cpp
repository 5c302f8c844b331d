// The application's "Export a Recording..." command: opens a performance recording (read under
// the "Importing…" window, its missing media relocated), suspends the live output while the Export
// and Exporting windows are open (no frames, the decks' and sampler channels' media kept and
// ejected, the output and panel windows hidden) and restores all of it at the end. Never while a
// recording runs.
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <algorithm>

#include "app/AppController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/ExportWindows.h"
#include "app/OverlayServices.h"
#include "app/PreferenceRanges.h"
#include "app/PreferencesWindowServices.h"
#include "app/SamplerServices.h"
#include "app/SettingsAutosave.h"
#include "app/TerminationSignals.h"
#include "core/DebugLogger.h"
#include "platform/DisplayLink.h"
#include "platform/RootGLContext.h"
#include "platform/UserDefaults.h"
#include "recording/OutputDataReader.h"
#include "recording/RecordingManager.h"
#include "sampler/SamplerManager.h"
#include "shell/RecordingWindows.h"
#include "shell/ShellWindows.h"
#include "ui/OutputWindow.h"
#include "ui/PanelWindow.h"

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

// Hides the output window (in a window, not full screen) and the control, media, preset and info
// windows while the export runs; at the end the output window shows and the others come back as
// they were.
class HiddenWindows {
public:
    HiddenWindows(ShellWindows* shell, bool fullScreen)
    {
        if (!shell) return;
        if (!fullScreen) _output = shell->outputWindow();
        if (_output) _output->hide();
        for (QWidget* window :
             {static_cast<QWidget*>(shell->controlWindow()), static_cast<QWidget*>(shell->mediaWindow()),
              static_cast<QWidget*>(shell->presetWindow()), shell->infoWindow()}) {
            if (!window || !window->isVisible()) continue;
            window->hide();
            _shown.emplace_back(window);
        }
    }
    ~HiddenWindows()
    {
        if (_output) _output->show();
        for (const QPointer<QWidget>& window : _shown)
            if (window) window->show();
    }

private:
    QPointer<OutputWindow> _output;
    std::vector<QPointer<QWidget>> _shown;
};

}  // namespace

void AppController::exportARecording()
{
    if (!_recordingManager || !_recordingWindows || !_deckManager || !_openGLRenderer || !_glContext) return;
    // The export takes the decks and stops the frames: a running recording would get a gap.
    if (_recordingManager->isRecording()) return;
    // The recording is read under the "Importing…" window and its missing media relocated first.
    if (!_recordingWindows->openRecording() || terminationRequested()) return;
    const std::string recordingPath = _recordingWindows->readingPath();
    const OutputDataReader& reader = *_recordingManager->reader();
    const RecordingSessionGlobalData* session = reader.session();
    platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults();
    ExportWindow window(defaults, reader.duration(), int(session->width), int(session->height), session->scalingMethod);
    window.setWindowModality(Qt::ApplicationModal);
    // Both export windows are modal: the Quit command is theirs to pass on.
    window.setQuitAction([this] {
        if (applicationShouldTerminate()) QCoreApplication::exit(0);
    });
    _exportWindow = &window;
    _quitDuringExport = false;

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
    // The preference as the decks and pads share it, lowered for the machine's memory.
    frameCacheShares(requestedFrameCacheMB(defaults), _totalMemory, &parts.cacheMB);

    // No frames while the export draws with the root context. The display lock stays free: the
    // decks' load and eject actions take it on this thread.
    const bool running = _displayLink && _displayLink->isRunning();
    if (running) _displayLink->stop();
    DebugLogger::logMessage("Export mode.");
    // The decks and the sampler hold the recording's media meanwhile: not the performer's settings.
    if (_settingsAutosave) _settingsAutosave->setPaused(true);
    {
        HiddenWindows hidden(_shell.get(), _bfullscreen);
        KeptMedia kept(*_deckManager, parts.sampler);
        QEventLoop loop;
        window.setExportAction([&] {
            runMovieExport(window, parts, recordingPath, _glContext->context());
            window.close();
        });
        QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        // A quit (the performer's, or a signal) ends the window too: the loops that would have run
        // it are ending.
        while (window.isVisible() && !_quitDuringExport)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        window.hide();
    }
    _exportWindow = nullptr;
    if (running) _displayLink->start();
    if (_settingsAutosave) _settingsAutosave->setPaused(false);
    DebugLogger::logMessage("Live output again.");
}

}  // namespace prasket
