// Helpers of the recording tests: a walker over the chunks of a recording file as they lie on
// disk, and a small writer of hand-made recording files.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/BinaryFileObject.h"

namespace prasket::test {

// Splits recording bytes into tagged chunks for checking, and builds such bytes by hand. A chunk
// is a four-byte tag, a four-byte content size read and written through chunkcodec, then the
// content with no padding. Nested chunks are simply content in the same layout, so reading goes
// down a level by parsing the content again, and building nests by passing one builder's bytes as
// another's content.
struct Chunk {
    std::string tag;
    std::vector<uint8_t> content;

    // The sub-chunks of this chunk's content.
    std::vector<Chunk> children() const { return parse(content); }
    std::vector<std::string> childTags() const
    {
        std::vector<std::string> tags;
        for (const Chunk& child : children())
            tags.push_back(child.tag);
        return tags;
    }
    // The content must hold at least eight bytes; the size is not checked here.
    double f64() const { return chunkcodec::decodeFloat64(chunkcodec::loadUInt64(content.data())); }
    std::string text() const { return std::string(content.begin(), content.end()); }

    static std::vector<Chunk> parse(const std::vector<uint8_t>& bytes)
    {
        std::vector<Chunk> chunks;
        size_t at = 0;
        // Fewer than eight bytes left cannot hold a header and are ignored.
        while (at + 8 <= bytes.size()) {
            const uint32_t size = chunkcodec::loadUInt32(bytes.data() + at + 4);
            // A chunk running past the end stops the walk, keeping those before it. With 20 bytes
            // and a first content of 4, the second header is at 12; a size of 1 would need 21
            // bytes.
            if (at + 8 + size > bytes.size()) break;
            chunks.push_back({std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4),
                              std::vector<uint8_t>(bytes.begin() + long(at) + 8, bytes.begin() + long(at + 8 + size))});
            at += 8 + size;
        }
        return chunks;
    }
};

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, and so no chunks.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<Chunk> fileChunks(const std::filesystem::path& path)
{
    return Chunk::parse(fileBytes(path));
}

// Builds chunk bytes by hand, laid out as the file format gives them.
class ChunkBytes {
public:
    // The tag needs at least four characters; further ones are dropped. The stored size leaves out
    // the eight header bytes.
    ChunkBytes& chunk(const std::string& tag, const std::vector<uint8_t>& content)
    {
        bytes.insert(bytes.end(), tag.begin(), tag.begin() + 4);
        uint8_t size[4];
        chunkcodec::storeUInt32(size, uint32_t(content.size()));
        bytes.insert(bytes.end(), size, size + 4);
        bytes.insert(bytes.end(), content.begin(), content.end());
        return *this;
    }
    // The children's bytes are copied now, so finish them first.
    ChunkBytes& chunk(const std::string& tag, const ChunkBytes& children) { return chunk(tag, children.bytes); }
    ChunkBytes& text(const std::string& tag, const std::string& value)
    {
        return chunk(tag, std::vector<uint8_t>(value.begin(), value.end()));
    }
    ChunkBytes& byte(const std::string& tag, uint8_t value) { return chunk(tag, {value}); }
    ChunkBytes& u64(const std::string& tag, uint64_t value)
    {
        std::vector<uint8_t> content(8);
        chunkcodec::storeUInt64(content.data(), value);
        return chunk(tag, content);
    }
    ChunkBytes& f64(const std::string& tag, double value) { return u64(tag, chunkcodec::encodeFloat64(value)); }
    // Replaces a file already at the path.
    void save(const std::filesystem::path& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::vector<uint8_t> bytes;
};

}  // namespace prasket::test
