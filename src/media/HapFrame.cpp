#include "media/HapFrame.h"

#include <snappy-c.h>

#include <cstring>

namespace prasket {

namespace {

// Low nibble of a frame's section type: the texture format.
enum : uint8_t {
    kFormatDXT1 = 0x0B,
    kFormatDXT5 = 0x0E,
    kFormatYCoCgDXT5 = 0x0F,
};
// High nibble: how the payload is stored.
enum : uint8_t {
    kStoredAsIs = 0xA0,
    kStoredSnappy = 0xB0,
    kStoredInChunks = 0xC0,
};
// Sections inside a chunked payload.
enum : uint8_t {
    kDecodeInstructions = 0x01,
    kChunkCompressors = 0x02,
    kChunkSizes = 0x03,
    kChunkOffsets = 0x04,
};
// Per-chunk storage in the compressor table.
enum : uint8_t {
    kChunkAsIs = 0x0A,
    kChunkSnappy = 0x0B,
};

uint32_t readLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Section {
    uint8_t type;
    const uint8_t* data;
    size_t size;
};

// The section at the start of [data, data + size): a 3-byte length and a type byte, or, when
// the 3-byte length is 0, a 4-byte length after them. False when it does not fit.
bool readSection(const uint8_t* data, size_t size, Section* section)
{
    if (size < 4) return false;
    size_t header = 4;
    size_t length = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16;
    if (length == 0) {
        if (size < 8) return false;
        length = readLE32(data + 4);
        header = 8;
    }
    if (length > size - header) return false;
    *section = {data[3], data + header, length};
    return true;
}

HapTextureFormat formatOfType(uint8_t type)
{
    switch (type & 0x0F) {
        case kFormatDXT1:
            return HapTextureFormat::DXT1;
        case kFormatDXT5:
            return HapTextureFormat::DXT5;
        case kFormatYCoCgDXT5:
            return HapTextureFormat::YCoCgDXT5;
        default:
            return HapTextureFormat::None;
    }
}

// Appends the stored bytes to out at `at`, unpacked; false when they do not fit the space left.
bool unpackStored(uint8_t storage, const uint8_t* data, size_t size, uint8_t* out, size_t space, size_t* written)
{
    if (storage == kChunkAsIs) {
        if (size > space) return false;
        std::memcpy(out, data, size);
        *written = size;
        return true;
    }
    if (storage != kChunkSnappy) return false;
    size_t length = 0;
    const char* compressed = reinterpret_cast<const char*>(data);
    if (snappy_uncompressed_length(compressed, size, &length) != SNAPPY_OK || length > space) return false;
    if (snappy_uncompress(compressed, size, reinterpret_cast<char*>(out), &length) != SNAPPY_OK) return false;
    *written = length;
    return true;
}

// Bytes the stored data unpacks to, as its own header says; false when that cannot be told.
bool storedLength(uint8_t storage, const uint8_t* data, size_t size, size_t* length)
{
    if (storage == kChunkAsIs) {
        *length = size;
        return true;
    }
    return storage == kChunkSnappy &&
           snappy_uncompressed_length(reinterpret_cast<const char*>(data), size, length) == SNAPPY_OK;
}

// The chunk table of a chunked payload: where each chunk lies and how it is stored.
struct Chunks {
    const uint8_t* compressors = nullptr;
    const uint8_t* sizes = nullptr;
    const uint8_t* offsets = nullptr;
    size_t count = 0;
    const uint8_t* data = nullptr;  // the chunks' bytes, after the decode instructions
    size_t space = 0;

