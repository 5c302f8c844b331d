/*
 * Callers put contents into one queue, and a single thread takes them off the front and writes
 * each with the queue lock released. The first live writer also registers a claim hook, through
 * which a direct write on another thread first drops or waits out the queued work for its path.
 * The claim lock is taken before the queue lock, and one condition variable signals both new work
 * and idleness.
 */
#include "platform/BackgroundFileWriter.h"

#include <utility>

#include "platform/FileWriting.h"

namespace prasket::platform {

namespace {

void queueOn(void* writer, const std::string& path, const std::string& content)
{
    static_cast<BackgroundFileWriter*>(writer)->write(path, content);
}

// The writer that claims take effect on: the first one alive (the program has one). The lock
// keeps it alive while a claim runs on it.
std::mutex claimLock;
BackgroundFileWriter* claimed = nullptr;

}  // namespace

// The thread member is declared last, so the queue and the flags exist before run() touches them.
BackgroundFileWriter::BackgroundFileWriter() : _thread([this] { run(); })
{
    std::lock_guard guard(claimLock);
    if (claimed) return;
    claimed = this;
    setWriteClaim(&BackgroundFileWriter::claim);
}

BackgroundFileWriter::~BackgroundFileWriter()
{
    {
        // Unregistering comes first and waits for a running claim, which would otherwise use a
        // writer being destroyed.
        std::lock_guard guard(claimLock);
        if (claimed == this) {
            claimed = nullptr;
            setWriteClaim(nullptr);
        }
    }
    {
        std::lock_guard guard(_lock);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

void BackgroundFileWriter::write(const std::string& path, std::string content)
{
    {
        std::lock_guard guard(_lock);
        bool replaced = false;
        // A path waits at most once: with A and B queued, new content for A replaces the old and A
        // still goes first.
        for (Pending& pending : _pending)
            if (pending.path == path) {
                pending.content = std::move(content);
                replaced = true;
                break;
            }
        if (!replaced) _pending.push_back({path, std::move(content)});
    }
    _changed.notify_all();
}

void BackgroundFileWriter::waitUntilIdle()
{
    std::unique_lock guard(_lock);
    _changed.wait(guard, [this] { return _pending.empty() && !_writing; });
}

void BackgroundFileWriter::claim(const std::string& path)
{
    std::lock_guard guard(claimLock);
    if (claimed) claimed->yieldPath(path);
}

void BackgroundFileWriter::yieldPath(const std::string& path)
{
    std::unique_lock guard(_lock);
    for (auto pending = _pending.begin(); pending != _pending.end(); ++pending)
        if (pending->path == path) {
            _pending.erase(pending);
            break;
        }
    _changed.wait(guard, [&] { return !_writing || _writingPath != path; });
    // Dropping the last entry can make the queue idle, so waitUntilIdle() must be woken here too.
    _changed.notify_all();
}

void BackgroundFileWriter::run()
{
    // Without this mark the thread's own write could claim its path and wait in yieldPath() for
    // itself.
    markWriterThread();
    std::unique_lock guard(_lock);
    for (;;) {
        _changed.wait(guard, [this] { return _stopping || !_pending.empty(); });
        if (_pending.empty()) return;  // stopping, and everything is written
        Pending next = std::move(_pending.front());
        _pending.pop_front();
        _writing = true;
        _writingPath = next.path;
        guard.unlock();
        writeFileAtomically(next.path, next.content);
        guard.lock();
        _writing = false;
        _writingPath.clear();
        _changed.notify_all();
    }
}

BackgroundFileWriter::Deferral::Deferral(BackgroundFileWriter& writer)
{
    deferWritesOnThisThread(&queueOn, &writer);
}

BackgroundFileWriter::Deferral::~Deferral()
{
    deferWritesOnThisThread(nullptr, nullptr);
}

}  // namespace prasket::platform
