/*
 * Runs a camera as an overlay texture, with the work split over several threads. setDevice and
 * setEnabled only raise _startUp and _shutDown; mainThreadPoll takes both and closes before it
 * opens, so the two raised together restart the camera. Each open makes a Session whose own thread
 * opens and drives the capture, and a close stops and joins that thread. prepareFrames brings the
 * newest frame into the texture kit that bindFrame and unbindFrame use. The kit is used outside
 * the lock, so those calls and openGLDealloc belong on one thread.
 */
#include "media/PIPVideoInput.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <utility>

#include "core/PerformerProblems.h"
#include "media/VideoCapture.h"
#include "render/OpenGLTextureRangeKit.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

// Both tables are indexed by quality level and must keep the order of the Quality enum.
const char* const kQualityNames[] = {"High", "Medium", "Low"};
constexpr double kQualityScales[] = {1.0, 0.5, 0.25};

}  // namespace

// One open capture chain: the grabber and the thread that feeds it. Shared with the thread.
struct PIPVideoInput::Session {
    VideoCapture capture;
    // Must be joined before the Session is destroyed: destroying a joinable std::thread terminates
    // the program, and the thread holds only a raw pointer to the Session.
    std::thread thread;
    std::atomic<bool> shouldRun{true};
    // Stays set after the capture ends. Thus opened with ended means a camera that ran and then
    // stopped, while ended alone means one that never opened.
    std::atomic<bool> opened{false};
    std::atomic<bool> ended{false};
    std::string device;        // what was asked for, for the message when it cannot be opened
    bool failureTold = false;  // main thread
};

const char* PIPVideoInput::qualityName(int level)
{
    // A level outside 0 to 2 is shown as "High", so the result is never null.
    return level >= 0 && level <= 2 ? kQualityNames[level] : kQualityNames[0];
}

int PIPVideoInput::qualityLevelForName(const std::string& name)
{
    for (int level = 0; level <= 2; ++level)
        if (name == kQualityNames[level]) return level;
    return -1;
}

std::vector<PIPVideoInputDevice> PIPVideoInput::captureDevicesIn(const std::string& folder)
{
    std::vector<PIPVideoInputDevice> devices;
    std::error_code error;
    std::vector<std::string> paths;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) == 0) paths.push_back(entry.path().string());
    }
    // Directory order is unspecified, so sorting keeps the indexes stable between scans. The order
    // is by text: video10 comes before video2.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability capability{};
        if (::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
            // `capabilities` describes the whole device and `device_caps` just the opened node;
            // the flag tells whether the driver fills in the second.
            const uint32_t caps =
                (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
            // Metadata nodes of the same camera answer the query too but deliver no pictures.
            if (caps & V4L2_CAP_VIDEO_CAPTURE)
                devices.push_back({reinterpret_cast<const char*>(capability.card), path});
        }
        ::close(fd);
    }
    return devices;
}

PIPVideoInput::PIPVideoInput() = default;

PIPVideoInput::~PIPVideoInput()
{
    closeCaptureDevice();
}

void PIPVideoInput::refreshDeviceList()
{
    // The scan opens every candidate device, so it runs before the lock is taken and the per-frame
    // calls need not wait for it.
    auto devices = captureDevicesIn();
    std::lock_guard<std::mutex> guard(_lockObject);
    _deviceList = std::move(devices);
}

std::vector<PIPVideoInputDevice> PIPVideoInput::deviceList()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    return _deviceList;
}

void PIPVideoInput::setDevice(int index)
{
    std::lock_guard<std::mutex> guard(_lockObject);
    if (index == -1) {
        if (_captureDeviceUniqueID.empty()) return;
        _captureDeviceUniqueID.clear();
    } else {
        // An index counts only for the present list; one out of range leaves the choice as it was.
        if (index < 0 || static_cast<size_t>(index) >= _deviceList.size()) return;
        const std::string& identifier = _deviceList[static_cast<size_t>(index)].deviceIdentifier;
        if (identifier == _captureDeviceUniqueID) return;
        _captureDeviceUniqueID = identifier;
    }
    // While disabled, the choice is only stored and the next enable opens it.
    if (_enabled) _shutDown = _startUp = true;
}

