// The two drop views. MediaSourceView is the well of one media file: it takes a dropped file
// whose extension is in its list, shows the file's thumbnail (or its icon), offers Delete,
// Show in File Manager and Generate Thumbnail in its context menu, and reports each change of the path. The
// render thread reads the path through the view's lock. FileDropView is the media bank's
// trash: a bank file dropped on it leaves the bank, a double click empties the bank.
#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QMenu;
class QMimeData;

namespace prasket {

class MediaBank;

// The local files of a drag's data, in their order.
QStringList droppedLocalFiles(const QMimeData* data);

class MediaSourceView : public QWidget {
public:
    explicit MediaSourceView(QWidget* parent = nullptr);

    // The render thread reads the path with lock(), copyMediaPath(), unlock().
    void lock();
    void unlock();
    bool isLocked() const { return _isLocked.load(); }
    // A copy of the path while the calling thread holds the view's lock; nothing otherwise.
    std::optional<std::string> copyMediaPath() const;
    // The path (main thread); nothing before the first, empty once cleared.
    const std::optional<std::string>& mediaPath() const { return _mediaPath; }

    void setMediaExtensions(const QStringList& extensions) { _mediaExtensions = extensions; }
    // A path with an extension that is in the list (any letter case).
    bool supportsFile(const std::string& path) const;
    // Takes an accepted path, or clears the path for nothing or an empty string (a rejected
    // path changes nothing); then reloads the picture and reports the change.
    void setMediaSourceWithFile(const std::optional<std::string>& path);
    // Told of every change of the path, with the view.
    void setAction(std::function<void(MediaSourceView*)> action) { _action = std::move(action); }
    // Makes a still picture of a media file, for "Generate Thumbnail"; the application gives
    // the media sources' preview maker.
    static void setPreviewImageProvider(std::function<QImage(const std::string&)> provider);
    // The provider's still picture of a media file; null without a provider or a picture.
    static QImage previewImageForFile(const std::string& path);

    const QImage& image() const { return _image; }
    // The largest rectangle of the size's aspect ratio centred in `into`.
    static QRectF scaleSize(QSizeF size, QRectF into);
    // A JPEG of the picture letterboxed on black, 128 × 96 when forced, else at its own size,
    // written atomically. False on failure.
    static bool savePreviewImage(const QImage& image, const QString& filePath, bool forceSize);
    // Where the thumbnail of a media path lives, shared with the media bank.
    static QString thumbnailPathForPath(const std::string& path);
    void reloadPreviewImage();

    void onGenerateThumbnail();
    void onDeleteMenu();
    void onShowInFileManager();
    // The context menu for a well holding an accepted path; nothing otherwise.
    QMenu* menuForEvent(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    // Whether a drag's data is one accepted file; the path taken from a drop.
    bool acceptsDrag(const QMimeData* data) const;
    bool performDrop(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::optional<std::string> _mediaPath;
    QStringList _mediaExtensions;
    mutable std::mutex _lock;
    std::atomic<bool> _isLocked{false};
    std::atomic<std::thread::id> _lockOwner{};
    std::function<void(MediaSourceView*)> _action;
    QImage _image;
};

class FileDropView : public QWidget {
public:
    explicit FileDropView(QWidget* parent = nullptr);

    // The bank it empties, and what redraws the bank's view after a change.
    void setMediaBank(MediaBank* bank, std::function<void()> bankChanged = {});
    bool isHighlighted() const { return _highlight; }

    // The drag's first file, highlighting the trash when the bank holds it.
    void dragEntered(const QMimeData* data);
    void dragEnded();
    // Removes one dragged bank file from the bank; false without a bank or files.
    bool performDrop(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    MediaBank* _mediaBank = nullptr;
    std::function<void()> _bankChanged;
    bool _highlight = false;
};

}  // namespace prasket
