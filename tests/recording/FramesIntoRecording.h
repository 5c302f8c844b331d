// The frame loop's part while a set is recorded, for the recording tests: a frame's state every
// 1/60 s (deck A's media time moving with it), on a thread of its own, until stopped.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/RecordingFrameAdapter.h"
#include "render/RenderAttributes.h"

namespace prasket::test {

class FramesIntoRecording {
public:
    explicit FramesIntoRecording(RecordingManager& manager) : _adapter(manager), _thread([this] { run(); }) {}
    ~FramesIntoRecording() { stop(); }
    void stop()
    {
        _stop = true;
        if (_thread.joinable()) _thread.join();
    }

private:
    void run()
    {
        for (int frame = 0; !_stop; ++frame) {
            _adapter.lock();
            if (_adapter.hasOutputDataRecorder()) {
                if (_adapter.needsSessionHeader()) _adapter.addSessionHeader(RecordingSessionHeader{2, 8});
                auto attributes = std::make_shared<RenderAttributes>(2);
                attributes->transitionAttributes()->renderTime = frame / 60.0;
                if (RenderChannelAttributes* deck = attributes->channelAttributes(0)) deck->mediaTime = frame / 60.0;
                _adapter.addObjectToQueue(attributes);
            }
            _adapter.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }

    RecordingFrameAdapter _adapter;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

}  // namespace prasket::test
