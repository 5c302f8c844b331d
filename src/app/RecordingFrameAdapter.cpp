/*
 * Forwards the frame loop's questions and frame state to the recorder that the recording manager
 * currently holds. The methods that touch the recorder fetch it again on each call, under the
 * manager's lock, and drop the data if there is none. The _locked flag links lock() and unlock()
 * to the guard, so the same methods work inside the frame's locked stretch and outside it.
 */
#include "app/RecordingFrameAdapter.h"

#include "recording/OutputDataRecorder.h"
#include "recording/RecordingManager.h"
#include "recording/RecordingSession.h"

namespace prasket {

bool RecordingFrameAdapter::isRecording()
{
    return _manager.isRecording();
}
// The flag is set once the lock is held and cleared before it is released, so it does not claim a
// lock that is not held. It is a plain bool, which is enough while one thread uses the adapter.
void RecordingFrameAdapter::lock()
{
    _manager.lock();
    _locked = true;
}
void RecordingFrameAdapter::unlock()
{
    _locked = false;
    _manager.unlock();
}

namespace {

// Holds the manager's lock for one question unless the frame loop already holds it.
class RecorderGuard {
public:
    // A null manager means the frame loop owns the lock: the guard then neither takes it a second
    // time nor releases it early.
    RecorderGuard(RecordingManager& manager, bool locked) : _manager(locked ? nullptr : &manager)
    {
        if (_manager) _manager->lock();
    }
    ~RecorderGuard()
    {
        if (_manager) _manager->unlock();
    }
    // A copy would unlock the manager a second time.
    RecorderGuard(const RecorderGuard&) = delete;
    RecorderGuard& operator=(const RecorderGuard&) = delete;

private:
    RecordingManager* _manager;
};

}  // namespace

// Outside lock() the answer can be outdated as soon as the guard ends, which is why the queueing
// methods test the recorder again.
bool RecordingFrameAdapter::hasOutputDataRecorder()
{
    RecorderGuard guard(_manager, _locked);
    return _manager.outputDataRecorder() != nullptr;
}

bool RecordingFrameAdapter::needsSessionHeader()
{
    RecorderGuard guard(_manager, _locked);
    OutputDataRecorder* recorder = _manager.outputDataRecorder();
    return recorder && recorder->needsSessionHeader();
}

void RecordingFrameAdapter::addSessionHeader(const RecordingSessionHeader& header)
{
    RecorderGuard guard(_manager, _locked);
    OutputDataRecorder* recorder = _manager.outputDataRecorder();
    if (!recorder) return;
    // Built after the recorder check, so a header that nobody would take costs no allocation.
    auto session = std::make_shared<RecordingSessionGlobalData>();
    session->numChannels = header.numChannels;
    session->numSampleChannels = header.numSampleChannels;
    session->width = header.width;
    session->height = header.height;
    session->audioOffset = header.audioOffset;
    session->scalingMethod = header.scalingMethod;
    recorder->addObjectToQueue(std::move(session));
}

void RecordingFrameAdapter::addObjectToQueue(std::shared_ptr<RenderAttributes> attributes)
{
    RecorderGuard guard(_manager, _locked);
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->addObjectToQueue(std::move(attributes));
}

void RecordingFrameAdapter::addObjectToQueue(std::shared_ptr<TimedEvent> event)
{
    RecorderGuard guard(_manager, _locked);
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->addObjectToQueue(std::move(event));
}

// An absent path is passed on as it is, not skipped.
void RecordingFrameAdapter::setMediaPath(const std::optional<std::string>& path, unsigned channel, double time)
{
    RecorderGuard guard(_manager, _locked);
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->setMediaPath(path, channel, time);
}

void RecordingFrameAdapter::setSamplePath(const std::optional<std::string>& path, unsigned channel, double time)
{
    RecorderGuard guard(_manager, _locked);
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->setSamplePath(path, channel, time);
}

}  // namespace prasket
