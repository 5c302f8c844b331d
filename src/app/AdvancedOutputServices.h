// The advanced output as the application runs it: the controller made at launch (its warp
// program built in the root context), AdvancedOutput.xml read from the settings folder, the
// preference enableAdvancedOutput followed whoever changes it, the "Advanced Output" editor
// window opened from the Window menu, the adapter through which the frame loop reaches the
// controller, and the file saved at quit.
//
// Threads: everything here runs on the main thread, except the adapter, which the frame loop
// calls on the display-link thread while it holds the display lock.
#pragma once

#include <memory>
#include <string>

#include "advout/AdvancedOutputController.h"
#include "app/FrameServices.h"

namespace prasket {

namespace platform {
class DisplayLock;
class RootGLContext;
class UserDefaults;
}  // namespace platform
class AdvancedOutputWindow;
class ShellWindows;

class AdvancedOutputFrameAdapter : public AdvancedOutputService {
public:
    explicit AdvancedOutputFrameAdapter(AdvancedOutputController& controller) : _controller(controller) {}
    RendererAdvancedOutput* outputForFrame(Size* dimensions) override;
    void renderEditorPreview(OpenGLRenderer& renderer) override;
    bool readsMix() override;

private:
    AdvancedOutputController& _controller;
};

class AdvancedOutputServices {
public:
    static constexpr const char* kEnableKey = "enableAdvancedOutput";
    static constexpr const char* kFileName = "AdvancedOutput.xml";

    // Before the display link starts: the root context is made current here (with the display
    // lock held) to build the warp program and read the GPU's size limit.
    AdvancedOutputServices(platform::DisplayLock& displayLock, platform::RootGLContext& rootContext,
                           const std::string& settingsFolder, platform::UserDefaults& defaults, ShellWindows* shell);
    ~AdvancedOutputServices();
    AdvancedOutputServices(const AdvancedOutputServices&) = delete;
    AdvancedOutputServices& operator=(const AdvancedOutputServices&) = delete;

    void plugInto(FrameServices& services) { services.advancedOutput = &_adapter; }
    AdvancedOutputController& controller() { return *_controller; }
    // The preference handler: the controller follows enableAdvancedOutput.
    void onEnableAdvancedOutput();
    // Opens the editor window or brings it to the front.
    void showAdvancedOutputWindow();
    AdvancedOutputWindow* window() const { return _window.get(); }

    // At quit, with the display link stopped: the window goes, the file is written, and the warp
    // program is deleted with the root context current.
    void quit();

private:
    // The controller with its warp program, built with the root context current; the GPU's
    // size limit goes to `maximumDimension`.
    static std::unique_ptr<AdvancedOutputController> makeController(platform::DisplayLock& displayLock,
                                                                    platform::RootGLContext& rootContext,
                                                                    const std::string& filePath, int& maximumDimension);

    platform::DisplayLock& _displayLock;
    platform::RootGLContext& _rootContext;
    platform::UserDefaults& _defaults;
    int _maximumDimension = 4096;
    std::unique_ptr<AdvancedOutputController> _controller;
    AdvancedOutputFrameAdapter _adapter;
    std::unique_ptr<AdvancedOutputWindow> _window;
    int _observer = -1;
    bool _quit = false;
};

}  // namespace prasket
