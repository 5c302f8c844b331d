// The application's side of the shell: creating the start-up windows at wake-up, handing the
// shell what it may not reach itself (full screen, the recorder, the display lock, the output
// still), feeding the previews from the frame loop, and the poll's window work.
#include <epoxy/gl.h>  // before any Qt GL header

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/AppController.h"
#include "app/PreferencesWindowServices.h"
#include "app/AdvancedOutputServices.h"
#include "app/Deck.h"
#include "app/DJLinkController.h"
#include "app/DeckManager.h"
#include "app/EffectsServices.h"
#include "control/ControlKeyUtils.h"
#include "effects/PluginOrderList.h"
#include "app/FrameLoop.h"
#include "app/InterfaceServices.h"
#include "app/OutputMathController.h"
#include "app/OutputPipeline.h"
#include "shell/RecordingWindows.h"
#include "app/ShellPreviewHost.h"
#include "core/DebugLogger.h"
#include "core/PerformerProblems.h"
#include "media/MediaBufferProtocol.h"
#include "media/MediaSource.h"
#include "platform/HostInfo.h"
#include "platform/Screens.h"
#include "platform/StandardPaths.h"
#include "platform/UserDefaults.h"
#include "platform/WindowStacking.h"
#include "platform/Workspace.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLRenderer.h"
#include "djlink/ExternalControl.h"
#include "effects/TransitionManager.h"
#include "shell/PluginInstaller.h"
#include "shell/ShellMenus.h"
#include "shell/ShellWindows.h"
#include "shell/WindowManager.h"
#include "ui/OutputWindow.h"
#include "ui/NSCustomButton.h"
#include "ui/NSCustomPopUpButton.h"
#include "ui/PanelWindow.h"
#include "ui/PreviewView.h"

namespace prasket {

namespace {

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standardUserDefaults();
}

// The DJ-software maker's video application, which need not run beside Prasket.
constexpr const char* kVideoApplication = "platravideo-pl";
constexpr uint64_t kLowMemoryBytes = 52428800;

}  // namespace

void ShellPreviewHost::publish(const std::array<PreviewView*, 3>& previews, bool visible)
{
    for (size_t i = 0; i < 3; ++i) {
        if (!previews[i]) {
            _ready.store(false, std::memory_order_release);
            return;
        }
        const QSize size = previews[i]->previewPixelSize();
        _width[i].store(size.width(), std::memory_order_relaxed);
        _height[i].store(size.height(), std::memory_order_relaxed);
    }
    _visible.store(visible, std::memory_order_relaxed);
    _ready.store(true, std::memory_order_release);
}

void AppController::createShellWindows()
{
    ShellHooks hooks;
    hooks.toggleFullScreen = [this] { doFullscreen(); };
    hooks.isFullScreen = [this] { return _bfullscreen; };
    hooks.outputScreens = [] { return platform::outputScreenTitles(); };
    hooks.selectedOutputScreen = [this] { return _outputSelectorIndex; };
    hooks.selectOutputScreen = [this](int index) {
        setSelectedOutputScreen(index);
        if (_bfullscreen) changeInScreens();
    };
    hooks.newRecording = [this] {
        if (!defaults().boolForKey("userWarnedVideoInputRecording")) {
            QMessageBox box(QMessageBox::Information, "Recording Notes",
                            "Please note that Prasket's recording system is unable to record video from the Video "
                            "Input overlay.  You may still use this feature while recording, but it will not appear "
                            "in the final render.\n\nThis message will not display again.",
                            QMessageBox::Ok);
            box.exec();
            defaults().setBool(true, "userWarnedVideoInputRecording");
        }
        if (_recordingWindows) _recordingWindows->newRecording();
    };
    hooks.canStartRecording = [this] { return !_recordingWindows || !_recordingWindows->isRecording(); };
    // The preview windows step aside while a recording is exported, and come back after.
    hooks.showPreferences = [this] {
        if (_preferencesWindow) _preferencesWindow->showWindow();
    };
    hooks.exportRecording = [this] {
        if (_shell) _shell->windowManager().hideAndSaveWindowStates();
        exportARecording();
        if (_shell) _shell->windowManager().showAndRestoreWindowStates();
    };
    hooks.floatingWindowsChanged = [this] {
        if (_interface) _interface->toggleFloatingWindows(false);
    };
    // Once the performer has agreed, the event loop ends without closing the windows first:
    // closing the main window is itself a request to quit, which would ask again.
    hooks.quit = [this] {
        if (applicationShouldTerminate()) QCoreApplication::exit(0);
    };
    hooks.stopDisplayLink = [this] { return stopDisplayLink(); };
    hooks.startDisplayLink = [this] { startDisplayLink(); };
    hooks.previewsChanged = [this] { handOverPreviewContexts(); };
    hooks.captureOutput = [this](QSize size) { return captureOutputImage(size); };
    _shell = std::make_unique<ShellWindows>(defaults(), std::move(hooks));
    _shell->setOutputWindow(_outputWindow.get());
    _shell->setOpenFile([this](const std::string& path) { return openFile(path); });
    _previewHost = std::make_unique<ShellPreviewHost>();
}