void PIPVideoInput::setDeviceByTitle(const std::string& title)
{
    if (title.empty() || title == "Default") return setDevice(-1);
    int found = -1;
    {
        // The scope ends before setDevice is called, because that takes the same non-recursive
        // lock. Of two cameras with one name, the first is found.
        std::lock_guard<std::mutex> guard(_lockObject);
        for (size_t i = 0; i < _deviceList.size() && found < 0; ++i)
            if (_deviceList[i].deviceName == title) found = static_cast<int>(i);
    }
    if (found >= 0) setDevice(found);
}

int PIPVideoInput::selectedDevice()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    if (_captureDeviceUniqueID.empty()) return -1;
    for (size_t i = 0; i < _deviceList.size(); ++i)
        if (_deviceList[i].deviceIdentifier == _captureDeviceUniqueID) return static_cast<int>(i);
    // The chosen camera is not in the list. Its identifier is kept all the same, and a later open
    // still asks for it.
    return -1;
}

std::string PIPVideoInput::selectedDeviceTitle()
{
    const int index = selectedDevice();
    std::lock_guard<std::mutex> guard(_lockObject);
    return index < 0 ? std::string("Default") : _deviceList[static_cast<size_t>(index)].deviceName;
}

void PIPVideoInput::deviceWasDisconnected()
{
    bool gone;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        // A camera that never opened did not go away: trying it again at once would only fail again.
        gone = _session && _session->opened.load() && _session->ended.load();
    }
    if (!gone) return;
    refreshDeviceList();
    // Lowering _enabled makes the next setEnabled(true) count as a change, which requests a start.
    // If that comes before the poll has run, the poll closes and reopens in one go.
    setEnabled(false);
}

void PIPVideoInput::setEnabled(bool enabled)
{
    std::lock_guard<std::mutex> guard(_lockObject);
    if (enabled && !_enabled) {
        // The render side owns the kit, so it is only marked here and prepareFrames drops it.
        _refreshTextureRangeKit = true;
        _startUp = true;
        _enabled = true;
    } else if (!enabled && _enabled) {
        _enabled = false;
        _shutDown = true;
    }
}

void PIPVideoInput::mainThreadPoll()
{
    bool startUp, shutDown;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        startUp = _startUp;
        shutDown = _shutDown;
        // Taken and lowered in one locked step, so that a request arriving during the work below
        // waits for the next poll instead of being lost.
        _startUp = _shutDown = false;
    }
    if (shutDown) {
        _isReady.store(false);
        closeCaptureDevice();
    }
    if (startUp) {
        // Back to High so that the comparison below works afresh for the new session: with Low
        // wanted, 2 differs from 0 and the scale 0.25 is sent in this same poll.
        _currentQualityLevel = kQualityHigh;
        _outputScale = 1.0;
        openCaptureDevice();
        // Ready means that a session was started, not that a picture has arrived; prepareFrames
        // answers 0 until one does.
        _isReady.store(true);
    }
    // setQuality stores any number, so it is clamped before it indexes the scales: 7 becomes 2.
    const int wanted = std::clamp(_qualityLevel.load(), 0, 2);
    if (wanted != _currentQualityLevel) {
        _currentQualityLevel = wanted;
        _outputScale = kQualityScales[wanted];
        std::lock_guard<std::mutex> guard(_lockObject);
        if (_session) _session->capture.setOutputScale(_outputScale);
    }
    // The overlay switched on without a camera would only stay empty: the performer is told.
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        session = _session;
    }
    // `ended` is read first: the thread stores `opened` before it, so once `ended` shows, `opened`
    // is final. The mark belongs to the session, so a later open that fails is reported again.
    if (session && session->ended.load() && !session->opened.load() && !session->failureTold) {
        session->failureTold = true;
        reportProblem("The camera overlay is on, but no camera could be opened" +
                      (session->device.empty() ? std::string() : " (" + session->device + ")") +
                      ". Connect a camera, or choose another one for the overlay.");
    }
}

