// Unpacks one Hap frame (a sample of a Hap video track as the demuxer hands it over) into the
// S3TC blocks that the GPU draws from: the section header tells the texture format and how the
// payload is stored (as it is, snappy-compressed, or in chunks each stored either way). The
// blocks cover the picture in 4 x 4 texel blocks, top row first.
//
// Plain functions on caller-owned memory; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace prasket {

enum class HapTextureFormat {
    None,
    DXT1,       // opaque RGB, 8 bytes a block
    DXT5,       // RGBA, 16 bytes a block
    YCoCgDXT5,  // scaled YCoCg in a DXT5 texture, 16 bytes a block
};

// Bytes of one 4 x 4 block in the format (0 for None).
size_t hapBlockBytes(HapTextureFormat format);
// Bytes of the blocks covering a picture of that size.
size_t hapTextureBytes(HapTextureFormat format, int width, int height);

// The texture format that a frame's first section announces, without unpacking it; None when
// the frame is not a Hap frame of one of the three formats.
HapTextureFormat hapFrameFormat(const uint8_t* data, size_t size);

// True when the frame is readable but its headers state the blocks of a picture of another size
// than width x height: the track's stated picture size does not fit its frames.
bool hapFrameContradictsSize(const uint8_t* data, size_t size, int width, int height);

// Unpacks the frame into `blocks` (resized to exactly hapTextureBytes for the picture size).
// Answers the texture format, or None when the frame is damaged, of another format, or does not
// hold the blocks of a picture of that size; `blocks` is left as it was when the frame's
// headers already tell that it does not fit.
HapTextureFormat unpackHapFrame(const uint8_t* data, size_t size, int width, int height, std::vector<uint8_t>& blocks);

}  // namespace prasket