    // The i-th chunk's bytes; false when they lie outside the payload.
    bool chunk(size_t i, size_t next, const uint8_t** at, size_t* length) const
    {
        const size_t offset = offsets ? readLE32(offsets + 4 * i) : next;
        *length = readLE32(sizes + 4 * i);
        if (offset > space || *length > space - offset) return false;
        *at = data + offset;
        return true;
    }
};

bool readChunks(const uint8_t* data, size_t size, Chunks* chunks)
{
    Section instructions;
    if (!readSection(data, size, &instructions) || instructions.type != kDecodeInstructions) return false;
    size_t sizeEntries = 0, offsetEntries = 0;
    for (size_t at = 0; at < instructions.size;) {
        Section entry;
        if (!readSection(instructions.data + at, instructions.size - at, &entry)) return false;
        if (entry.type == kChunkCompressors) {
            chunks->compressors = entry.data;
            chunks->count = entry.size;
        } else if (entry.type == kChunkSizes) {
            chunks->sizes = entry.data;
            sizeEntries = entry.size / 4;
        } else if (entry.type == kChunkOffsets) {
            chunks->offsets = entry.data;
            offsetEntries = entry.size / 4;
        }
        at = static_cast<size_t>(entry.data + entry.size - instructions.data);
    }
    if (!chunks->compressors || !chunks->sizes || chunks->count == 0 || sizeEntries != chunks->count) return false;
    if (chunks->offsets && offsetEntries != chunks->count) return false;
    chunks->data = instructions.data + instructions.size;
    chunks->space = static_cast<size_t>(data + size - chunks->data);
    return true;
}

// What the frame's payload unpacks to, in bytes, as its headers state it: read before any
// memory is set aside for it. False when the headers cannot be read.
bool statedPayloadLength(const Section& frame, size_t* total)
{
    switch (frame.type & 0xF0) {
        case kStoredAsIs:
            return storedLength(kChunkAsIs, frame.data, frame.size, total);
        case kStoredSnappy:
            return storedLength(kChunkSnappy, frame.data, frame.size, total);
        case kStoredInChunks: {
            Chunks chunks;
            if (!readChunks(frame.data, frame.size, &chunks)) return false;
            *total = 0;
            size_t next = 0;
            for (size_t i = 0; i < chunks.count; ++i) {
                const uint8_t* at = nullptr;
                size_t length = 0, unpacked = 0;
                if (!chunks.chunk(i, next, &at, &length) || !storedLength(chunks.compressors[i], at, length, &unpacked))
                    return false;
                *total += unpacked;
                next = static_cast<size_t>(at - chunks.data) + length;
            }
            return true;
        }
        default:
            return false;
    }
}

bool unpackChunks(const uint8_t* data, size_t size, uint8_t* out, size_t space)
{
    Chunks chunks;
    if (!readChunks(data, size, &chunks)) return false;
    size_t next = 0, filled = 0;
    for (size_t i = 0; i < chunks.count; ++i) {
        const uint8_t* at = nullptr;
        size_t length = 0, written = 0;
        if (!chunks.chunk(i, next, &at, &length)) return false;
        if (!unpackStored(chunks.compressors[i], at, length, out + filled, space - filled, &written)) return false;
        filled += written;
        next = static_cast<size_t>(at - chunks.data) + length;
    }
    return filled == space;
}

}  // namespace

size_t hapBlockBytes(HapTextureFormat format)
{
    switch (format) {
        case HapTextureFormat::DXT1:
            return 8;
        case HapTextureFormat::DXT5:
        case HapTextureFormat::YCoCgDXT5:
            return 16;
        case HapTextureFormat::None:
            break;
    }
    return 0;
}

size_t hapTextureBytes(HapTextureFormat format, int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    return hapBlockBytes(format) * size_t((width + 3) / 4) * size_t((height + 3) / 4);
}

HapTextureFormat hapFrameFormat(const uint8_t* data, size_t size)
{
    Section frame;
    if (!data || !readSection(data, size, &frame)) return HapTextureFormat::None;
    return formatOfType(frame.type);
}

bool hapFrameContradictsSize(const uint8_t* data, size_t size, int width, int height)
{
    Section frame;
    if (!data || !readSection(data, size, &frame)) return false;
    const size_t expected = hapTextureBytes(formatOfType(frame.type), width, height);
    size_t stated = 0;
    return expected > 0 && statedPayloadLength(frame, &stated) && stated != expected;
}

HapTextureFormat unpackHapFrame(const uint8_t* data, size_t size, int width, int height, std::vector<uint8_t>& blocks)
{
    Section frame;
    if (!data || !readSection(data, size, &frame)) return HapTextureFormat::None;
    const HapTextureFormat format = formatOfType(frame.type);
    const size_t expected = hapTextureBytes(format, width, height);
    if (expected == 0) return HapTextureFormat::None;
    // A frame that states another picture size is refused before the memory is set aside.
    size_t stated = 0;
    if (!statedPayloadLength(frame, &stated) || stated != expected) return HapTextureFormat::None;
    blocks.resize(expected);
    bool unpacked = false;
    size_t written = 0;
    switch (frame.type & 0xF0) {
        case kStoredAsIs:
            unpacked = unpackStored(kChunkAsIs, frame.data, frame.size, blocks.data(), expected, &written) &&
                       written == expected;
            break;
        case kStoredSnappy:
            unpacked = unpackStored(kChunkSnappy, frame.data, frame.size, blocks.data(), expected, &written) &&
                       written == expected;
            break;
        case kStoredInChunks:
            unpacked = unpackChunks(frame.data, frame.size, blocks.data(), expected);
            break;
        default:
            break;
    }
    return unpacked ? format : HapTextureFormat::None;
}

}  // namespace prasket
