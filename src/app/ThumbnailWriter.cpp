/*
 * Feeds one writer thread from a locked queue: write appends a job and wakes run, which takes jobs
 * in order, encodes and writes each without the lock, then runs its completion. The static save
 * functions use no shared state and work on the caller's thread.
 */
#include "app/ThumbnailWriter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "platform/FileWriting.h"

namespace prasket {

// _thread is declared last, so the lock, queue and flags that run uses exist before it starts.
ThumbnailWriter::ThumbnailWriter() : _thread([this] { run(); }) {}

ThumbnailWriter::~ThumbnailWriter()
{
    stop();
}

// May be called again, as the destructor does: the thread is then no longer joinable. A completion
// must not call it, since the thread would join itself.
void ThumbnailWriter::stop()
{
    {
        std::lock_guard guard(_lock);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

void ThumbnailWriter::setFolder(const std::string& folder)
{
    std::lock_guard guard(_lock);
    _folder = folder;
}

void ThumbnailWriter::write(Image image, const std::string& name, Completion done)
{
    {
        std::lock_guard guard(_lock);
        if (_stop) return;  // nobody is left to run the completion for
        _jobs.push_back({std::move(image), name, std::move(done)});
    }
    _wake.notify_one();
}

void ThumbnailWriter::waitUntilIdle()
{
    std::unique_lock guard(_lock);
    // The job being written has already left the queue, so an empty queue alone does not mean
    // idle.
    _idle.wait(guard, [this] { return _jobs.empty() && !_busy; });
}

bool ThumbnailWriter::saveCapturedImageAs(const Image& image, const std::string& pathWithoutExtension)
{
    return !pathWithoutExtension.empty() && saveCapturedImage(image, pathWithoutExtension + ".jpg", false);
}

bool ThumbnailWriter::saveCapturedImage(const Image& image, const std::string& path, bool forceSize)
{
    // QImage reads the caller's buffer in place, so it must hold every row: 128 x 96 needs 49152
    // bytes.
    if (image.width <= 0 || image.height <= 0 || image.bgra.size() < size_t(image.width) * size_t(image.height) * 4 ||
        path.empty())
        return false;
    // Format_ARGB32 is B, G, R, A in memory on little-endian machines: the captured byte order.
    const QImage picture(image.bgra.data(), image.width, image.height, image.width * 4, QImage::Format_ARGB32);
    const QSize size = forceSize ? QSize(kThumbnailWidth, kThumbnailHeight) : picture.size();
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!canvas.save(&buffer, "JPEG", 80)) return false;
    return platform::writeFileAtomically(path, std::string(encoded.constData(), size_t(encoded.size())));
}

void ThumbnailWriter::run()
{
    std::unique_lock guard(_lock);
    for (;;) {
        _wake.wait(guard, [this] { return _stop || !_jobs.empty(); });
        // Leaves once the queue is empty, so stop still gets the waiting jobs done.
        if (_jobs.empty() && _stop) return;
        Job job = std::move(_jobs.front());
        _jobs.pop_front();
        _busy = true;
        // The folder is read when the job starts, not when it was queued. Without one the empty
        // path makes the save return false.
        const std::string path = _folder.empty() ? std::string() : _folder + "/" + job.name + ".jpg";
        guard.unlock();
        const bool written = saveCapturedImage(job.image, path);
        if (job.done) job.done(written);
        guard.lock();
        _busy = false;
        if (_jobs.empty()) _idle.notify_all();
    }
}

}  // namespace prasket
