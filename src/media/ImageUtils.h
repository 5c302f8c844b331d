// Bitmap helpers shared by the image source and the image overlay.
#pragma once

#include <QImage>

#include <memory>

namespace prasket {

class PixelBuffer;

class ImageUtils {
public:
    // An 8-bit RGBA copy of a bitmap with more than 8 bits per sample (16-bit and floating-point
    // pictures), so that texture uploads always see 8-bit samples; a null image for a null
    // bitmap or one of 8 bits or fewer per sample.
    static QImage convertTo8BitImage(const QImage& image);
    // The form pictures are uploaded in: 8-bit samples, RGBA in memory (Format_RGBA8888).
    static QImage textureForm(const QImage& image);
    // A BGRA pixel buffer of the picture (for thumbnails); null for a null picture.
    static std::shared_ptr<PixelBuffer> bgraPixelBuffer(const QImage& image);
    // A copy of a BGRA pixel buffer as a picture; a null image for other formats.
    static QImage imageOfPixelBuffer(const PixelBuffer& buffer);
};

}  // namespace prasket
