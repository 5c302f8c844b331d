/*
 * Builds, runs and takes down the whole program from the main thread. Launching creates the parts
 * in dependency order, passes their pointers to the frame loop in connectFrameLoop() and then
 * starts the display link, whose thread draws frames through renderGL(). Beside it, a main-thread
 * timer polls input, panels and finished loads. The two threads meet at the display lock, which
 * stopDisplayLink() and startDisplayLink() take and release, while a change of the output window
 * stops the link's thread altogether until the surface is usable again. Termination stops the
 * frames, saves the settings and frees the parts, with the root context current for GL objects.
 */
#include <epoxy/gl.h>  // before any Qt GL header

#include "app/AppController.h"
#include "app/AdvancedOutputServices.h"
#include "app/RecordingFrameAdapter.h"
#include "shell/RecordingWindows.h"

#include <QDate>
#include <QLabel>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/AppSettingsFiles.h"
#include "app/AutoFadeController.h"
#include "app/BuiltInUnitSources.h"
#include "core/Clock.h"
#include "app/ContourManager.h"
#include "app/CrossfaderLinks.h"
#include "app/DJLinkController.h"
#include "app/Deck.h"
#include "app/DeckManager.h"
#include "app/EffectsServices.h"
#include "app/FXAutomationPanels.h"
#include "app/FXAutomationServices.h"
#include "app/FrameLoop.h"
#include "app/MIDIConnection.h"
#include "app/ControlInputServices.h"
#include "app/MixerPanels.h"
#include "app/OutputMathController.h"
#include "app/PreferencesWindowServices.h"
#include "app/PresetServices.h"
#include "app/PresetWindowHandOver.h"
#include "app/OverlayServices.h"
#include "app/SamplerServices.h"
#include "app/ExportWindows.h"
#include "app/SettingsAutosave.h"
#include "app/ShellPreviewHost.h"
#include "app/SongLoadWiring.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "ui/PreviewView.h"
#include "app/OutputPluginAdapter.h"
#include "app/PreferenceRanges.h"
#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "composition/GLReleaseList.h"
#include "core/DelayedReleaser.h"
#include "app/InterfaceServices.h"
#include "app/MediaPanels.h"
#include "app/RegisterUserDefaults.h"
#include "composition/CompositionPlugins.h"
#include "composition/CompositionSource.h"
#include "control/ControlKeyUtils.h"
#include "media/TimeSource.h"
#include "media/AlbumArtSource.h"
#include "media/DVInputSource.h"
#include "media/DVScratchSource.h"
#include "media/ImageSource.h"
#include "media/PIPVideoInput.h"
#include "media/VideoSource.h"
#include "control/ControlManager.h"
#include "control/MIDIControl.h"
#include "control/MappingSetFolder.h"
#include "effects/BuiltInEffects.h"
#include "effects/BuiltInTransitions.h"
#include "effects/EdgeEffects.h"
#include "effects/EffectUtils.h"
#include "effects/PluginLoader.h"
#include "effects/PluginOrderList.h"
#include "overlays/OverlayEffectUnits.h"
#include "platform/FileWriting.h"
#include "platform/FullScreen.h"
#include "platform/GLRendererInfo.h"
#include "platform/HostInfo.h"
#include "platform/MainThread.h"
#include "platform/Screens.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrames.h"
#include "platform/WindowStacking.h"
#include "platform/Workspace.h"
#include "render/AlertPanelKit.h"
#include "render/OpenGLInfo.h"
#include "render/OpenGLRenderer.h"
#include "render/TransitionUtils.h"
#include "render/UnitStages.h"
#include "sampler/SampleCompositionFXUnits.h"
#include "effects/BuiltInEffects.h"
#include "recording/RecordingManager.h"
#include "ui/ControlMapHelper.h"
#include "ui/OutputWindow.h"
#include "ui/UIThemeManager.h"
#include "ui/SplashWindow.h"

#ifndef PRASKET_VERSION
// Fallback for a build that does not define the version; the log banner then says version 0.
#define PRASKET_VERSION "0"
#endif