void PIPVideoInput::openCaptureDevice()
{
    CaptureInput input;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        input = _captureDeviceUniqueID.empty() ? VideoCapture::defaultInput()
                                               : CaptureInput{"video4linux2", _captureDeviceUniqueID, {}};
    }
    auto session = std::make_shared<Session>();
    session->device = input.device;
    // The thread opens the camera itself, so the poll never waits for the device.
    session->thread = std::thread([session = session.get(), input] {
        if (session->capture.open(input) == VideoCapture::OpenResult::Opened) {
            session->opened.store(true);
            // Ends when shouldRun is lowered or idle() answers false; in the second case the
            // session stays in place, and deviceWasDisconnected takes it for an unplugged camera.
            while (session->shouldRun.load() && session->capture.idle()) {
            }
        }
        session->ended.store(true);
        session->capture.close();
    });
    ++_opens;
    std::shared_ptr<Session> previous;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        // A session still held is swapped out under the lock but joined after it, so other callers
        // do not wait for its thread to stop.
        previous = std::exchange(_session, std::move(session));
    }
    if (previous) {
        previous->shouldRun.store(false);
        previous->capture.requestStop();
        previous->thread.join();
    }
}

void PIPVideoInput::closeCaptureDevice()
{
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        // Emptying _session first means that other threads find no session while the join runs,
        // and that a second close returns at once.
        session = std::move(_session);
    }
    if (!session) return;
    session->shouldRun.store(false);
    // The thread reads shouldRun only between idle() calls, hence the separate request to the
    // capture. The join returns after the thread has closed the camera.
    session->capture.requestStop();
    session->thread.join();
}

unsigned PIPVideoInput::prepareFrames(unsigned)
{
    std::shared_ptr<PixelBuffer> frame;
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> guard(_lockObject);
        if (_refreshTextureRangeKit) {
            _textureRangeKit.reset();
            _refreshTextureRangeKit = false;
        }
        if (_session) frame = _session->capture.newestFrame(&number);
    }
    if (!frame) return 0;
    // A kit is made for one frame size, so another camera or quality level can call for a new one.
    // These reads need no lock because _mediaSize is written only in this method.
    if (frame->width() != static_cast<int>(_mediaSize.width) ||
        frame->height() != static_cast<int>(_mediaSize.height)) {
        _textureRangeKit.reset();
        logCaptureSizeChange(_mediaSize, frame->width(), frame->height());
        std::lock_guard<std::mutex> guard(_lockObject);
        _mediaSize = {static_cast<double>(frame->width()), static_cast<double>(frame->height())};
    }
    if (!_textureRangeKit) {
        _textureRangeKit = std::make_unique<OpenGLTextureRangeKit>(*frame);
        // A kit without attributes is unusable; dropping it keeps bindFrame from using it and lets
        // the next call try again.
        if (!_textureRangeKit->attributes()) {
            _textureRangeKit.reset();
            return 0;
        }
        // Makes the current frame count as new, so that a fresh texture is filled even from a
        // frame already shown. This relies on frame numbers being above 0.
        _frameNumber = 0;
    }
    if (number != _frameNumber) {
        _textureRangeKit->update(*frame, 0);
        _frameNumber = number;
    }
    return 1;
}

bool PIPVideoInput::bindFrame(unsigned frameOffset)
{
    // There is a single texture, so only offset 0 can be bound.
    if (frameOffset != 0 || !_textureRangeKit) return false;
    _textureRangeKit->bind();
    return true;
}

void PIPVideoInput::unbindFrame(unsigned frameOffset)
{
    if (frameOffset == 0 && _textureRangeKit) _textureRangeKit->unbind();
}

Size PIPVideoInput::size()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    // The display size is the camera's full frame, whatever the quality delivers.
    if (_session) {
        const Size full = _session->capture.sourceSize();
        if (full.width > 0 && full.height > 0) return full;
    }
    // Stands in until the camera's own size is known.
    return {320, 240};
}

Size PIPVideoInput::mediaSize()
{
    std::lock_guard<std::mutex> guard(_lockObject);
    return _mediaSize;
}

bool PIPVideoInput::deinterlace()
{
    // The reduced levels answer no, even for an interlaced camera.
    if (_currentQualityLevel != kQualityHigh) return false;
    std::lock_guard<std::mutex> guard(_lockObject);
    return _session && _session->capture.isInterlaced();
}

void PIPVideoInput::openGLDealloc()
{
    // The next prepareFrames with a frame at hand builds the kit anew.
    _textureRangeKit.reset();
}

}  // namespace prasket
