// Lays decoded planar 4:2:0 rows out as packed 4:2:2 (U, Y0, V, Y1 in each 4-byte texel, two
// pixels a texel), each chroma sample serving the two rows of its block: the same pixels, for a
// software rasteriser, where a pass reads one texel a pixel instead of one from each of three
// planes (see OpenGLTextureRangeKit). Nothing is converted or rounded: each pixel keeps its
// luma and its block's chroma exactly. Any thread; no state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prasket {

struct YUV420Planes {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    size_t yRowBytes, uRowBytes, vRowBytes;
    size_t width, height;  // of the picture, in pixels (an even width); the chroma planes are half
};

// Packs picture rows [firstRow, firstRow + rows) into `out`, width * 2 bytes a row, rows
// `outRowBytes` apart, the first row at `out`.
void packYUV420AsUYVY(const YUV420Planes& planes, size_t firstRow, size_t rows, uint8_t* out, size_t outRowBytes);

}  // namespace prasket
