// A thread that writes settings files, so that the thread that made their content goes on at
// once: the autosave serialises every area's settings on the main thread (each copied under the
// area's own lock) and this thread does the disk work, a temporary file, its sync and the
// rename, through platform::writeFileAtomically. A file still waiting to be written when newer
// content for it comes is written once, with the newer content; files are written in the order
// they first came. A failed write is reported as every failed save is (platform::saveFailed).
// A file written at once meanwhile by another thread (a save the performer asked for) is not
// overwritten later with the older content this writer held: that content is dropped.
//
// Threads: write, waitUntilIdle and the Deferral on any thread but the writer's own; the
// destructor writes what is still waiting and ends the thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace prasket::platform {

class BackgroundFileWriter {
public:
    BackgroundFileWriter();
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter&) = delete;
    BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

    // Queues `content` for `path`.
    void write(const std::string& path, std::string content);
    // Returns once every file queued before has been written (or has failed).
    void waitUntilIdle();

    // While it lives, writeFileAtomically on the thread that made it queues on `writer`.
    class Deferral {
    public:
        explicit Deferral(BackgroundFileWriter& writer);
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    };

private:
    struct Pending {
        std::string path;
        std::string content;
    };
    void run();
    // Drops a waiting content for `path` and waits while `path` is being written.
    void yieldPath(const std::string& path);
    static void claim(const std::string& path);

    std::mutex _lock;
    std::condition_variable _changed;
    std::deque<Pending> _pending;
    bool _writing = false;
    std::string _writingPath;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace prasket::platform