namespace prasket {

namespace {

void logMessage(const std::string& message)
{
    DebugLogger::logMessage(message);
}

// Lines that belong to the system console, not to the program's log.
void consoleMessage(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The alert about an unusable settings folder, over the program's windows: shown once the
// event loop runs and the window system has answered what the start asked of it (the main
// window's activation raises its panels), so that nothing the start put up covers it. It belongs
// to the window the performer works in (the main window, else the output), so that a window
// manager keeps it above that one.
void showSettingsFolderAlert(QMessageBox* alert, QWidget* principal, QWidget* output)
{
    if (!alert) return;
    // A zero-delay timer fires only once control returns to the event loop. The alert is the
    // timer's context object, so deleting the alert cancels the call, and the QPointers turn null
    // if either window is destroyed in the meantime.
    QTimer::singleShot(0, alert, [alert, principal = QPointer<QWidget>(principal), output = QPointer<QWidget>(output)] {
        QGuiApplication::sync();
        // A hidden or destroyed main window hands ownership to the output window, which may be
        // null as well; the alert is then raised without an owner.
        QWidget* owner = principal && principal->isVisible() ? principal.data() : output.data();
        alert->winId();  // its native window, to name the owner before it is mapped
        if (owner && owner->windowHandle() && alert->windowHandle())
            alert->windowHandle()->setTransientParent(owner->windowHandle());
        platform::bringToFront(*alert, true);
    });
}

// The full-screen log line: the screen, the pipeline the output arithmetic makes of it (the
// screen's size without it) and the three previews (the pipeline's size for a missing one).
void logFullScreenGeometry(const char* verb, const QScreen& screen, ShellWindows* shell)
{
    const Size output{double(screen.geometry().width()), double(screen.geometry().height())};
    Size pipeline = output;
    if (OutputMathController* math = OutputMathController::sharedOutputMathController()) {
        math->lock();
        pipeline = math->calculateOutputDimensions(output);
        math->unlock();
    }
    std::array<Size, 3> previews{pipeline, pipeline, pipeline};
    for (int channel = 0; shell && channel < 3; ++channel)
        if (const PreviewView* preview = shell->windowManager().preview(shell::WindowManager::Channel(channel)))
            previews[size_t(channel)] = Size{double(preview->width()), double(preview->height())};
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s full-screen mode (Output: %0.0f x %0.0f, Pipeline: %0.0f x %0.0f, Preview (A, B, O): %0.0f x "
                  "%0.0f, %0.0f x %0.0f, %0.0f x %0.0f)",
                  verb, output.width, output.height, pipeline.width, pipeline.height, previews[0].width,
                  previews[0].height, previews[1].width, previews[1].height, previews[2].width, previews[2].height);
    logMessage(line);
}

}  // namespace

void AppController::initialize()
{
    // Defaults come first, so that later preference reads have a registered value to fall back on.
    registerApplicationDefaults(defaults());
    // Media source kinds register before any other thread exists.
    VideoSource::load();
    CompositionSource::load();
    DVInputSource::load();
    ImageSource::load();
    AlbumArtMP3Source::load();
    AlbumArtM4ASource::load();
    DVScratchSource::load();
}

// The set of loaded plug-in classes is made here because loadPlugins() and createOutputPlugin()
// both pass it on, so the two share one set.
AppController::AppController() : _pluginClasses(std::make_unique<LoadedPluginClasses>()) {}

AppController::~AppController()
{
    // The display-link thread must be gone before anything it uses.
    if (_displayLink) _displayLink->stop();
}

// Makes the theme and the windows only; the GL context, the frame loop and the display link follow
// in applicationDidFinishLaunching().
void AppController::awakeFromNib()
{
    // Every themed control draws through the installed theme, so it comes before any window.
    UIThemeManager::defaultThemeManager().setTheme(interfaceThemeFor(defaults().integerForKey("interfaceTheme")));
    _outputWindow = std::make_unique<OutputWindow>(QRect(0, 0, 320, 240));
    _outputWindow->setWindowTitle("Master Output");
    _outputWindow->setMinimumSize(80, 45);
    // Returning false keeps the window open. When applicationShouldTerminate() agrees, the event
    // loop is told to end and the window is allowed to close.
    _outputWindow->setShouldClose([this] {
        // Until the main window exists, the output window stands in for it: closing it quits.
        if (!applicationShouldTerminate()) return false;
        QCoreApplication::exit(0);  // not quit(): closing the windows would ask again
        return true;
    });
    _outputWindow->setDoubleClickAction([this] { doFullscreen(); });
    createShellWindows();
}

void AppController::saveOutputWindowFrame()
{
    if (!_outputWindow) return;
    // Only a windowed frame is worth restoring; in full screen that is the one saved on entry.
    const QRect frame = _bfullscreen ? outputWindowWindowedFrame : platform::windowedFrame(*_outputWindow);
    platform::saveWindowFrame(defaults(), kOutputFrameName, frame);
}

// Takes the instance lock and separates three outcomes. With the lock obtained the program carries
// on; an error text means the lock itself could not be used, and the program runs anyway; neither
// means another copy holds it, with its process number in holder, or 0 when that is not known.
bool AppController::isOneInstanceOfApplication() const
{
    int holder = 0;
    std::string error;
    if (platform::Workspace::holdInstanceLock(platform::kPrasketInstanceLock, holder, error)) return true;
    // A lock that cannot be used at all must not keep Prasket from a show: it runs unguarded.
    if (!error.empty()) {
        std::fprintf(stderr, "Prasket: cannot take the single-instance lock %s\n", error.c_str());
        return true;
    }
    if (holder > 0) {
        std::fprintf(stderr, "Prasket is already running (process %d); this copy quits.\n", holder);
    } else {
        consoleMessage("Prasket is already running; this copy quits.");
    }
    return false;
}

// Only a copy that may run goes on to test the settings folder; a second copy quits before that.
bool AppController::applicationWillFinishLaunching()
{
    if (!isOneInstanceOfApplication()) return false;
    reportUnusableSettingsFolder();
    return true;
}

void AppController::reportUnusableSettingsFolder()
{
    const std::string folder = platform::settingsFolder();
    const std::string problem = platform::folderWriteProblem(folder);
    // An empty text is the success case. It leaves _settingsFolderAlert null, which
    // showSettingsFolderAlert() accepts.
    if (problem.empty()) return;
    // Said now rather than at the first save: nothing (log, mappings, thumbnails) can be kept.
    const std::string message = "Prasket cannot write its settings folder " + folder + ": " + problem +
                                ". Nothing you change will be saved, and there is no log.";
    consoleMessage(message.c_str());
    // Told in the messages as well, so that the Warnings button stays lit after the alert is gone.
    reportLoggedProblem(message);
    // Not modal: a copy restarted during a show must draw its output while the alert waits
    // for someone to read it. Shown once the program's windows are up (see showSettingsFolderAlert),
    // or they would open over it and hide it.
    _settingsFolderAlert = std::make_unique<QMessageBox>(QMessageBox::Warning, "Prasket",
                                                         QString::fromStdString(message), QMessageBox::Ok);
    _settingsFolderAlert->setInformativeText("Make it a folder you may write to, then start Prasket again.");
    _settingsFolderAlert->setWindowModality(Qt::NonModal);
}

void AppController::removeStaleTemporaries()
{
    const std::string settings = platform::settingsFolder();
    for (const std::string& folder : {settings, settings + "/Images", mappingsFolder(), mappingsFolder() + "Backup",
                                      platform::applicationSupportFolder()})
        platform::removeStaleTemporaries(folder);
}

// Starts the program and returns false when it cannot run. The order is a dependency chain: later
// steps read from, or keep pointers to, objects made earlier, so before moving a line check what
// its constructor is given. A false return leaves some parts built and others null, which the null
// checks in applicationWillTerminate() allow for.
bool AppController::applicationDidFinishLaunching()
{
    const QString splashPath = QString::fromStdString(platform::resourcesFolder() + "/Splash.png");
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        _splashWindow = std::make_unique<SplashWindow>(QRect(0, 0, 400, 200), splashPath);
        // The 400 by 200 window is centred by placing its corner half its size up and left of the
        // middle of the usable area.
        _splashWindow->move(area.center() - QPoint(200, 100));
        _splashWindow->show();
    }

    std::srand(static_cast<unsigned>(secondsNow()));  // step 2: the standard random generator
    logBanner();
    correctStoredPreferences(defaults());  // hand-edited values out of range: said once, then fixed
    // Only this copy writes these folders (it holds the instance lock): a temporary there is
    // what a save cut short by a crash or a kill left behind.
    removeStaleTemporaries();
    // Made this early because createControlTable() hands the crossfader definition to its mixer.
    _frameLoop = std::make_unique<FrameLoop>();
    // The frame loop reads the transition registry: it exists before any frame runs.
    TransitionUtils::sharedTransitionUtils();
    // Deck thumbnails go to the media bank's Images folder.
    const std::string imagesFolder = platform::settingsFolder() + "/Images";
    platform::ensureFolder(imagesFolder);
    _frameLoop->thumbnailWriter().setFolder(imagesFolder);
    // The root context, the DJ link, the display-link callback and the advanced output are all
    // given this lock later, so it has to exist first.
    _displayLinkLock = std::make_unique<platform::DisplayLock>();
    createControlTable();
    // Besides logging, this fills _totalMemory, from which the frame cache shares of the sampler
    // and the decks are worked out below.
    logHostReport();
    loadControlMappings();
    // Takes the control manager's pointer, so it must follow loadControlMappings(), which creates
    // the manager.
    _settingsFiles = std::make_unique<AppSettingsFiles>(_controlManager.get());
    _settingsFiles->loadMediaBank();
    _settingsFiles->loadLinksLibrary();
    platform::ensureFolder(platform::applicationSupportFolder());
    _bfullscreen = false;
    _variableLock = std::make_unique<std::mutex>();