void AppController::connectShell()
{
    if (!_shell) return;
    // Closing the output window now hides it; the main window and the menus remain.
    _outputWindow->setShouldClose([this] {
        if (_bfullscreen) return false;
        if (_shell->outputWindowButton()) _shell->outputWindowButton()->setState(0);
        return true;
    });
    _shell->setControlManager(_controlManager.get());
    // A stepping MIDI control walks through the menu it selects from and wraps around.
    if (_controlManager) {
        const ControlKeyUtils& keys = ControlKeyUtils::sharedControlKeyUtils();
        const size_t transitions = _transitionList ? std::max<size_t>(1, _transitionList->enabledTagArray().size()) : 1;
        const size_t effects = _effectList ? std::max<size_t>(1, _effectList->enabledTagArray().size()) : 1;
        shell::ShellMenus::setControlSteps(*_controlManager, keys.getEnumForKey("MixMode"), int(transitions));
        for (const char* key : {"FXA1Select", "FXB1Select", "FXO1Select"})
            shell::ShellMenus::setControlSteps(*_controlManager, keys.getEnumForKey(key), int(effects));
        for (const char* key : {"FXA1BlendMode", "FXB1BlendMode", "FXO1BlendMode"})
            shell::ShellMenus::setControlSteps(*_controlManager, keys.getEnumForKey(key),
                                               shell::ShellMenus::kBlendModeCount);
    }
    if (_interface) {
        PanelWindow::setHideWindowAction([this](QWidget* window) {
            _interface->hideThisWindow(window);
            _shell->hideThisWindow(window);
        });
        PanelWindow::setToggleFloatingWindowsAction([this](NSCustomButton*) { _shell->toggleFloatingWindows(true); });
    }
    if (_djLink) {
        djlink::ExternalControl& link = _djLink->externalControl();
        std::vector<std::string> titles;
        for (unsigned index = 0; index < link.numControllers(); ++index)
            titles.push_back(link.controllerTitle(index));
        shell::ShellMenus::setupExternalControllerMenu(_shell->externalControlSelector(), titles,
                                                       int(link.selectedController()));
        // Choosing another DJ application stores it and connects to it at once.
        _shell->externalControlSelector()->setAction(
            ActionObject<NSCustomPopUpButton>::actionObject([this](NSCustomPopUpButton* popUp) {
                const std::optional<int32_t> tag = popUp->selectedTag();
                if (!tag || !_djLink) return;
                defaults().setInteger(*tag, "externalControllerSelect");
                _djLink->launch();
            }));
    }
    // A file dropped on a deck's preview, in either layout, plays on that deck.
    shell::WindowManager& manager = _shell->windowManager();
    const std::array<PreviewView*, 3> previews = _shell->mainPreviews();
    for (unsigned deck = 0; deck < 2; ++deck) {
        auto load = [weak = std::weak_ptr<Deck>(_decks[deck])](const std::string& path) {
            if (const std::shared_ptr<Deck> target = weak.lock()) target->loadMedia(path);
        };
        if (!_decks[deck]) continue;
        if (previews[deck]) previews[deck]->setDeck(load);
        const auto channel = deck == 0 ? shell::WindowManager::A : shell::WindowManager::B;
        if (PreviewView* preview = manager.multiPreview(channel)) preview->setDeck(load);
    }
    // Several media files dropped together on a deck's preview take that deck's effect settings as
    // their own; a double click on the output preview switches full screen.
    for (unsigned deck = 0; deck < 2; ++deck) {
        auto store = [this, deck](const std::string& path) {
            return _effects && _effects->fxManager(deck).writeEffectSettingFor(path);
        };
        const auto channel = deck == 0 ? shell::WindowManager::A : shell::WindowManager::B;
        for (PreviewView* preview : {previews[deck], manager.multiPreview(channel)})
            if (preview) preview->setFXManager(store);
    }
    for (PreviewView* preview : {previews[2], manager.multiPreview(shell::WindowManager::O)})
        if (preview) {
            preview->enablesFullScreen(true);
            preview->setFullScreenAction([this] { doFullscreen(); });
        }
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && _shell) _shell->applicationWillBecomeActive();
    });
    _shell->showStartWindows();
    if (manager.layoutMode() == 0 && _shell->mainWindow()) {
        _shell->mainWindow()->raise();
        _shell->mainWindow()->activateWindow();
    }
    handOverPreviewContexts();
}

