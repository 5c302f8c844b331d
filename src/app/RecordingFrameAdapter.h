// The recording manager as the frame loop sees it: the frame loop asks whether a recording runs,
// takes the manager's lock and queues the frame's state into the running recorder.
//
// Every look at the recorder happens under the manager's lock: a stop on the main thread takes
// the recorder away under that lock and releases it. The frame loop also asks whether a new
// recording needs its session header before it takes the lock for the frame's queueing; such a
// question takes the lock for itself.
//
// Threads: the frame loop's thread only.
#pragma once

#include "app/FrameServices.h"

namespace prasket {

class RecordingManager;

class RecordingFrameAdapter : public RecorderService {
public:
    explicit RecordingFrameAdapter(RecordingManager& manager) : _manager(manager) {}

    bool isRecording() override;
    void lock() override;
    void unlock() override;
    bool hasOutputDataRecorder() override;
    bool needsSessionHeader() override;
    void addSessionHeader(const RecordingSessionHeader& header) override;
    void addObjectToQueue(std::shared_ptr<RenderAttributes> attributes) override;
    void addObjectToQueue(std::shared_ptr<TimedEvent> event) override;
    void setMediaPath(const std::optional<std::string>& path, unsigned channel, double time) override;
    void setSamplePath(const std::optional<std::string>& path, unsigned channel, double time) override;

private:
    RecordingManager& _manager;
    bool _locked = false;  // the frame loop holds the manager's lock through lock()
};

}  // namespace prasket
