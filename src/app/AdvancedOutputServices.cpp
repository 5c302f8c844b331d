/*
 * Connects the advanced output controller to the running application. Construction builds the warp
 * program under the display lock, loads the mappings and then follows the enable preference, while
 * the frame loop reaches the same controller through the adapter. The editor window is made on
 * demand and works on that controller too. quit() takes things apart in order: observer, window,
 * saved file, then GL program; the destructor calls it as well, which does nothing the second
 * time.
 */
#include <epoxy/gl.h>  // before any Qt GL header

#include "app/AdvancedOutputServices.h"

#include "panels/advout/AdvancedOutputWindow.h"
#include "platform/DisplayLock.h"
#include "platform/RootGLContext.h"
#include "platform/UserDefaults.h"
#include "platform/WindowStacking.h"
#include "render/OpenGLFBOKit.h"
#include "render/OpenGLRenderer.h"
#include "shell/ShellWindows.h"

namespace prasket {

namespace {

// The largest output picture the GPU keeps: the renderer's frame buffers are rectangle textures.
int maximumRectangleTextureSize()
{
    // Starting from 0 makes a query that writes nothing fall back to 4096, as does a limit below
    // 64.
    GLint size = 0;
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &size);
    return size >= 64 ? int(size) : 4096;
}

}  // namespace

RendererAdvancedOutput* AdvancedOutputFrameAdapter::outputForFrame(Size* dimensions)
{
    // With the output disabled, the caller's dimensions are left untouched.
    if (!_controller.enabled()) return nullptr;
    if (dimensions) *dimensions = _controller.selectedDimensions();
    return &_controller;
}

void AdvancedOutputFrameAdapter::renderEditorPreview(OpenGLRenderer& renderer)
{
    if (!_controller.isOpen()) return;
    _controller.renderAdvancedOutputForFBO(renderer.frameBufferObjectForSlot(2));
    // Drawing the preview may leave another context current, so the renderer's own is made current
    // again for the rest of the frame.
    if (renderer.openGLContext()) renderer.openGLContext()->makeCurrent();
}

bool AdvancedOutputFrameAdapter::readsMix()
{
    return _controller.isOpen();
}

// Runs from the constructor's initialiser list, so _maximumDimension must stay declared before
// _controller: otherwise its default of 4096 would overwrite the GPU limit stored here.
std::unique_ptr<AdvancedOutputController> AdvancedOutputServices::makeController(platform::DisplayLock& displayLock,
                                                                                 platform::RootGLContext& rootContext,
                                                                                 const std::string& filePath,
                                                                                 int& maximumDimension)
{
    // Stays null when the root context cannot be made current; the controller is then built
    // without a warper and maximumDimension keeps the caller's value.
    std::unique_ptr<QuadWarper> warper;
    displayLock.lock();
    if (rootContext.makeCurrent()) {
        warper = std::make_unique<QuadWarper>();
        maximumDimension = maximumRectangleTextureSize();
        rootContext.doneCurrent();
    }
    displayLock.unlock();
    return std::make_unique<AdvancedOutputController>(displayLock, filePath, float(maximumDimension),
                                                      std::move(warper));
}

AdvancedOutputServices::AdvancedOutputServices(platform::DisplayLock& displayLock, platform::RootGLContext& rootContext,
                                               const std::string& settingsFolder, platform::UserDefaults& defaults,
                                               ShellWindows* shell)
    : _displayLock(displayLock),
      _rootContext(rootContext),
      _defaults(defaults),
      _controller(makeController(displayLock, rootContext, settingsFolder + "/" + kFileName, _maximumDimension)),
      _adapter(*_controller)
{
    _controller->loadMappings();
    onEnableAdvancedOutput();
    _observer = _defaults.addObserver([this](const std::string& key) {
        if (key == kEnableKey) onEnableAdvancedOutput();
    });
    if (shell) shell->setShowAdvancedOutput([this] { showAdvancedOutputWindow(); });
}

AdvancedOutputServices::~AdvancedOutputServices()
{
    quit();
}

void AdvancedOutputServices::onEnableAdvancedOutput()
{
    _controller->setEnabled(_defaults.boolForKey(kEnableKey));
}

void AdvancedOutputServices::showAdvancedOutputWindow()
{
    if (_quit) return;
    if (_window && _window->isOpen() && _window->isVisible()) {
        platform::bringToFront(*_window, true);  // minimised too
        return;
    }
    // A closed window is made anew, so that its preview gets a fresh surface.
    _window.reset();
    _window = std::make_unique<AdvancedOutputWindow>(*_controller, _maximumDimension);
    _window->open(_rootContext.context(), &_displayLock);
}

void AdvancedOutputServices::quit()
{
    if (_quit) return;
    _quit = true;
    if (_observer >= 0) _defaults.removeObserver(_observer);
    // The window goes before the save and before the warper is taken, since it works on the same
    // controller.
    _window.reset();
    _controller->saveMappings();
    std::unique_ptr<QuadWarper> warper = _controller->takeQuadWarper();
    if (!warper) return;
    _displayLock.lock();
    if (_rootContext.makeCurrent()) {
        warper.reset();
        _rootContext.doneCurrent();
    } else {
        // Without a current context the program is left to the context's own end.
        (void)warper.release();
    }
    _displayLock.unlock();
}

}  // namespace prasket
