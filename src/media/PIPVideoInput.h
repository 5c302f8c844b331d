// The camera picture of the picture-in-picture overlay. Not a media source: the application
// makes one at start and keeps it. The overlay's enabled state (every frame, display-link thread)
// only requests opening or closing; the main-thread poll carries the requests out, starting or
// stopping a capture thread that grabs from the chosen camera; the render thread turns the newest
// frame into a texture. Three quality levels make the capture thread deliver smaller frames.
//
// The object lock guards the capture session, the chosen device and the request flags. A close
// joins the capture thread before the session goes, so no frame is delivered into freed memory.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "render/Geometry.h"
#include "render/RenderSource.h"

namespace prasket {

class OpenGLTextureRangeKit;

struct PIPVideoInputDevice {
    std::string deviceName;
    std::string deviceIdentifier;
};

class PIPVideoInput : public RenderPIPInput {
public:
    enum Quality { kQualityHigh = 0, kQualityMedium = 1, kQualityLow = 2 };
    // "High", "Medium", "Low" (as the overlays window shows and stores them); -1 for another name.
    static const char* qualityName(int level);
    static int qualityLevelForName(const std::string& name);
    // The video capture devices among the folder's video* entries, by V4L2 capability query.
    static std::vector<PIPVideoInputDevice> captureDevicesIn(const std::string& folder = "/dev");

    PIPVideoInput();
    ~PIPVideoInput() override;
    PIPVideoInput(const PIPVideoInput&) = delete;
    PIPVideoInput& operator=(const PIPVideoInput&) = delete;

    // --- Device list and choice (main thread) ---
    void refreshDeviceList();
    std::vector<PIPVideoInputDevice> deviceList();
    // -1 for the default camera.
    void setDevice(int index);
    void setDeviceByTitle(const std::string& title);
    int selectedDevice();
    std::string selectedDeviceTitle();
    void setQuality(int level) { _qualityLevel.store(level); }
    int quality() const { return _qualityLevel.load(); }
    // When the open camera has stopped delivering (unplugged): rebuilds the list and disables, so
    // that an overlay still switched on opens it again once. Nothing otherwise (main thread).
    void deviceWasDisconnected();

    // --- Per frame (display-link thread) ---
    void setEnabled(bool enabled);
    bool areImagesAvailableNow() const { return _isReady.load(); }
    bool isReady() const { return _isReady.load(); }
    unsigned prepareFrames(unsigned framesWanted);
    bool bindFrame(unsigned frameOffset) override;
    void unbindFrame(unsigned frameOffset) override;
    Size size() override;
    Size mediaSize() override;
    bool deinterlace() override;
    float fadeOpacity() const { return 1.0f; }
    void openGLDealloc();

    // --- Main thread, from the 1/60 s poll ---
    void mainThreadPoll();

    bool hasWarning() const { return false; }
    bool warningDisplayed() const { return true; }
    void setWarningDisplayed(bool) {}
    std::string warningString() const { return "Unknown Error"; }

    // Requests carried out by the poll so far (tests and the overlays window read them).
    int opensRequested() const { return _opens.load(); }
    // The frame scale requested from the capture (1, 0.5 or 0.25).
    double outputScale() const { return _outputScale; }

private:
    struct Session;
    void openCaptureDevice();
    void closeCaptureDevice();

    std::mutex _lockObject;
    std::shared_ptr<Session> _session;
    std::vector<PIPVideoInputDevice> _deviceList;
    std::string _captureDeviceUniqueID;
    bool _enabled = false;
    bool _startUp = false, _shutDown = false;
    bool _refreshTextureRangeKit = true;
    std::atomic<bool> _isReady{false};
    std::atomic<int> _qualityLevel{kQualityHigh};
    int _currentQualityLevel = kQualityHigh;
    double _outputScale = 1.0;
    std::atomic<int> _opens{0};

    // Render side.
    std::unique_ptr<OpenGLTextureRangeKit> _textureRangeKit;
    uint64_t _frameNumber = 0;
    Size _mediaSize;
};

}  // namespace prasket