    installAlertPresenter();
    if (!createGLContextTree()) return false;
    loadPlugins();
    createRenderer();

    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { changeInScreens(); });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { changeInScreens(); });
    // The native window exists here because createGLContextTree() has shown the window. A screen
    // change that arrives before the link is made is ignored by outputChangeScreen().
    if (QWindow* handle = _outputWindow->windowHandle())
        QObject::connect(handle, &QWindow::screenChanged, this, [this] { outputChangeScreen(); });

    const bool haveLink = createDisplayLink();
    const OpenGLInfo* info = GetOpenGLInfo();
    if (!info->requiredFeaturesPresent) {
        consoleMessage("Unsupported OpenGL extensions");
        return false;
    }
    if (!haveLink) {
        consoleMessage("Initialisation failed");
        return false;
    }

    createDecks();
    createMixerModel();
    // The hot-key callback looks up _mixerPanels when it fires, because the panels are made
    // further down.
    _controlInput = std::make_unique<ControlInputServices>(
        *_controlManager, _settingsFiles.get(), _frameLoop.get(),
        [this](const std::string& identifier) {
            if (_mixerPanels) _mixerPanels->onHotKey(identifier);
        },
        _shell.get());
    createDJLink();
    createEffects();
    _sampler =
        std::make_unique<SamplerServices>(*_frameLoop, _glContext.get(), platform::settingsFolder(),
                                          frameCacheShares(requestedFrameCacheMB(defaults()), _totalMemory).perPad);
    if (_shell) _shell->setSamplerView(_sampler->createView());
    _overlays = std::make_unique<OverlayServices>(platform::settingsFolder());
    // Ownership is shared: the overlays and this controller both hold the input, and termination
    // clears the overlays' hold before dropping this one.
    _pipVideoInput = std::make_shared<PIPVideoInput>();
    _overlays->setPIPVideoInput(_pipVideoInput);
    if (QWidget* overlaysWindow = _overlays->createWindow(_controlManager.get()); _shell)
        _shell->setOverlaysWindow(overlaysWindow);
    // The presets are given pointers to the effects, automation, sampler, media bank and overlays,
    // so they are made after all of these.
    createPresets();
    createOutputPlugin();
    _interface = std::make_unique<InterfaceServices>(defaults());
    _fxAutomationPanels =
        std::make_unique<FXAutomationPanels>(*_fxAutomation, &_interface->notifications(), _shell.get());
    createMediaPanels();
    createMixerPanels();
    _advancedOutput = std::make_unique<AdvancedOutputServices>(*_displayLinkLock, *_glContext,
                                                               platform::settingsFolder(), defaults(), _shell.get());
    // Copies the pointers of the parts into the frame loop. A part made after this call would not
    // reach the frames without another setParts().
    connectFrameLoop();
    connectShell();
    createPreferencesWindow();
    _djLink->launch();
    _startTime = -1.0;
    _frameLoop->mixer().resetStartTime();
    resumeDisplayLink(_outputWindow->screen(), true);  // once the output surface is shown
    startTimers();
    createSettingsAutosave();
    updateScreenSelector();
    // doFullscreen() uses the index set by updateScreenSelector() just above, so the output goes
    // to the last screen. With a single screen the preference is ignored.
    if (defaults().boolForKey("fullScreenOnStart") && platform::outputScreenTitles().size() > 1) doFullscreen();
    if (_splashWindow) _splashWindow->orderOut();
    showSettingsFolderAlert(_settingsFolderAlert.get(), _shell ? _shell->windowManager().principalWindow() : nullptr,
                            _outputWindow.get());
    return true;
}

void AppController::createControlTable()
{
    setControlClock(&secondsNow);
    createControlDefinitions();
    // Control 0 is the crossfader. Its definition is handed to the mixer here as a starting value,
    // and the poll refreshes the mixer's copy from then on.
    if (const ControlDefinition* xfader = controlDefinitionAt(0)) {
        _frameLoop->mixer().initXFaderDefinition(*xfader);
    }
}

// Creates the control manager and the MIDI connection on the first call only. A repeated call
// keeps both, does not load the mappings again, and hands the same manager to the map helper.
void AppController::loadControlMappings()
{
    _linkAutofade = false;
    if (!_controlManager) {
        _controlManager = std::make_unique<ControlManager>();
        _controlManager->loadXML(mappingsAutoSaveFile());
    }
    ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(_controlManager.get());
    if (!_midiConnection) {
        _midiConnection = std::make_unique<MIDIConnection>();
        _midiConnection->launch(*_controlManager, midiDeviceSettingsPath());
    }
}

void AppController::saveControlMappings()
{
    if (_controlManager) _controlManager->saveXML(mappingsAutoSaveFile());
}

void AppController::logBanner()
{
    logMessage(std::string(64, '*'));
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    logMessage("Loading Prasket " + std::string(PRASKET_VERSION) + " (" + today.toStdString() + ")");
    logMessage(" ");
}

void AppController::logHostReport()
{
    // Cleared first, so that a query that writes nothing leaves 0 instead of an old figure.
    _totalMemory = 0;
    _freeMemory = 0;
    platform::hostPhysicalMemory(_totalMemory);
    platform::hostFreeMemory(_freeMemory);
    const auto host = platform::HostInfo::parse(platform::HostFiles::read());
    const int cacheMB = static_cast<int>(integerPreference(defaults(), "cacheMBSize"));
    for (const auto& line : platform::hostReportLines(host, _totalMemory, _freeMemory, cacheMB))
        logMessage(line);
}

void AppController::installAlertPresenter()
{
    // Alerts may come from the display-link thread while it holds the display lock; they are
    // queued to the main thread and never waited for.
    setAlertPresenter([this](const Alert& alert) {
        // The alert is captured by value, because the code that raised it may have moved on by the
        // time the dialog is shown.
        const bool queued = platform::runOnMainThread([this, alert] {
            // A fatal alert halts the frames before its dialog opens, since box.exec() runs a
            // nested event loop during which the link would go on drawing.
            if (alert.exitOnError && _displayLink) _displayLink->stop();
            QMessageBox box(alert.exitOnError ? QMessageBox::Critical : QMessageBox::Warning,
                            QString::fromStdString(alert.title), QString::fromStdString(alert.message),
                            QMessageBox::Ok);
            box.exec();
            // _Exit ends the process without running destructors or exit handlers, so neither
            // clean-up nor saving follows a fatal alert.
            if (alert.exitOnError) std::_Exit(kAlertExitStatus);
        });
        // If the main thread cannot take the job, the default presenter handles the alert on the
        // calling thread.
        if (!queued) defaultAlertPresenter(alert);
    });
}

// Shows the output window, makes the root context for its surface and reads what the GPU offers
// while that context is current. It returns false when the context is invalid or cannot be made
// current. On success it leaves no context current, because a context can be current on only one
// thread at a time and the display-link thread needs this one.
bool AppController::createGLContextTree()
{
    applySwapInterval();  // before showing makes the native surface
    _outputWindow->show();
    _outputWindow->outputMixSurface()->create();
    _glContext = std::make_shared<platform::RootGLContext>();
    if (!_glContext->isValid()) {
        consoleMessage("Initialisation failed");
        return false;
    }
    _glContext->setDisplayLock(_displayLinkLock.get());
    _glContext->setOutputSurface(_outputWindow->outputMixSurface());
    if (!_glContext->makeCurrent()) return false;
    InitOpenGLInfo();
    const auto renderer = platform::currentGLRendererInfo();
    if (!renderer.renderer.empty()) logMessage("GPU: " + renderer.renderer);
    const auto memory = platform::videoCardCacheSize(platform::queryRendererMemory());
    _videoCardCacheMBSize = memory.cacheMBSize;
    _videoMemoryField = memory.fieldText;
    if (_shell) _shell->setVideoMemoryText(_videoMemoryField);
    _glContext->doneCurrent();
    return true;
}

void AppController::applySwapInterval()
{
    // The interval belongs to the output surface's format; it takes effect on the native window
    // made next (at launch, or when a full-screen move re-creates it).
    OutputMixSurface* surface = _outputWindow ? _outputWindow->outputMixSurface() : nullptr;
    if (!surface) return;
    QSurfaceFormat format = surface->requestedFormat();
    format.setSwapInterval(defaults().boolForKey("useSwapInterval1") ? 1 : 0);
    surface->setFormat(format);
}

// Runs the work with the root context current when that is possible, and runs it even when it is
// not, so the work cannot take a current context for granted. It releases only what it made
// current itself, which leaves the context free for the display-link thread.
void AppController::withMainThreadContext(const std::function<void()>& work)
{
    const bool current = _glContext && _glContext->makeCurrent();
    work();
    if (current) _glContext->doneCurrent();
}

