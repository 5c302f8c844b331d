/*
 * Walks the block structure of a GIF without decoding a picture, using a bounds-checked byte
 * reader. After the header and the optional colour table, a graphic control block sets a pending
 * delay, and the next image block takes it and resets it to 0. Blocks of other extensions are
 * skipped, and a broken structure yields no result.
 */
#include "overlays/GIFFrameDelays.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace prasket {

namespace {

class Bytes {
public:
    explicit Bytes(std::vector<uint8_t> data) : data(std::move(data)) {}
    bool has(size_t count) const { return at + count <= data.size(); }
    // Past the end this answers 0 without moving, so callers check has() where a missing byte must
    // count as an error.
    uint8_t byte() { return has(1) ? data[at++] : 0; }
    uint16_t word()
    {
        // The low byte is read in its own statement because the operands of | have no fixed
        // evaluation order.
        const uint16_t low = byte();
        return uint16_t(low | uint16_t(byte()) << 8);
    }
    bool skip(size_t count)
    {
        if (!has(count)) return false;
        at += count;
        return true;
    }
    // Data sub-blocks up to and including the terminator.
    bool skipSubBlocks()
    {
        while (has(1)) {
            const uint8_t size = byte();
            if (size == 0) return true;
            if (!skip(size)) return false;
        }
        return false;
    }

private:
    std::vector<uint8_t> data;
    size_t at = 0;
};

}  // namespace

std::optional<std::vector<double>> gifFrameDelays(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    Bytes bytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {}));
    if (!bytes.has(13)) return std::nullopt;
    const char signature[3] = {char(bytes.byte()), char(bytes.byte()), char(bytes.byte())};
    if (std::string(signature, 3) != "GIF") return std::nullopt;
    bytes.skip(3 + 4);  // version, screen size
    const uint8_t screenFlags = bytes.byte();
    bytes.skip(2);
    // The low three bits give the table size: a value of 7 means 3 << 8 = 768 bytes, three for
    // each of 256 colours.
    if ((screenFlags & 0x80) && !bytes.skip(3u << ((screenFlags & 7) + 1))) return std::nullopt;

    std::vector<double> delays;
    double pending = 0.0;
    while (bytes.has(1)) {
        const uint8_t introducer = bytes.byte();
        if (introducer == 0x3B) return delays;  // trailer
        if (introducer == 0x21) {
            const uint8_t label = bytes.byte();
            // Six bytes are the size, four data bytes and the terminator.
            if (label == 0xF9 && bytes.has(6)) {
                const uint8_t size = bytes.byte();
                if (size < 4) return std::nullopt;
                bytes.byte();  // packed fields
                pending = bytes.word() / 100.0;
                // Three data bytes are consumed by now, so a size of 4 leaves one to pass before
                // the terminator.
                bytes.skip(size - 3);
            }
            if (!bytes.skipSubBlocks()) return std::nullopt;
        } else if (introducer == 0x2C) {
            if (!bytes.has(9)) return std::nullopt;
            bytes.skip(8);
            const uint8_t imageFlags = bytes.byte();
            if ((imageFlags & 0x80) && !bytes.skip(3u << ((imageFlags & 7) + 1))) return std::nullopt;
            bytes.skip(1);  // LZW code size
            if (!bytes.skipSubBlocks()) return std::nullopt;
            delays.push_back(pending);
            pending = 0.0;
        } else {
            return std::nullopt;
        }
    }
    // No trailer: the images found so far, as decoders show a cut-short file.
    return delays.empty() ? std::nullopt : std::optional(delays);
}

}  // namespace prasket
