/*
 * Turns planar rows into packed ones by interleaving bytes, without any arithmetic on the samples.
 * The entry point walks the requested picture rows, finds each row's luma and shared chroma, and
 * passes them to a row packer that uses vector steps first and single texels for the remainder.
 */
#include "render/YUV420Packing.h"

#include <cstring>

namespace prasket {

namespace {

using SixteenBytes = uint8_t __attribute__((vector_size(16)));
using EightBytes = uint8_t __attribute__((vector_size(8)));

// One row: sixteen pixels (eight texels) a step through the compiler's vector shuffles, the
// pixels after the last whole step one texel at a time.
void packRow(const uint8_t* __restrict y, const uint8_t* __restrict u, const uint8_t* __restrict v, size_t width,
             uint8_t* __restrict out)
{
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        SixteenBytes luma;
        EightBytes cb, cr;
        std::memcpy(&luma, y + x, 16);
        std::memcpy(&cb, u + x / 2, 8);
        std::memcpy(&cr, v + x / 2, 8);
        // Indices 0 to 7 pick from cb and 8 to 15 from cr, giving U0 V0 U1 V1; weaving luma
        // between them below yields U0 Y0 V0 Y1.
        const SixteenBytes chroma =
            __builtin_shufflevector(cb, cr, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
        const SixteenBytes low =
            __builtin_shufflevector(chroma, luma, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const SixteenBytes high =
            __builtin_shufflevector(chroma, luma, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        std::memcpy(out + 2 * x, &low, 16);
        std::memcpy(out + 2 * x + 16, &high, 16);
    }
    // For width 20 the vector loop stops at x = 16, and this one writes bytes 32 to 39.
    for (; x + 2 <= width; x += 2) {
        uint8_t* texel = out + 2 * x;
        texel[0] = u[x / 2];
        texel[1] = y[x];
        texel[2] = v[x / 2];
        texel[3] = y[x + 1];
    }
}

}  // namespace

void packYUV420AsUYVY(const YUV420Planes& planes, size_t firstRow, size_t rows, uint8_t* out, size_t outRowBytes)
{
    for (size_t index = 0; index < rows; ++index) {
        const size_t row = firstRow + index;
        // Halving the absolute row keeps chroma right when firstRow is odd: rows 3 and 4 read
        // chroma rows 1 and 2.
        packRow(planes.y + row * planes.yRowBytes, planes.u + (row / 2) * planes.uRowBytes,
                planes.v + (row / 2) * planes.vRowBytes, planes.width, out + index * outRowBytes);
    }
}

}  // namespace prasket
