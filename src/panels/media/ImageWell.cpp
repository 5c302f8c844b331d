/*
 * Accepts a picture by drag and drop, keeps it and paints it on a dark framed ground. A drop is
 * decoded by droppedImage and handed to takeImage, which stores the picture and asks for a repaint
 * before it runs the owner's action, so the action already finds the new picture in image().
 */
#include "panels/media/ImageWell.h"

#include <QDragEnterEvent>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>

#include "ui/DropViews.h"

namespace prasket {

namespace {

// The first dropped file that reads as a picture.
QImage droppedImage(const QMimeData* data)
{
    // Picture data carried by the drag itself wins over files; a drop with neither gives a null
    // image.
    if (data && data->hasImage()) return qvariant_cast<QImage>(data->imageData());
    for (const QString& file : droppedLocalFiles(data)) {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull()) return image;
    }
    return {};
}

}  // namespace

ImageWell::ImageWell(QWidget* parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setToolTip("Drop a picture");
}

bool ImageWell::takeImage(const QImage& image)
{
    if (image.isNull()) return false;
    _image = image;
    update();
    if (_action) _action();
    return true;
}

void ImageWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(frame, QColor(60, 60, 60));
    if (!_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF inside = QRectF(frame.adjusted(3, 3, -2, -2));
        painter.drawImage(MediaSourceView::scaleSize(QSizeF(_image.size()), inside), _image);
    }
    painter.setPen(QColor(140, 140, 140));
    painter.drawRect(frame);
}

void ImageWell::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && (data->hasImage() || !droppedLocalFiles(data).isEmpty())) event->acceptProposedAction();
}

void ImageWell::dropEvent(QDropEvent* event)
{
    // dragEnterEvent lets in local files without decoding them, so an unreadable one is turned
    // down only here, when takeImage refuses the null image.
    if (takeImage(droppedImage(event->mimeData()))) event->acceptProposedAction();
}

}  // namespace prasket
