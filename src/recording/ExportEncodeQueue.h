// ExportEncodeQueue: hands rendered frames from the thread that renders an export to a thread of
// its own that encodes them, so that the next frame renders while the last one is converted and
// encoded. A few equally sized buffers go round between the two: the render side acquires a free
// one, fills it and submits it with its movie time; the encoder thread encodes the submitted
// frames in order and frees their buffers. acquire() waits while every buffer is queued, so the
// renderer never runs more than that far ahead.
//
// Threads: acquire, submit, release and finish on the render thread; the encode function runs on
// the queue's thread only. The first encoding error stops the encoding; later frames are dropped
// and acquire answers null.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace prasket {

class ExportEncodeQueue {
public:
    // Encodes one frame; the problem, if any.
    using Encode = std::function<std::optional<std::string>(const uint8_t* frame, int64_t time)>;

    ExportEncodeQueue(int buffers, size_t bytes, Encode encode);
    // Drops the frames not yet encoded (an export that ends early) and stops the thread.
    ~ExportEncodeQueue();
    ExportEncodeQueue(const ExportEncodeQueue&) = delete;
    ExportEncodeQueue& operator=(const ExportEncodeQueue&) = delete;

    // A free buffer; null once encoding failed.
    uint8_t* acquire();
    void submit(uint8_t* buffer, int64_t time);
    // Gives back an acquired buffer without a frame in it.
    void release(uint8_t* buffer);
    // Waits until every submitted frame is encoded and stops the thread; the first problem.
    std::optional<std::string> finish();

private:
    void work();

    Encode _encode;
    std::vector<std::vector<uint8_t>> _storage;
    std::mutex _lock;
    std::condition_variable _changed;
    std::vector<uint8_t*> _free;
    std::deque<std::pair<uint8_t*, int64_t>> _queued;
    bool _stopping = false;
    std::optional<std::string> _problem;
    std::thread _thread;
};

}  // namespace prasket