void AppController::createRenderer()
{
    withMainThreadContext([this] {
        _openGLRenderer = std::make_unique<OpenGLRenderer>();
        _openGLRenderer->setOpenGLContext(_glContext);
        const QSize size = _outputWindow->outputMixSurface()->size();
        _openGLRenderer->setBounds(Rect{0, 0, double(size.width()), double(size.height())});
        UnitSources sources = builtInUnitSources();
        _transitionCompositions = sources.transitionCompositions;  // their defaults are set with the effects
        sources.effectPlugins = _pluginLoader->pluginGroupFX();
        sources.transitionPlugins = _pluginLoader->pluginGroupTransitions();
        // The sources are moved into the stages, so whatever is needed later has to be copied out
        // above.
        _openGLRenderer->setStages(std::make_unique<UnitStages>(std::move(sources)));
    });
}

void AppController::loadPlugins()
{
    registerBuiltInEffectTitles();
    _pluginLoader = std::make_unique<PluginLoader>(PluginLoader::LogFunction{}, _pluginClasses.get());
    _pluginLoader->loadPlugins();
}

// The window-change methods call this right after holdDisplayLinkForWindowChange(), so no frame is
// using the renderer while it is reset. Before the renderer exists it does nothing.
void AppController::resetRendererForNewContext()
{
    if (_openGLRenderer) withMainThreadContext([this] { _openGLRenderer->resetForNewContext(); });
}

// Both decks get the same wiring: the eject action leads to beginLoadingMediaSource() and the
// completed load to takeMediaSource().
void AppController::createDecks()
{
    for (auto& deck : _decks) {
        deck = std::make_shared<Deck>();
        deck->setEjectAction(ActionObject<Deck>::actionObject([this](Deck* d) { beginLoadingMediaSource(d); }));
        deck->setCompleteLoadAction(ActionObject<Deck>::actionObject([this](Deck* d) { takeMediaSource(d); }));
        deck->setGLContext(_glContext.get());
        deck->setVideoMemorySize(20);
    }
    _deckManager = std::make_unique<DeckManager>();
    _deckManager->setParent(this);
    _deckManager->setDeck(_decks[0], 0);
    _deckManager->setDeck(_decks[1], 1);
    _deckManager->setLoopsMedia(defaults().boolForKey("loopMedia"));
}

void AppController::createMixerModel()
{
    _autoFadeController = std::make_unique<AutoFadeController>();
    _linkAutofade = resolveCrossfaderLinks(defaults()).autofade;
    _autoFadeController->lock();
    // Maps a preference of 0 to 1 onto 0.1 to 0.9, so the fade point keeps clear of both ends; 0.5
    // stays 0.5.
    _autoFadeController->setFadeUsingCrossfader(_linkAutofade,
                                                0.8 * realPreference(defaults(), "autofadeUsingCrossfaderPoint") + 0.1);
    // A stored value of 0 to 1 becomes 0 to 6. Up to 1 the result is used directly; above that it
    // grows as a power of two. So 0.1 gives 0.6, 0.5 gives 3 and then 4, and 1 gives 6 and then
    // 32. Both branches give 1 at the joint, so the duration does not jump there.
    double duration = 6.0 * realPreference(defaults(), "autoFadeDurationNormalisedExponent");
    if (duration > 1.0) duration = std::pow(2.0, duration - 1.0);
    _autoFadeController->setFadeDuration(duration);
    _autoFadeController->setFadeUsingBeats(defaults().boolForKey("autofadeUsesBeatDuration"));
    _autoFadeController->unlock();

    _deckManager->setMix(0.0);
    _deckManager->setIsSmoothed(defaults().boolForKey("useSmoothing"));
    const uint32_t cachePerDeck = frameCacheMBPerDeck(requestedFrameCacheMB(defaults()), _totalMemory);
    for (auto& deck : _decks)
        deck->setCacheSize(cachePerDeck);

    _contourManager = std::make_unique<ContourManager>();
    _contourManager->setContourEnabled(defaults().boolForKey("contourEnable"));
    _contourManager->setContour(float(realPreference(defaults(), "contourX")), ContourManager::kCrossfaderContour);
    _contourManager->setContour(float(realPreference(defaults(), "contourUp")), ContourManager::kUpfaderContour);
    _contourManager->setUseExternalContourEnabled(defaults().boolForKey("contourUseExt"));

    if (OutputMathController* output = OutputMathController::sharedOutputMathController()) {
        output->lock();
        output->updateOutputScale();
        output->unlock();
        output->setOutputScalingMethod(static_cast<uint32_t>(integerPreference(defaults(), "outputScalingMethod")));
    }
}

// Besides the link itself this sets up recording. Work left unfinished by an earlier run is dealt
// with here, before the recording windows exist and a new recording can be started from them.
void AppController::createDJLink()
{
    // The transport panels come later: the button is looked up at each song load.
    SongLoadFollowerParts parts = songLoadFollowerParts(_deckManager.get(), _frameLoop.get(), _settingsFiles.get(),
                                                        [this](unsigned deck, bool enabled, bool on) {
                                                            if (_mixerPanels)
                                                                _mixerPanels->showSongLink(deck, enabled, on);
                                                        });
    parts.randomMediaPath = [this] { return _mediaPanels ? _mediaPanels->randomMediaPath() : std::nullopt; };
    _djLink = std::make_unique<DJLinkController>(_displayLinkLock.get(), _frameLoop->settings(), std::move(parts));
    _recordingManager = std::make_unique<RecordingManager>();
    // A recording that a kill or a crash cut short gets its sound back from its journal.
    _recordingManager->setUnfinishedNotePath(platform::settingsFolder() + "/UnfinishedRecording.txt");
    _recordingManager->finishInterruptedRecording();
    // An export that a kill or a crash cut short leaves a movie that does not play: removed, and said.
    _recordingManager->setUnfinishedExportNotePath(platform::settingsFolder() + "/UnfinishedExport.txt");
    for (const std::string& message : _recordingManager->finishInterruptedExports())
        reportLoggedProblem(message);
    _recordingFrameAdapter = std::make_unique<RecordingFrameAdapter>(*_recordingManager);
    _recordingWindows = std::make_unique<RecordingWindows>(*_recordingManager, platform::settingsFolder());
}

void AppController::createEffects()
{
    // Uses the transition compositions that createRenderer() set aside, so the renderer has to be
    // made first.
    _effects =
        std::make_unique<EffectsServices>(platform::settingsFolder(), defaults(),
                                          _pluginLoader->pluginGroupTransitions().get(), _transitionCompositions.get());
    applyOrderLists();
    // The Stay transitions keep the deck the crossfader is nearer to when they are chosen.
    _effects->setTransitionChangeAction([this] {
        const uint32_t tag = _effects->transitionManager().SAFESelectTag();
        // A mix below 0.5 stores index 0, and 0.5 or above stores 1; a mix of 0.3 therefore stores
        // 0. The value is taken when the transition changes, not as the crossfader moves
        // afterwards.
        if ((tag == 11 || tag == 30) && _deckManager && _frameLoop)
            _frameLoop->mixer().stayIndex().store(_deckManager->getSmoothedMix() < 0.5 ? 0 : 1);
    });
    _fxAutomation =
        std::make_unique<FXAutomationServices>(platform::settingsFolder(), platform::resourcesFolder(), defaults());
}

void AppController::createPresets()
{
    PresetSources sources{_effects.get(),
                          _fxAutomation.get(),
                          _sampler.get(),
                          _settingsFiles ? _settingsFiles->mediaBank() : nullptr,
                          [this] { return _frameLoop ? _frameLoop->mixer().presetTarget() : 0u; },
                          _overlays ? &_overlays->state() : nullptr};
    sources.overlayServices = _overlays.get();
    // Looks up the automation panels at the time of the call, as they are made after the presets.
    sources.fxSequenceLoaded = [this](const PresetFXSequence& p) {
        if (_fxAutomationPanels) _fxAutomationPanels->fxSequencePresetLoaded(p);
    };
    _presets = std::make_unique<PresetServices>(platform::settingsFolder(), platform::resourcesFolder(), sources);
    handOverPresetViews(*_presets, _shell.get());
}

