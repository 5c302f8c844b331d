#include "ui/NegativeImage.h"

#include <QSysInfo>

namespace prasket {

bool invertSamples(uint8_t* data, int width, int height, int samplesPerPixel, std::ptrdiff_t bytesPerRow)
{
    if (samplesPerPixel < 1 || samplesPerPixel > 4) return false;
    // Grey-with-alpha and RGBA keep their last sample (alpha); grey and RGB invert them all.
    const int colourSamples = (samplesPerPixel == 2 || samplesPerPixel == 4) ? samplesPerPixel - 1 : samplesPerPixel;
    for (int row = 0; row < height; ++row) {
        uint8_t* pixel = data + row * bytesPerRow;
        for (int column = 0; column < width; ++column, pixel += samplesPerPixel) {
            for (int sample = 0; sample < colourSamples; ++sample)
                pixel[sample] = static_cast<uint8_t>(~pixel[sample]);
        }
    }
    return true;
}

std::optional<int> samplesPerPixel(QImage::Format format)
{
    switch (format) {
        case QImage::Format_Grayscale8:
            return 1;
        case QImage::Format_RGB888:
        case QImage::Format_BGR888:
            return 3;
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_RGBX8888:
            return 4;
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            // Stored as one 32-bit word with alpha in the high byte: the fourth byte in memory
            // only on little-endian machines.
            if (QSysInfo::ByteOrder == QSysInfo::LittleEndian) return 4;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

QImage negativeImage(const QImage& image)
{
    const std::optional<int> samples = samplesPerPixel(image.format());
    if (image.isNull() || !samples) return {};
    QImage copy = image.copy();
    invertSamples(copy.bits(), copy.width(), copy.height(), *samples, copy.bytesPerLine());
    return copy;
}

}  // namespace prasket
