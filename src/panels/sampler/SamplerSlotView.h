// SamplerSlotView: one pad of the sampler panel. It shows the thumbnail of its sample (or the
// file's icon when no thumbnail was made) and lights up while its channel plays; a press and a
// release are handed to the panel, which triggers the sample by its play mode. A media file
// dropped on it becomes its sample; a pad dragged onto another swaps the two; its context menu
// copies, pastes, deletes and shows the file, and makes thumbnails. Its ControlMapHelper binds it
// to its pad control ("Sample1".."Sample8") for MIDI learn: a learned note switches the pad on
// and off with note-on and note-off, a learned controller with its upper and lower half.
//
// The pad only shows and reports: every change of the sampler goes through the actions the panel
// gives it. Main thread only.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/MappableControl.h"
#include "ui/SamplerFaces.h"

class QMenu;
class QMimeData;

namespace prasket {

class SamplerChannel;

class SamplerSlotView : public QWidget, public SamplerSlotFace {
public:
    using Action = std::function<void(SamplerSlotView& pad)>;
    // The dragged pad's channel id and this pad's.
    using SwapAction = std::function<void(int32_t dragged, int32_t target)>;

    explicit SamplerSlotView(const QRect& frame, QWidget* parent = nullptr);
    ~SamplerSlotView() override;

    void setControlKey(const std::string& key) { mappable_.setControlKey(key); }
    ControlMapHelper* controlMapHelper() const { return mappable_.controlMapHelper(); }
    void setSamplerChannel(SamplerChannel* channel);
    SamplerChannel* samplerChannel() const { return _samplerChannel; }
    // -1 without a channel.
    int32_t channelID() const;

    void setMediaChangeAction(Action action) { _mediaChangeAction = std::move(action); }
    void setMouseDownAction(Action action) { _mouseDownAction = std::move(action); }
    void setMouseUpAction(Action action) { _mouseUpAction = std::move(action); }
    void setGenerateAllThumbnailsAction(Action action) { _generateAllThumbnailsAction = std::move(action); }
    void setSwapChannelsAction(SwapAction action) { _swapChannelsAction = std::move(action); }
    void setCopyAction(Action action) { _copyAction = std::move(action); }
    void setPasteAction(Action action) { _pasteAction = std::move(action); }

    const std::optional<std::string>& mediaPath() const { return _mediaPath; }
    // A new path drops the image and redraws; the same path does nothing.
    void setMediaPath(const std::optional<std::string>& path);
    void resetMediaImage();
    void setIsPlaying(bool playing);

    // SamplerSlotFace: what the theme draws.
    QRectF bounds() const override { return QRectF(0, 0, width(), height()); }
    const QImage& mediaImage() const override { return _mediaImage; }
    bool imageNeedScaling() const override { return _imageNeedScaling; }
    bool isPlaying() const override { return _isPlaying; }
    // Loads the thumbnail (or the file's icon) when the pad has a path and no image yet.
    void loadMediaImage();

    // The context menu (a right press or a Meta-click opens it).
    std::unique_ptr<QMenu> menuForEvent();
    void onCopy();
    void onPaste();
    void onRemoveMediaMenu();
    void onRevealMediaMenu();
    void onGenerateThumbnail();
    void onGenerateAllThumbnails();

    // What a drag over the pad would do (copy, move or nothing), and the drop itself.
    Qt::DropAction dragOperation(const QMimeData* data) const;
    bool performDragOperation(const QMimeData* data);
    // The drag data of this pad: its channel id under the pad drag type; none without a channel.
    QMimeData* dragData() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void startDrag();

    MappableControl mappable_;
    SamplerChannel* _samplerChannel = nullptr;
    Action _mediaChangeAction;
    Action _mouseDownAction;
    Action _mouseUpAction;
    Action _generateAllThumbnailsAction;
    SwapAction _swapChannelsAction;
    Action _copyAction;
    Action _pasteAction;
    std::optional<std::string> _mediaPath;
    QImage _mediaImage;
    bool _imageNeedScaling = false;
    bool _isPlaying = false;
    bool _pressed = false;
    QPoint _pressPoint;
};

}  // namespace prasket