void AppController::createOutputPlugin()
{
    _outputPluginHost = std::make_unique<OutputPluginHost>(outputPluginBundlePath(), _pluginClasses.get());
    _outputPluginAdapter = std::make_unique<OutputPluginAdapter>(*_outputPluginHost);
    _outputPluginHost->updateShareState(defaults());
    // The returned number is kept so that termination can remove the observer, whose callback uses
    // this object and the plug-in host.
    _shareStateObserver = defaults().addObserver([this](const std::string& key) {
        if (key == "shareChannel1" || key == "shareChannel2" || key == "dunmarrowput")
            _outputPluginHost->updateShareState(defaults());
    });
}

// Builds the two order lists from the settings file, the bundled default and the known titles,
// then offers only the enabled entries in the effect and transition menus.
void AppController::applyOrderLists()
{
    const std::string settings = platform::settingsFolder();
    const std::string resources = platform::resourcesFolder();
    const EffectUtils& effectTitles = EffectUtils::sharedEffectUtils();
    _effectList = std::make_unique<PluginOrderList>();
    _effectList->readPlugins(settings + "/EffectList.xml", resources + "/DefaultEffectList.xml",
                             effectTitles.allTitles(), effectTitles.allTags());

    // Every transition but "None".
    const TransitionUtils& transitionTitles = TransitionUtils::sharedTransitionUtils();
    std::vector<std::string> titles = transitionTitles.allTitles();
    std::vector<uint32_t> tags = transitionTitles.allTags();
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i] == 0) {
            // Titles and tags are parallel arrays, so both lose the same index; otherwise the
            // titles after it would be paired with the wrong tags.
            titles.erase(titles.begin() + ptrdiff_t(i));
            tags.erase(tags.begin() + ptrdiff_t(i));
            break;
        }
    _transitionList = std::make_unique<PluginOrderList>();
    _transitionList->readPlugins(settings + "/TransitionList.xml", resources + "/DefaultTransitionList.xml", titles,
                                 tags);

    // An empty list still leaves "None" for the effects and "Dissolve" for the transition.
    std::vector<uint32_t> effectMenu = _effectList->enabledTagArray();
    if (effectMenu.empty()) effectMenu = {0};
    std::vector<uint32_t> transitionMenu = _transitionList->enabledTagArray();
    if (transitionMenu.empty()) transitionMenu = {1};
    for (unsigned slot = 0; slot < 3; ++slot)
        _effects->fxManager(slot).setEffectTags(effectMenu);
    _effects->transitionManager().setTransitionTags(transitionMenu);
}

// The parts are plain pointers without ownership, which is why termination removes the display
// link before it frees what they point to. Optional parts that were not made are passed as null or
// leave their services unset.
void AppController::connectFrameLoop()
{
    FrameLoopParts parts;
    parts.mixer.deckManager = _deckManager.get();
    parts.mixer.autoFadeController = _autoFadeController.get();
    parts.mixer.contourManager = _contourManager.get();
    parts.mixer.controlManager = _controlManager.get();
    parts.mixer.services.externalControl = _djLink ? _djLink->frameInterface() : nullptr;
    if (_effects) _effects->plugInto(parts.mixer.services);
    if (_sampler) _sampler->plugInto(parts.mixer.services);
    if (_overlays) _overlays->plugInto(parts.mixer.services);
    if (_mediaPanels) _mediaPanels->plugInto(parts.mixer.services);
    parts.mixer.services.beatDetector = _djLink ? _djLink->beatLevelSource() : nullptr;
    parts.mixer.services.midiClock = _midiConnection.get();
    if (_fxAutomation) _fxAutomation->plugInto(parts.mixer.services);
    if (_presets) _presets->plugInto(parts.mixer.services);
    parts.mixer.services.outputPlugin = _outputPluginAdapter.get();
    parts.mixer.services.recordingManager = _recordingFrameAdapter.get();
    parts.mixer.services.previews = _previewHost.get();
    if (_advancedOutput) _advancedOutput->plugInto(parts.mixer.services);
    parts.renderer = _openGLRenderer.get();
    parts.outputMath = OutputMathController::sharedOutputMathController();
    parts.displayLock = _displayLinkLock.get();
    parts.mainThreadContext = _glContext.get();
    _frameLoop->setParts(parts);
    // The size starts empty and is replaced at once by updateOutputBounds(), which asks the
    // surface for its real size.
    _frameLoop->setOutputTarget(_glContext, Size{});
    updateOutputBounds();
    if (QWindow* surface = _outputWindow->outputMixSurface()) {
        // Width and height arrive as separate signals, so one resize can update the bounds twice;
        // the last call sees the final size.
        QObject::connect(surface, &QWindow::widthChanged, this, [this] { updateOutputBounds(); });
        QObject::connect(surface, &QWindow::heightChanged, this, [this] { updateOutputBounds(); });
    }
    applyFramePreferences();
}

// Passes the surface's size on while the display lock is held, so that the bounds do not change in
// the middle of a frame.
void AppController::updateOutputBounds()
{
    if (!_frameLoop || !_outputWindow) return;
    const QSize size = _outputWindow->outputMixSurface()->size();
    stopDisplayLink();
    _frameLoop->setOutputBounds(Size{double(size.width()), double(size.height())});
    startDisplayLink();
}

void AppController::applyFramePreferences()
{
    platform::UserDefaults& prefs = defaults();
    FrameSettings& mixer = _frameLoop->settings();
    mixer.useExternalControl = false;  // follows the DJ-software connection
    mixer.useExternalControlCrossfader = prefs.boolForKey("crossfaderUseExt");
    mixer.useExternalControlCuefader = prefs.boolForKey("cuefaderUseExt");
    mixer.useExternalControlUpfader = prefs.boolForKey("upfaderUseExt");
    mixer.reverseXFader = prefs.boolForKey("reverseMIDIFader");
    // A stored cut of 1 becomes 0.25, and 0.5 becomes 0.125.
    mixer.externalXFaderCut = realPreference(prefs, "XFaderCut") * 0.25;
    const CrossfaderLinks links = resolveCrossfaderLinks(prefs);
    mixer.linkXFader = links.xfader;
    mixer.linkCueFader = links.cueFader;
    mixer.linkUpFaders = links.upFaders;
    mixer.linkUpfaderA = prefs.boolForKey("linkUpfaderA");
    mixer.linkUpfaderB = prefs.boolForKey("linkUpfaderB");
    mixer.autofadeUsingVelocity = prefs.boolForKey("autofadeUsingVelocity");
    mixer.enableDelayCompensation = prefs.boolForKey("enableDelayCompensation");
    mixer.delayCompensation = realPreference(prefs, "delayCompensation");
    mixer.useMIDIClock = prefs.boolForKey("useMIDIClock");

    applyOutputPreferences(_frameLoop->renderSettings(), prefs);
}

// The deck is matched by address, and a pointer that is neither deck is ignored. The panels are
// told first, while the outgoing source can still be fetched from the frame loop.
void AppController::beginLoadingMediaSource(Deck* deck)
{
    if (!_frameLoop || !deck) return;
    for (unsigned index = 0; index < 2; ++index)
        if (_decks[index].get() == deck) {
            if (_mediaPanels) _mediaPanels->deckEjecting(index, _frameLoop->source(index));
            _frameLoop->beginLoadingMediaSource(index, *deck);
        }
}