void AppController::handOverPreviewContexts()
{
    if (!_shell || !_openGLRenderer || !_glContext) return;
    const std::array<PreviewView*, 3> previews = _shell->previews();
    std::array<std::shared_ptr<PreviewGLContext>, 3> contexts;
    // Made before the display lock is taken: a new context attaches its window under that lock.
    for (size_t i = 0; i < 3; ++i)
        if (previews[i]) contexts[i] = previews[i]->openGLContext(_glContext->context(), _displayLinkLock.get());
    stopDisplayLink();
    _openGLRenderer->setPreviewContext(contexts[0], 0);
    _openGLRenderer->setPreviewContext(contexts[1], 1);
    _openGLRenderer->setPreviewContextForMix(contexts[2], 0);
    startDisplayLink();
}

QImage AppController::captureOutputImage(QSize size)
{
    if (!_openGLRenderer || size.isEmpty()) return {};
    // A frame that drew the mix straight into the view kept no picture of it: the coming frames
    // keep one (also while the output is hidden), and the still waits for such a frame.
    if (_frameLoop) {
        _frameLoop->renderSettings().keepMixPicture = true;
        const uint64_t asked = _frameLoop->framesRendered();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (_frameLoop->framesRendered() < asked + 2 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QImage picture;
    stopDisplayLink();
    withMainThreadContext([&] {
        const OpenGLFBOKit* output = _openGLRenderer->frameBufferObjectForSlot(2);
        if (!output) return;
        const Size quad = output->quadSize();
        GLint width = 0, height = 0;
        glBindTexture(output->textureTarget(), output->textureName());
        glGetTexLevelParameteriv(output->textureTarget(), 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(output->textureTarget(), 0, GL_TEXTURE_HEIGHT, &height);
        if (width <= 0 || height <= 0) return;
        QImage texture(width, height, QImage::Format_RGB32);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(output->textureTarget(), 0, GL_BGRA, GL_UNSIGNED_BYTE, texture.bits());
        glBindTexture(output->textureTarget(), 0);
        // The view shows the colours and ignores the alpha, which a dimmed deck leaves below 1
        // (its colours already dimmed): the still is opaque, as the output is.
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(texture.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] |= 0xff000000u;
        }
        // The picture fills the quad's part of the texture, rows bottom-up.
        const QRect used(0, 0, std::min(width, int(quad.width)), std::min(height, int(quad.height)));
        picture = texture.copy(used).mirrored(false, true);
    });
    if (_frameLoop) _frameLoop->renderSettings().keepMixPicture = false;
    startDisplayLink();
    if (picture.isNull()) return {};
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void AppController::shellPollTick()
{
    // A source made on the render thread reaches the frame loop once the main thread completes
    // the deck's load.
    if (_deckManager)
        for (unsigned index = 0; index < _deckManager->numDecks(); ++index)
            if (Deck* deck = _deckManager->deck(index))
                if (deck->isLoadedInDisplayThread() && deck->needsDisplayThreadLoadCompletion())
                    deck->completeDisplayThreadLoad();
    if (!_shell) return;
    _shell->pollTick();

    // The previews: drawn in layout 1, and in layout 0 while the main window shows and the
    // output window does not cover it. An output window around the main window covers it only
    // while it lies in front; when the order cannot be told, it counts as covering.
    shell::WindowManager& manager = _shell->windowManager();
    bool visible = manager.layoutMode() == 1;
    if (manager.layoutMode() == 0) {
        const QWidget* main = manager.principalWindow();
        visible = main && main->isVisible();
        if (visible && _outputWindow && _outputWindow->isVisible()) {
            const QRect output = _outputWindow->geometry(), window = main->geometry();
            visible = !output.contains(window) || platform::isWindowAbove(*main, *_outputWindow).value_or(false);
        }
    }
    if (_previewHost) _previewHost->publish(_shell->previews(), visible);

    // The Background transitions let the desktop show through a full-screen output. Window
    // opacity belongs to the main thread, so the poll applies what the last frame asked for.
    if (_bfullscreen && _frameLoop && _outputWindow) {
        const double alpha = _frameLoop->outputOpacity();
        if (std::fabs(_outputWindow->windowOpacity() - alpha) > 1e-3) _outputWindow->setWindowOpacity(alpha);
    } else if (_outputWindow && _outputWindow->windowOpacity() < 1.0) {
        _outputWindow->setWindowOpacity(1.0);
    }
    // A live move or resize of the windowed output outlines its picture.
    if (_frameLoop && _outputWindow)
        _frameLoop->renderSettings().viewChanging.store(!_bfullscreen && _outputWindow->contentView()->isChanging());

    // Warnings, each posted once per run.
    if (!_lowMemoryWarned && ++_lowMemoryCounter >= 26) {
        _lowMemoryCounter = 0;
        uint64_t freeBytes = kLowMemoryBytes;
        platform::hostFreeMemory(freeBytes);
        if (freeBytes < kLowMemoryBytes) {
            _lowMemoryWarned = true;
            _shell->addMessage(
                "\nWarning: Low Memory\nYour system's memory is low.  This can cause poor performance "
                "of Prasket.  Please close any unused applications, or reduce the Cache size of Prasket.\n\n"
                "This warning will not be shown again.\n",
                true);
        }
    }
    if (!_videoApplicationWarned && ++_videoApplicationCounter >= 1801) {
        _videoApplicationCounter = 0;
        for (const auto& application : platform::Workspace::runningApplications())
            if (QString::fromStdString(application.bundleIdentifier).compare(kVideoApplication, Qt::CaseInsensitive) ==
                0) {
                _videoApplicationWarned = true;
                _shell->addMessage(
                    "\nWarning: Platra Video-PL is running.\nPlatra Video-PL is not required to be run "
                    "while using Prasket.  Running both applications can cause poor performance of "
                    "Prasket and put additional strain on your computer.  Please disable Video-PL in the "
                    "Platra Live setup screen and close the Video-PL application.\n\n"
                    "This warning will not be shown again.\n",
                    true);
                break;
            }
    }

    if (_djLink) _shell->setConnectionState(_djLink->connectionLevel(), _djLink->connectionDescription());

    // Media warnings of the decks' buffers and sources, each told once; the button shows while
    // any of them warns. A load that failed is told here too.
    bool anyWarning = false;
    if (_deckManager)
        for (unsigned index = 0; index < _deckManager->numDecks(); ++index) {
            Deck* deck = _deckManager->deck(index);
            if (!deck) continue;
            if (const std::optional<std::string> failure = deck->takeLoadFailure()) reportLoggedProblem(*failure);
            const std::shared_ptr<MediaSource> source = deck->mediaSource();
            if (!source) continue;
            const auto tell = [&](auto& warned) {
                if (!warned.hasWarning()) return;
                anyWarning = true;
                if (warned.warningDisplayed()) return;
                _shell->addMessage(deck->mediaPath().value_or(""), false);
                _shell->addMessage(warned.warningString(), false);
                warned.setWarningDisplayed(true);
            };
            if (MediaBufferProtocol* buffer = source->mediaBuffer()) tell(*buffer);
            tell(*source);
        }
    // Problems of every other subsystem (failed saves, recording errors, refused media): the
    // button stays lit for the rest of the run once one was told.
    for (const std::string& problem : takeReportedProblems()) {
        _shell->addLoggedMessage(problem);
        _problemsTold = true;
    }
    _shell->setMediaWarningVisible(anyWarning || _problemsTold);

    // The info window (only while it shows).
    if (_displayLinkCallback && _outputWindow) {
        FrameRateMeter& meter = const_cast<DisplayLinkCallback&>(*_displayLinkCallback).rateMeter();
        const std::array<PreviewView*, 3> previews = _shell->previews();
        const QSize preview = previews[2] ? previews[2]->size() : QSize();
        const QSize output = _outputWindow->outputMixSurface()->size();
        // The size the frame is drawn at: the projection mapping's, scaled as the frame scales it.
        QSize pipeline = output;
        if (OutputMathController* math = OutputMathController::sharedOutputMathController()) {
            std::optional<Size> mapping;
            if (_advancedOutput && _advancedOutput->controller().enabled())
                mapping = _advancedOutput->controller().selectedDimensions();
            math->lock();
            const Size adjusted =
                outputPipelineSize(*math, Size{double(output.width()), double(output.height())}, mapping);
            math->unlock();
            pipeline = QSize(int(adjusted.width), int(adjusted.height));
        }
        // Each measurement is shown once; -1 leaves the rate fields as they are.
        const bool newRates = !meter.frameRateShown() && _shell->infoWindow()->isVisible();
        _shell->updateInfo(newRates ? meter.measuredFrameRate() : -1.0, newRates ? meter.measuredRefreshRate() : -1.0,
                           output, pipeline, preview);
        if (newRates) meter.setFrameRateShown(true);
        for (unsigned index = 0; _deckManager && index < std::min(_deckManager->numDecks(), 2u); ++index) {
            const Deck* deck = _deckManager->deck(index);
            const std::shared_ptr<MediaSource> source = deck ? deck->mediaSource() : nullptr;
            int buffered = 0, forward = 0, backward = 0;
            if (MediaBufferProtocol* buffer = source ? source->mediaBuffer() : nullptr) {
                buffer->lockInfo();
                buffered = buffer->infoFramesBuffered();
                forward = buffer->infoFramesForward();
                backward = buffer->infoFramesBackward();
                buffer->unlockInfo();
            }
            const Size media = source ? source->mediaSize() : Size{};
            _shell->updateDeckInfo(int(index), buffered, forward, backward, QSize(int(media.width), int(media.height)));
        }
    }
}

void AppController::releaseShell()
{
    if (!_shell) return;
    _shell->storeVisibilityDefaults();
    _shell->saveWindowFrames();
    // The renderer must not draw into previews that go.
    if (_openGLRenderer) {
        stopDisplayLink();
        _openGLRenderer->setPreviewContext(nullptr, 0);
        _openGLRenderer->setPreviewContext(nullptr, 1);
        _openGLRenderer->setPreviewContextForMix(nullptr, 0);
        startDisplayLink();
    }
    PanelWindow::setHideWindowAction({});
    PanelWindow::setToggleFloatingWindowsAction({});
    if (_outputWindow) _outputWindow->setContextMenu(nullptr);
    _shell.reset();
}

bool AppController::openFile(const std::string& path)
{
    shell::PluginInstallAnswers answers;
    answers.replaceExisting = [] {
        QMessageBox box(QMessageBox::Warning, "Replace Existing Plug-In?",
                        "A plug-in with this name is already installed.  Do you want to replace it with this one?",
                        QMessageBox::NoButton);
        QPushButton* stop = box.addButton("Stop", QMessageBox::RejectRole);
        box.addButton("Replace", QMessageBox::AcceptRole);
        box.setDefaultButton(stop);
        box.exec();
        return box.clickedButton() != stop;
    };
    answers.alert = [](const std::string& title, const std::string& text) {
        QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(text),
                        QMessageBox::Ok);
        box.exec();
    };
    const std::string folder = platform::settingsFolder() + "/Plug-Ins";
    const shell::PluginInstallResult result = shell::installPluginBundle(path, folder, answers);
    if (result.installed && _shell) _shell->addMessage(result.message, true);
    return result.installed;
}

}  // namespace prasket
