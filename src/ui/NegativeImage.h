// Colour-inverted copies of bitmaps, for the highlighted form of the buttons' glyph images.
// Each colour sample c becomes 255 - c; alpha is kept, and premultiplied data is inverted the
// same way. Only 8-bit samples, interleaved, are handled: one sample per pixel (grey), two
// (grey and alpha), three (RGB) or four (RGBA, or Qt's 32-bit pixels, whose alpha or padding
// byte is the fourth in memory on little-endian machines).
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace prasket {

// Inverts `height` rows of `width` pixels of `samplesPerPixel` bytes in place; rows are
// `bytesPerRow` apart (padding after a row is left alone). False, and nothing changed, for a
// sample count other than 1-4.
bool invertSamples(uint8_t* data, int width, int height, int samplesPerPixel, std::ptrdiff_t bytesPerRow);

// The number of interleaved 8-bit samples per pixel of an image format; nothing for formats
// of another layout (indexed, 16-bit, packed, floating point).
std::optional<int> samplesPerPixel(QImage::Format format);

// An inverted copy of `image`, of its size and format; a null image when its format has no
// 8-bit sample layout (no copy is made).
QImage negativeImage(const QImage& image);

}  // namespace prasket