// Works in the opposite order to beginLoadingMediaSource(): the frame loop takes the new source
// first, and only then are the panels told that the deck is loaded.
void AppController::takeMediaSource(Deck* deck)
{
    if (!_frameLoop || !deck) return;
    for (unsigned index = 0; index < 2; ++index)
        if (_decks[index].get() == deck) {
            _frameLoop->takeMediaSource(index, *deck);
            if (_mediaPanels) _mediaPanels->deckLoaded(index, *deck);
        }
}

// Creates the callback and the link without starting the link; resumeDisplayLink() does that once
// the output surface is usable.
bool AppController::createDisplayLink()
{
    DisplayLinkCallback::Hooks hooks;
    hooks.secondsNow = [] { return secondsNow(); };
    // _displayLink is still null when this lambda is made. It is read only when the periods are
    // asked for, which must not happen before the link exists.
    hooks.refreshPeriods = [this] {
        return FrameRateMeter::RefreshPeriods{_displayLink->nominalOutputVideoRefreshPeriod(),
                                              _displayLink->actualOutputVideoRefreshPeriod()};
    };
    hooks.firstFrame = [] {};
    hooks.renderFrame = [this](const auto& output, const auto& now, double t) { renderGL(output, now, t); };
    // A frame that threw may have left the root context current on the display-link thread.
    hooks.abandonFrame = [this] {
        if (_glContext) _glContext->doneCurrent();
    };
    _displayLinkCallback = std::make_unique<DisplayLinkCallback>(_displayLinkLock.get(), std::move(hooks));
    // The link calls into the callback object, so the callback must outlive it; termination resets
    // the link first.
    _displayLink = std::make_unique<platform::DisplayLink>(
        [this](const auto& now, const auto& output) { _displayLinkCallback->outputFrame(now, output); });
    return true;
}

void AppController::renderGL(const platform::DisplayLinkTimeStamp& output, const platform::DisplayLinkTimeStamp& now,
                             double secondsNow)
{
    if (!_frameLoop) return;
    // The exposed flag is refreshed for each frame before the frame loop runs, so the first frame
    // after the window is hidden or shown sees the new state.
    _frameLoop->renderSettings().outputExposed.store(_outputWindow->outputMixSurface()->isExposed());
    _frameLoop->renderGL(output, now, secondsNow);
}

void AppController::startTimers()
{
    _externalLoadTimer = new QTimer(this);
    _externalLoadTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(_externalLoadTimer, &QTimer::timeout, this, [this] { pollLoadTimer(); });
    _externalLoadTimer->start(100);
    _pollingTimer = new QTimer(this);
    _pollingTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(_pollingTimer, &QTimer::timeout, this, [this] { pollingTimerFunction(); });
    // Integer division gives 16 milliseconds, about 62 ticks a second.
    _pollingTimer->start(1000 / 60);
}

// One tick of the main thread's work, in an order that matters: finished loads first, then input,
// then the panels that show the result. Feedback to the MIDI devices comes last, so that it
// follows the changes made during this tick.
void AppController::pollingTimerFunction()
{
    shellPollTick();  // first: it completes the decks' loads
    // MIDI learn sees the events before the interpreter takes them.
    if (_controlInput) _controlInput->pollBeforeInterpreter();
    if (_midiConnection && _controlManager) _midiConnection->pollInput(*_controlManager);
    noteMIDIForAutosave();
    if (_controlInput) _controlInput->pollAfterInterpreter();
    // The frame loop reads the crossfader control through this copy, refreshed every tick.
    if (_controlManager && _frameLoop) {
        // Copying under the definitions' lock keeps the mixer from getting a half-changed
        // crossfader. If there is no such definition, the mixer keeps its old copy.
        _controlManager->lockControlDefinitions();
        if (const ControlDefinition* xfader = _controlManager->controlDefinition(control::XFader))
            _frameLoop->mixer().copyXFaderDefinition(*xfader);
        _controlManager->unlockControlDefinitions();
    }
    if (_djLink) _djLink->pollTick();
    if (_mixerPanels) _mixerPanels->followControls();
    if (_sampler) _sampler->pollTick(_controlManager.get());
    if (_presets) _presets->pollTick(_controlManager.get());
    if (_overlays) _overlays->pollTick();
    if (_pipVideoInput) _pipVideoInput->mainThreadPoll();
    if (_mediaPanels) _mediaPanels->pollTick();
    if (_recordingWindows)
        if (const std::optional<std::string> failure = _recordingWindows->updateRecording())
            reportLoggedProblem(*failure);  // logged by the recorder
    if (_mixerPanels) _mixerPanels->updatePanels();
    if (_fxAutomationPanels) _fxAutomationPanels->pollTick(_controlManager.get(), _djLink.get(), defaults());
    if (_interface) _interface->pollTick();  // after the producers queued their notifications
    // The other subsystems that the poll drives hook in here as they arrive.
    if (_midiConnection && _controlManager) _midiConnection->pollFeedback(*_controlManager);
}

void AppController::pollLoadTimer()
{
    if (_djLink) _djLink->pollLoadTimer();
}

// Zero before the frame loop exists and after it is gone.
uint64_t AppController::framesRendered() const
{
    return _frameLoop ? _frameLoop->framesRendered() : 0;
}

// Tries to take the display lock without waiting. With no lock object there is nothing to contend
// for, so it reports success, and unlockDisplay() then does nothing.
bool AppController::tryLockDisplay()
{
    return !_displayLinkLock || _displayLinkLock->tryLock();
}

void AppController::unlockDisplay()
{
    if (_displayLinkLock) _displayLinkLock->unlock();
}

// Takes the display lock and leaves the link's thread running. It has to be paired with
// startDisplayLink(), or drawing stays blocked. Where the thread itself must stop, as for a change
// of the output window, holdDisplayLinkForWindowChange() is used instead.
bool AppController::stopDisplayLink()
{
    if (_displayLinkLock) _displayLinkLock->lock();
    return true;
}

void AppController::startDisplayLink()
{
    unlockDisplay();
}

// Three screens give index 2, and an empty list gives -1. Code that looks a screen up with this
// index tests the result for null.
std::vector<std::string> AppController::updateScreenSelector()
{
    auto titles = platform::outputScreenTitles();
    _outputSelectorIndex = static_cast<int>(titles.size()) - 1;  // the last screen ends up selected
    return titles;
}

// Stops the frames for a change of the output window and tells whether they should run again
// afterwards. A resume that is still waiting counts as running: when two changes follow each other
// closely, the second finds the link stopped but the resume pending, and without that test the
// frames would not start again.
bool AppController::holdDisplayLinkForWindowChange()
{
    const bool wanted = (_displayLink && _displayLink->isRunning()) || _resumePending;
    _resumePending = false;
    if (_resumeTimer) _resumeTimer->stop();
    // Stopping joins the display-link thread: no frame runs, and the frame's end released the
    // root context. Detaching the drawable keeps any later attempt off the window until it is
    // usable again.
    if (_displayLink) _displayLink->stop();
    if (_glContext) _glContext->setOutputSurface(nullptr);
    return wanted;
}

bool AppController::outputSurfaceUsable() const
{
    // A native window that is being re-created or not yet mapped can report a zero size; GL
    // must never draw into it then.
    const OutputMixSurface* surface = _outputWindow ? _outputWindow->outputMixSurface() : nullptr;
    return surface && surface->handle() && surface->isExposed() && surface->width() > 0 && surface->height() > 0;
}

