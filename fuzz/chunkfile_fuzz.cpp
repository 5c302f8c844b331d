// Feeds arbitrary bytes to the chunk file readers: once as a file read with the program's
// reading loop (headers, sizes, values, whole objects parsed child by child, skips), once as
// the content of a BinaryFileObject. Neither may crash, leak, read out of bounds or allocate
// more than the input holds, whatever sizes the bytes claim.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/BinaryFileIO.h"
#include "core/BinaryFileObject.h"
#include "fuzz/MemoryFile.h"

namespace {

using prasket::BinaryFileIO;
using prasket::BinaryFileObject;

constexpr int kMaxDepth = 8;

void consume(double, uint64_t) {}

// Reads one child's content by its tag, the way the vocabularies do, then skips what is left.
// Runs of values stop at the end of the object: a claimed size is not a count to trust.
void readValue(BinaryFileObject& object, const std::string& tag, uint32_t size, int depth);

void parseChildren(BinaryFileObject& object, int depth)
{
    while (!object.hasReadEverything()) {
        const auto tag = object.readHeader();
        const uint32_t size = object.readSize();
        if (!tag || size == 0) continue;
        readValue(object, *tag, size, depth);
    }
}

void readValue(BinaryFileObject& object, const std::string& tag, uint32_t size, int depth)
{
    uint32_t consumed = 0;
    const int kind = tag == "objt"   ? 0
                     : tag == "f32 " ? 1
                     : tag == "f64 " ? 2
                     : tag == "u64 " ? 3
                     : tag == "vrsn" ? 4
                     : tag == "byte" ? 5
                     : tag == "u32 " ? 6
                     : tag == "skip" ? 7
                                     : static_cast<uint8_t>(tag[0]) % 9;
    switch (kind) {
        case 0: {
            auto child = object.readObject(size);
            if (depth < kMaxDepth) parseChildren(*child, depth + 1);
            consumed = size;
            break;
        }
        case 1:
            for (; consumed + BinaryFileObject::sizeOfFloat32() <= size && !object.hasReadEverything(); consumed += 4)
                consume(object.readFloat32(), 0);
            break;
        case 2:
            for (; consumed + BinaryFileObject::sizeOfFloat64() <= size && !object.hasReadEverything(); consumed += 8)
                consume(object.readFloat64(), 0);
            break;
        case 3:
            for (; consumed + BinaryFileObject::sizeOfUInt64() <= size && !object.hasReadEverything(); consumed += 8)
                consume(0, object.readUInt64());
            break;
        case 4: {
            const auto text = object.readString(size);
            if (text) consume(0, prasket::chunkFileVersion(*text));
            consumed = size;
            break;
        }
        case 5:
            consume(0, object.readByte());
            consumed = BinaryFileObject::sizeOfByte();
            break;
        case 6:
            consume(0, object.readUInt32());
            consumed = 4;
            break;
        case 8: {
            // Large and negative counts too, without a destination.
            uint8_t bytes[64];
            consume(0, object.readBytes(static_cast<int32_t>(size), size <= sizeof bytes ? bytes : nullptr));
            consumed = size;
            break;
        }
        default:
            break;
    }
    if (consumed < size) object.readOver(size - consumed);
}

void readFile(const std::string& path)
{
    BinaryFileIO io;
    if (!io.openFileForReading(path)) return;
    while (io.filePosition() < io.fileSize()) {
        const auto tag = io.readHeader();
        const uint32_t size = io.readSize();
        if (!tag || size == 0) continue;
        const int kind = *tag == "vrsn"   ? 0
                         : *tag == "byte" ? 1
                         : *tag == "skip" ? 2
                         : *tag == "objt" ? 3
                                          : static_cast<uint8_t>((*tag)[3]) % 4;
        switch (kind) {
            case 0: {
                const auto text = io.readString(size);
                if (text) consume(0, prasket::chunkFileVersion(*text));
                break;
            }
            case 1:
                consume(0, io.readByte());
                consume(0, io.readUInt32());
                io.readOver(size > 5 ? size - 5 : 0);
                break;
            case 2:
                io.readOver(size);
                break;
            default: {
                auto object = io.readObject(size);
                parseChildren(*object, 0);
                break;
            }
        }
    }
    io.closeFile();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = prasket::fuzz::inputPath();
    if (prasket::fuzz::storeInput(data, size)) readFile(path);

    BinaryFileObject object(size);
    if (size > 0) std::memcpy(object.byteBuffer(), data, size);
    object.setReadBytesIntoBuffer(size);
    parseChildren(object, 0);
    return 0;
}
