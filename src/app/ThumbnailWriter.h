// ThumbnailWriter: writes deck thumbnails that the frame loop captured, on a thread of its own,
// so that the frame never waits for JPEG encoding or the disk. A thumbnail is the captured
// picture stretched onto a black 128 x 96 canvas, written as a JPEG (quality 80) atomically to
// the thumbnail folder under its name plus ".jpg". Each job reports whether it was written;
// a failed write reports false, so the caller does not count the picture as captured.
//
// Threads: write() is called on the display-link thread (it only queues); the job's completion
// runs on the writer thread. The queue is guarded by _lock. The folder is set on the main thread
// before captures are asked for and read by the writer thread under _lock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace prasket {

class ThumbnailWriter {
public:
    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> bgra;  // rows top-down
    };
    using Completion = std::function<void(bool written)>;

    static constexpr int kThumbnailWidth = 128;
    static constexpr int kThumbnailHeight = 96;

    ThumbnailWriter();
    ~ThumbnailWriter();
    ThumbnailWriter(const ThumbnailWriter&) = delete;
    ThumbnailWriter& operator=(const ThumbnailWriter&) = delete;

    // The thumbnail folder; without one every write fails.
    void setFolder(const std::string& folder);
    // Queues one thumbnail; `done` runs on the writer thread once it was written or failed.
    void write(Image image, const std::string& name, Completion done);
    // Waits until every queued job has finished (tests, quit).
    void waitUntilIdle();
    // Finishes the queued jobs and ends the writer's thread; later writes are dropped unrun.
    // The owner calls it before anything that the completions use goes away.
    void stop();

    // Encodes and writes one thumbnail at once; false when encoding or writing failed. Without
    // `forceSize` the picture keeps its own size instead of the thumbnail's.
    static bool saveCapturedImage(const Image& image, const std::string& path, bool forceSize = true);
    // A captured picture at its own size, written to `pathWithoutExtension` plus ".jpg".
    static bool saveCapturedImageAs(const Image& image, const std::string& pathWithoutExtension);

private:
    struct Job {
        Image image;
        std::string name;
        Completion done;
    };
    void run();

    std::mutex _lock;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<Job> _jobs;
    bool _busy = false;
    bool _stop = false;
    std::string _folder;
    std::thread _thread;
};

}  // namespace prasket