// The second half of a window change. With wanted false it only binds the screen and gives the
// root context its surface back. With wanted true it tries to start the frames at once and, if the
// surface is not ready, tries again every 10 milliseconds.
void AppController::resumeDisplayLink(QScreen* screen, bool wanted)
{
    if (!_displayLink) return;
    _displayLink->bindToScreen(screen);
    if (!wanted) {
        if (_glContext) _glContext->setOutputSurface(_outputWindow->outputMixSurface());
        return;
    }
    _resumePending = true;
    resumeWhenSurfaceUsable();
    if (!_resumePending) return;
    if (!_resumeTimer) {
        _resumeTimer = new QTimer(this);
        _resumeTimer->setInterval(10);
        QObject::connect(_resumeTimer, &QTimer::timeout, this, [this] { resumeWhenSurfaceUsable(); });
    }
    _resumeTimer->start();
}

// Called by resumeDisplayLink() and by its timer; it does nothing until a resume is pending and
// the surface can be drawn to. The drawable and its size are set before the link starts, so the
// first frame already has the right target.
void AppController::resumeWhenSurfaceUsable()
{
    if (!_resumePending || !outputSurfaceUsable()) return;
    _resumePending = false;
    if (_resumeTimer) _resumeTimer->stop();
    _glContext->setOutputSurface(_outputWindow->outputMixSurface());
    updateOutputBounds();
    _displayLink->start();
}

// Toggles full screen. Entering keeps a fixed order: remember the windowed frame, stop the link,
// reset the renderer, move the window, resume. The frame is taken before the window moves, since
// exitFullscreen() restores it.
void AppController::doFullscreen()
{
    if (_bfullscreen) {
        exitFullscreen();
        applySwapInterval();
        _outputWindow->show();
        return;
    }
    outputWindowWindowedFrame = platform::windowedFrame(*_outputWindow);
    const bool wanted = holdDisplayLinkForWindowChange();
    resetRendererForNewContext();
    QScreen* target = platform::outputScreenAt(_outputSelectorIndex);
    // The selected screen may have gone; the output then fills the screen it is on.
    if (!target) target = _outputWindow->screen();
    if (target) {
        logFullScreenGeometry("Entering", *target, _shell.get());
        applySwapInterval();
        platform::showFullScreenOn(*_outputWindow, target, !defaults().boolForKey("lowerFullScreenWindowLevel"));
    }
    _bfullscreen = true;
    if (_shell) _shell->setupOutputContentView(true);
    resumeDisplayLink(target, wanted);
}

void AppController::exitFullscreen()
{
    if (!_bfullscreen) return;
    const bool wanted = holdDisplayLinkForWindowChange();
    resetRendererForNewContext();
    // Cleared before the window is restored, so that a call to changeInScreens() during the move
    // does not put it back into full screen.
    _bfullscreen = false;
    if (_shell) _shell->setupOutputContentView(false);
    platform::restoreWindowed(*_outputWindow, outputWindowWindowedFrame);
    resumeDisplayLink(_outputWindow->screen(), wanted);
}

// The window has already moved, so only the renderer is reset and the link bound to the new
// screen. If an earlier change is still waiting to resume, the hold reports it as wanted and the
// wait goes on for the new screen.
void AppController::outputChangeScreen()
{
    if (!_displayLink) return;
    const bool wanted = holdDisplayLinkForWindowChange();
    resetRendererForNewContext();
    resumeDisplayLink(_outputWindow->screen(), wanted);
}

// A windowed output needs only the new index. In full screen the output moves to the newly
// selected screen, which is the last in the list, so adding a screen can move a running output.
void AppController::changeInScreens()
{
    updateScreenSelector();
    if (!_bfullscreen || !_displayLink) return;
    const bool wanted = holdDisplayLinkForWindowChange();
    resetRendererForNewContext();
    QScreen* target = platform::outputScreenAt(_outputSelectorIndex);
    if (target) {
        logFullScreenGeometry("Updating", *target, _shell.get());
        applySwapInterval();
        platform::showFullScreenOn(*_outputWindow, target, !defaults().boolForKey("lowerFullScreenWindowLevel"));
    }
    resumeDisplayLink(target, wanted);
}

// Decides whether the program may quit, asking the performer when an export, a recording or
// playing media would be cut off. The question about a recording is left to the recording windows.
bool AppController::applicationShouldTerminate()
{
    // Before anything else: the check of the decks below would start the frames, which an export
    // has stopped to draw with the root context.
    if (_exportWindow) {
        if (_exportWindow->isExporting()) {
            QMessageBox box(QMessageBox::Warning, "Prasket", "A movie is being exported", QMessageBox::NoButton,
                            _exportWindow);
            box.setInformativeText("Stop the export and quit? The part of the movie written so far is removed.");
            QPushButton* keep = box.addButton("Continue Export", QMessageBox::RejectRole);
            box.addButton("Stop Export and Quit", QMessageBox::AcceptRole);
            box.setDefaultButton(keep);
            box.exec();
            // Closing the dialog without a button can leave clickedButton() null, which counts as
            // keeping the export.
            if (box.clickedButton() == keep || !box.clickedButton()) return false;
            DebugLogger::logMessage("Export stopped to quit.");
            _exportWindow->stopExport();
        }
        // Also set when the export window is open but idle; in both cases the deck check below is
        // not reached.
        _quitDuringExport = true;
        return true;
    }
    if (_recordingWindows && _recordingWindows->isRecording()) return _recordingWindows->confirmQuit();
    if (!_deckManager) return true;
    bool playing = false;
    stopDisplayLink();  // the decks and their sources must not change while they are read
    for (unsigned i = 0; i < _deckManager->numDecks(); ++i) {
        const Deck* deck = _deckManager->deck(i);
        const TimeSource* clock = deck ? deck->timeSource() : nullptr;
        // The absolute value counts reverse play too: a velocity of -1 is playing, while 0.1 in
        // either direction is treated as standing still.
        if (clock && std::fabs(clock->velocity()) > 0.2) playing = true;
    }
    // Released before the dialog opens, so the output keeps drawing while the performer decides.
    startDisplayLink();
    if (!playing) return true;
    QMessageBox box(QMessageBox::Warning, "Prasket", "Media playing is still playing", QMessageBox::NoButton);
    box.setInformativeText("Are you sure you want to Quit?");
    QPushButton* no = box.addButton("No", QMessageBox::RejectRole);
    QPushButton* yes = box.addButton("Yes", QMessageBox::AcceptRole);
    yes->setShortcut(QKeySequence("y"));
    // With No as the default, pressing Enter by mistake does not quit.
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() != no;
}

// Ends an export without asking, unlike applicationShouldTerminate(), for a quit that is not up to
// the performer.
void AppController::stopForTermination()
{
    if (!_exportWindow) return;
    if (_exportWindow->isExporting()) DebugLogger::logMessage("Export stopped: Prasket was asked to quit.");
    _exportWindow->stopExport();
    _quitDuringExport = true;
}

