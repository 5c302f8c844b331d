#include "platform/BackgroundFileWriter.h"

#include <utility>

#include "platform/FileWriting.h"

namespace prasket::platform {

namespace {

void queueOn(void* writer, const std::string& path, const std::string& content)
{
    static_cast<BackgroundFileWriter*>(writer)->write(path, content);
}

}  // namespace

BackgroundFileWriter::BackgroundFileWriter() : _thread([this] { run(); }) {}

BackgroundFileWriter::~BackgroundFileWriter()
{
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

void BackgroundFileWriter::run()
{
    std::unique_lock guard(_lock);
    for (;;) {
        _changed.wait(guard, [this] { return _stopping || !_pending.empty(); });
        if (_pending.empty()) return;  // stopping, and everything is written
        Pending next = std::move(_pending.front());
        _pending.pop_front();
        _writing = true;
        guard.unlock();
        writeFileAtomically(next.path, next.content);
        guard.lock();
        _writing = false;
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
