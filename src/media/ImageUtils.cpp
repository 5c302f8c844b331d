/*
 * Converts between Qt images and the two pixel layouts the program uses, RGBA for texture uploads
 * and BGRA for pixel buffers. Null images pass through as null results, so callers can chain the
 * helpers and test once at the end. The results do not depend on the lifetime of the buffer or
 * image they were made from.
 */
#include "media/ImageUtils.h"

#include <QPixelFormat>

#include <cstring>

#include "render/PixelBuffer.h"

namespace prasket {

QImage ImageUtils::convertTo8BitImage(const QImage& image)
{
    if (image.isNull()) return {};
    const QPixelFormat format = image.pixelFormat();
    const int channels = format.channelCount();
    // Judged by the average bits per channel: 64 bits over 4 channels gives 16 and is converted,
    // 32 over 4 gives 8 and is not. The channel test comes first to prevent a division by zero.
    if (channels <= 0 || format.bitsPerPixel() / channels <= 8) return {};
    return image.convertToFormat(QImage::Format_RGBA8888);
}

QImage ImageUtils::textureForm(const QImage& image)
{
    const QImage eightBit = convertTo8BitImage(image);
    // A null result from the first step means that no reduction was needed, not that it failed, so
    // the original image is then converted directly.
    return (eightBit.isNull() ? image : eightBit).convertToFormat(QImage::Format_RGBA8888);
}

std::shared_ptr<PixelBuffer> ImageUtils::bgraPixelBuffer(const QImage& image)
{
    if (image.isNull()) return nullptr;
    // ARGB32 lies in memory as B, G, R, A on the little-endian machines we run on.
    const QImage bgra = image.convertToFormat(QImage::Format_ARGB32);
    auto buffer = PixelBuffer::create(PixelFormat::BGRA32, bgra.width(), bgra.height());
    if (!buffer) return nullptr;
    // Rows are copied one at a time because the buffer's row length may exceed width * 4; only the
    // picture's own bytes are written.
    const size_t rowLength = static_cast<size_t>(bgra.width()) * 4;
    for (int y = 0; y < bgra.height(); ++y)
        std::memcpy(buffer->data() + static_cast<size_t>(y) * buffer->rowBytes(), bgra.constScanLine(y), rowLength);
    return buffer;
}

QImage ImageUtils::imageOfPixelBuffer(const PixelBuffer& buffer)
{
    if (buffer.pixelFormat() != PixelFormat::BGRA32 || buffer.width() <= 0 || buffer.height() <= 0) return {};
    // The view borrows the buffer's memory and is told its row length, so padded rows are read
    // correctly.
    const QImage view(buffer.data(), buffer.width(), buffer.height(), qsizetype(buffer.rowBytes()),
                      QImage::Format_ARGB32);
    return view.copy();  // the buffer's pixels go with the buffer
}

}  // namespace prasket