// Saves and takes everything down once; a second call returns at once. The order follows the
// references between the parts: autosave and frames stop first, the files are saved while their
// owners still exist, users of an object generally go before it, and GL objects go while the root
// context still exists.
void AppController::applicationWillTerminate()
{
    if (_terminated) return;
    _terminated = true;
    // A file still opening on another thread would write its warnings after the closing line.
    for (auto& deck : _decks)
        if (deck) deck->finishLoading();
    if (_sampler)
        for (uint32_t channel = 0; channel < SamplerManager::kNumChannels; ++channel)
            if (const auto source = _sampler->manager().samplerChannel(channel)->mediaSource()) source->finishLoading();
    _settingsAutosave.reset();  // everything is saved below, before the parts go
    logMessage(" ");
    logMessage("Closing Prasket");
    if (_displayLink) _displayLink->stop();  // no new frame starts after this
    // The recording is ended after the last frame, so no further frame can be offered to it. Its
    // file may still be on the way to the disk, which waitForRecordingsWritten() waits for at the
    // end.
    if (_recordingWindows && _recordingWindows->isRecording()) _recordingWindows->onStopRecording();
    // With the link stopped and no resume pending, exitFullscreen() below gets false from its hold
    // and does not start the frames again.
    _resumePending = false;
    if (_resumeTimer) _resumeTimer->stop();
    saveControlMappings();
    if (_settingsFiles) {
        _settingsFiles->saveMediaBank();
        _settingsFiles->saveLinksLibrary();
    }
    // Has to run before exitFullscreen(), while the flag still selects the remembered windowed
    // frame.
    saveOutputWindowFrame();
    if (_bfullscreen) exitFullscreen();
    _preferencesWindow.reset();
    releaseShell();
    _resumePending = false;
    for (auto& deck : _decks)
        if (deck) deck->ejectMedia();
    if (_sampler) {
        _sampler->save();
        _sampler->ejectAll();
    }
    if (_displayLink) {
        _displayLink->stop();
        _displayLink.reset();
    }
    _displayLinkCallback.reset();
    // Closes the editor and frees the warp program now, while the root context and the display
    // lock exist. The object itself stays until the frame loop, which was given a pointer to its
    // adapter, is gone.
    if (_advancedOutput) _advancedOutput->quit();
    if (_resumeTimer) {
        delete _resumeTimer;
        _resumeTimer = nullptr;
    }
    if (_frameLoop) {
        _frameLoop->thumbnailWriter().waitUntilIdle();
        for (unsigned deck = 0; deck < 2; ++deck)
            if (_decks[deck] && _frameLoop->source(deck)) _frameLoop->beginLoadingMediaSource(deck, *_decks[deck]);
    }
    DelayedReleaser::sharedDelayedReleaser().releaseAll();
    if (_effects) _effects->save();
    if (_fxAutomation) _fxAutomation->save();
    if (_presets) _presets->save();
    if (_overlays) {
        _overlays->setPIPVideoInput(nullptr);
        _overlays->save();
        // Frees the GL objects only; the presets and the frame loop still hold pointers to the
        // overlays at this point.
        withMainThreadContext([this] { _overlays->openGLDealloc(); });
    }
    if (_pipVideoInput) {
        // The camera's texture goes with the context current; the capture thread is joined.
        withMainThreadContext([this] { _pipVideoInput->openGLDealloc(); });
        _pipVideoInput.reset();
    }
    // Deleting the timers ends the polling, so that no tick can reach a part freed below. The list
    // holds the addresses of the members, which lets the loop set them to null.
    for (QTimer** timer : {&_externalLoadTimer, &_pollingTimer}) {
        if (*timer) {
            (*timer)->stop();
            delete *timer;
            *timer = nullptr;
        }
    }
    _mixerPanels.reset();  // lets the effect slots go before they do
    _djLink.reset();       // the display link is gone: no frame reads the link any more
    _fxAutomationPanels.reset();
    _interface.reset();
    _mediaPanels.reset();
    _variableLock.reset();
    _controlInput.reset();
    if (_midiConnection) _midiConnection->quit(_controlManager.get(), midiDeviceSettingsPath());
    // The windows are gone: what the quit's saves could not keep (logged with path and reason)
    // is said on the console as well.
    for (const std::string& problem : takeReportedProblems())
        consoleMessage(problem.c_str());
    if (_shareStateObserver >= 0) defaults().removeObserver(_shareStateObserver);
    if (_outputPluginHost) withMainThreadContext([this] { _outputPluginHost->releasePlugin(); });
    if (_openGLRenderer) {
        _openGLRenderer->setOpenGLContext(_glContext);
        withMainThreadContext([this] { _openGLRenderer.reset(); });  // GL objects go with the context current
    }
    if (_deckManager) {
        // The manager's links to this controller and to the decks are cut before it is freed,
        // since the decks are shared and outlive it here.
        _deckManager->setParent(nullptr);
        _deckManager->setDeck(nullptr, 0);
        _deckManager->setDeck(nullptr, 1);
        _deckManager.reset();
    }
    for (auto& deck : _decks) {
        if (!deck) continue;
        // The actions capture this controller; clearing them keeps a deck that is still held
        // elsewhere from calling back.
        deck->setEjectAction({});
        deck->setCompleteLoadAction({});
        deck->setGLContext(nullptr);
        deck.reset();
    }
    // Presets hold pointers to the sampler, the automation and the effects, so they go first. The
    // sampler was built on the frame loop and goes before it, and the frame loop goes before the
    // automation and effects it was plugged into.
    _presets.reset();
    _sampler.reset();
    _frameLoop.reset();
    _fxAutomation.reset();
    _effects.reset();
    // The shared helper's pointer is cleared before the control manager it refers to is deleted.
    ControlMapHelperManager::sharedControlMapHelperManager().setControlManager(nullptr);
    ControlMapHelperManager::cleanUpSharedControlMapHelperManager();
    _controlManager.reset();
    _autoFadeController.reset();
    _contourManager.reset();
    freeControlDefinitions();
    ControlKeyUtils::cleanSharedControlKeyUtils();
    TransitionUtils::cleanTransitionUtils();  // no frame can read it any more
    // A later launch in this process registers the edge effects again: left here, its renderer's
    // tags would start at 5 while the stored border-fill selection counts from 0.
    EdgeEffectUtils::cleanEdgeEffectUtils();
    // The presenter captures this controller, so it is removed before the controller can go; a
    // later alert no longer reaches it.
    setAlertPresenter({});
    _advancedOutput.reset();
    // The sources let go above without the context current leave their GL objects until now.
    withMainThreadContext([] { GLReleaseList::releaseForCurrentContext(); });
    if (const size_t left = GLReleaseList::pending())
        logMessage("GL objects of " + std::to_string(left) + " sources could not be released in their context");
    // The GL work above was the last use of the context. It goes before the output window, whose
    // surface it draws to.
    _glContext.reset();
    _splashWindow.reset();
    _settingsFolderAlert.reset();
    _outputWindow.reset();
    UIThemeManager::cleanUpDefaultThemeManager();
    // The lock outlives the context and the other parts that were given its address.
    _displayLinkLock.reset();
    waitForRecordingsWritten();
    logMessage(std::string(64, '*'));
}

// Waits at the end of the quit until the recorder has finished its files, without a time limit.
// When nothing is being written it returns at once and shows no window.
void AppController::waitForRecordingsWritten()
{
    const std::vector<std::string> writing =
        _recordingManager ? _recordingManager->recordingsBeingWritten() : std::vector<std::string>{};
    if (writing.empty()) return;
    std::string names;
    for (const std::string& path : writing)
        names += "\n" + path;
    const std::string waiting =
        "Quitting: everything else is saved. Waiting for the disk to take the last data of the recording:" + names;
    logMessage(waiting);
    consoleMessage(waiting.c_str());
    // Said where the performer looks, the other windows being gone; only drawn, no input taken.
    QLabel window(QString::fromStdString(waiting));
    window.setWindowTitle("Prasket");
    window.setMargin(16);
    window.show();
    // Waiting in slices of 50 milliseconds lets the label be painted in between. Mouse and key
    // events are held back, so they are not acted on during the wait.
    while (!_recordingManager->waitUntilWritten({}, std::chrono::milliseconds(50)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    logMessage("The recordings are written.");
}

}  // namespace prasket
