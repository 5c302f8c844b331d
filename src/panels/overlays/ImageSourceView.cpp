/*
 * Sets up a drop well whose accepted file extensions are the lower-cased format names that Qt's
 * image reader reports at run time.
 */
#include "panels/overlays/ImageSourceView.h"

#include <QImageReader>

namespace prasket {

ImageSourceView::ImageSourceView(QWidget* parent) : MediaSourceView(parent)
{
    setMediaExtensions(imageFileTypes());
    setToolTip("Drop\nImage");
}

QStringList ImageSourceView::imageFileTypes()
{
    QStringList types;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        types << QString::fromLatin1(format).toLower();
    return types;
}

}  // namespace prasket
