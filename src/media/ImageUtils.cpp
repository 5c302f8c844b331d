#include "media/ImageUtils.h"

#include <QPixelFormat>

namespace prasket {

QImage ImageUtils::convertTo8BitImage(const QImage& image)
{
    if (image.isNull()) return {};
    const QPixelFormat format = image.pixelFormat();
    const int channels = format.channelCount();
    if (channels <= 0 || format.bitsPerPixel() / channels <= 8) return {};
    return image.convertToFormat(QImage::Format_RGBA8888);
}

}  // namespace prasket
