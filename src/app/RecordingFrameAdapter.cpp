#include "app/RecordingFrameAdapter.h"

#include "recording/OutputDataRecorder.h"
#include "recording/RecordingManager.h"
#include "recording/RecordingSession.h"

namespace prasket {

bool RecordingFrameAdapter::isRecording()
{
    return _manager.isRecording();
}
void RecordingFrameAdapter::lock()
{
    _manager.lock();
}
void RecordingFrameAdapter::unlock()
{
    _manager.unlock();
}
bool RecordingFrameAdapter::hasOutputDataRecorder()
{
    return _manager.outputDataRecorder() != nullptr;
}

bool RecordingFrameAdapter::needsSessionHeader()
{
    OutputDataRecorder* recorder = _manager.outputDataRecorder();
    return recorder && recorder->needsSessionHeader();
}

void RecordingFrameAdapter::addSessionHeader(const RecordingSessionHeader& header)
{
    OutputDataRecorder* recorder = _manager.outputDataRecorder();
    if (!recorder) return;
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
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->addObjectToQueue(std::move(attributes));
}

void RecordingFrameAdapter::addObjectToQueue(std::shared_ptr<TimedEvent> event)
{
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->addObjectToQueue(std::move(event));
}

void RecordingFrameAdapter::setMediaPath(const std::optional<std::string>& path, unsigned channel, double time)
{
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->setMediaPath(path, channel, time);
}

void RecordingFrameAdapter::setSamplePath(const std::optional<std::string>& path, unsigned channel, double time)
{
    if (OutputDataRecorder* recorder = _manager.outputDataRecorder()) recorder->setSamplePath(path, channel, time);
}

}  // namespace prasket
