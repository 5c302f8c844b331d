/*
 * Circulates a fixed set of buffers between a free list and a first-in first-out queue, both
 * guarded by one mutex. One condition variable serves both waiting sides, each testing its own
 * predicate. After a problem the worker keeps draining the queue without encoding, so finish still
 * ends.
 */
#include "recording/ExportEncodeQueue.h"

#include <algorithm>

namespace prasket {

ExportEncodeQueue::ExportEncodeQueue(int buffers, size_t bytes, Encode encode) : _encode(std::move(encode))
{
    // At least one buffer is made, since acquire would otherwise wait forever. The storage is not
    // resized again, which keeps the raw pointers in _free valid.
    _storage.resize(size_t(std::max(buffers, 1)));
    for (std::vector<uint8_t>& buffer : _storage) {
        buffer.assign(bytes, 0);
        _free.push_back(buffer.data());
    }
    _thread = std::thread([this] { work(); });
}

ExportEncodeQueue::~ExportEncodeQueue()
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        _stopping = true;
        // Emptying the queue is the difference from finish; a frame already being encoded still
        // completes before the join.
        _queued.clear();
    }
    _changed.notify_all();
    if (_thread.joinable()) _thread.join();
}

uint8_t* ExportEncodeQueue::acquire()
{
    std::unique_lock<std::mutex> guard(_lock);
    _changed.wait(guard, [this] { return !_free.empty() || _problem; });
    if (_problem) return nullptr;
    uint8_t* buffer = _free.back();
    _free.pop_back();
    return buffer;
}

void ExportEncodeQueue::submit(uint8_t* buffer, int64_t time)
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        _queued.emplace_back(buffer, time);
    }
    _changed.notify_all();
}

void ExportEncodeQueue::release(uint8_t* buffer)
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        _free.push_back(buffer);
    }
    _changed.notify_all();
}

std::optional<std::string> ExportEncodeQueue::finish()
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        _stopping = true;
    }
    _changed.notify_all();
    if (_thread.joinable()) _thread.join();
    std::lock_guard<std::mutex> guard(_lock);
    return _problem;
}

void ExportEncodeQueue::work()
{
    std::unique_lock<std::mutex> guard(_lock);
    for (;;) {
        _changed.wait(guard, [this] { return !_queued.empty() || _stopping; });
        if (_queued.empty()) return;  // stopping, and everything submitted is encoded
        const auto [buffer, time] = _queued.front();
        _queued.pop_front();
        // Encoding runs unlocked so the render side can go on. Reading _problem here without the
        // lock is sound because only this thread writes it.
        guard.unlock();
        std::optional<std::string> problem = _problem ? std::nullopt : _encode(buffer, time);
        guard.lock();
        if (problem && !_problem) _problem = std::move(problem);
        _free.push_back(buffer);
        _changed.notify_all();
    }
}

}  // namespace prasket
