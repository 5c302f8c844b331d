// Writes a handful of small chunk files into the folder given as the argument, with the
// program's own writer, as seeds for the chunk file fuzz target. The tags are the ones the
// fuzz target's reader knows: "vrsn" version text, "objt" children, "f32 "/"f64 "/"u64 "/
// "u32 " runs of values, "byte", "skip" content to pass over.
#include <cstdio>
#include <functional>
#include <string>

#include "core/BinaryFileIO.h"
#include "core/BinaryFileObject.h"

namespace {

using prasket::BinaryFileIO;
using prasket::BinaryFileObject;

// Reports failure if the file can't be opened, in which case `chunks` never runs, or if closing it
// fails. The chunk functions return nothing, so closeFile() gives the only result after the
// opening.
bool writeFile(const std::string& path, const std::function<void(BinaryFileIO&)>& chunks)
{
    BinaryFileIO io;
    if (!io.openFileForWriting(path)) return false;
    io.setMaxArraySize(64);
    chunks(io);
    return io.closeFile();
}

// Shows the order each top-level chunk follows: tag, contents, calculateHeaderSize(),
// flushBuffer(). The size can only be worked out once the contents are in place. Chunks inside an
// object follow the same order without the flush.
void versionChunk(BinaryFileIO& io, const char* text)
{
    io.addHeader("vrsn");
    io.addString(text);
    io.calculateHeaderSize();
    io.flushBuffer();
}

// One "objt" chunk whose children are made by `children`.
void objectChunk(BinaryFileIO& io, const std::function<void(BinaryFileObject&)>& children)
{
    io.addHeader("objt");
    // The children are gathered in an object of their own and added as one block, so the size of
    // the outer "objt" is calculated with all of them present.
    auto object = io.beginBinaryFileObject();
    children(*object);
    io.addObject(*object);
    io.calculateHeaderSize();
    io.flushBuffer();
}

// Several values of one type share one header and one size. The fractions are exact in binary, so
// they survive the conversion to 32 bits unchanged, and the eight bytes of the u64 all differ, so
// a swapped byte order would show. The text holds a character outside ASCII.
void values(BinaryFileObject& object)
{
    object.addHeader("f32 ");
    for (double value : {1.5, -1.5, 0.25, 32767.0})
        object.addFloat32(value);
    object.calculateHeaderSize();
    object.addHeader("f64 ");
    object.addFloat64(-0.25);
    object.addFloat64(1000.125);
    object.calculateHeaderSize();
    object.addHeader("u64 ");
    object.addUInt64(0x0102030405060708);
    object.calculateHeaderSize();
    object.addHeader("byte");
    object.addByte(7);
    object.calculateHeaderSize();
    object.addHeader("vrsn");
    object.addString("Titel ü");
    object.calculateHeaderSize();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    // The results are gathered with &=, which does not short-circuit, so the remaining files are
    // still attempted after one fails. The exit status is then 1; a wrong call gives 2.
    bool ok = true;

    ok &= writeFile(folder + "version-only", [](BinaryFileIO& io) { versionChunk(io, "100/Effect Presets"); });

    ok &= writeFile(folder + "values", [](BinaryFileIO& io) {
        versionChunk(io, "12/Values");
        objectChunk(io, values);
    });

    ok &= writeFile(folder + "nested", [](BinaryFileIO& io) {
        versionChunk(io, "104/Nested");
        // Built from the inside out: the leaf is filled before it goes into `inner`, and `inner`
        // gets its size before it goes into `object`. With the chunk made by objectChunk() this
        // gives three "objt" levels around the values, and a "u32 " run beside the second.
        objectChunk(io, [](BinaryFileObject& object) {
            BinaryFileObject inner(256);
            inner.addHeader("objt");
            BinaryFileObject leaf(128);
            values(leaf);
            inner.addObject(leaf);
            inner.calculateHeaderSize();
            object.addHeader("objt");
            object.addObject(inner);
            object.calculateHeaderSize();
            object.addHeader("u32 ");
            object.addUInt32(42);
            object.calculateHeaderSize();
        });
    });

    // The 20 bytes to pass over are followed by further chunks, so a reader that skips the wrong
    // distance misses the next tag. "unkn" is a tag outside the set the reader knows.
    ok &= writeFile(folder + "skipped", [](BinaryFileIO& io) {
        io.addHeader("skip");
        for (int i = 0; i < 20; ++i)
            io.addByte(static_cast<uint8_t>(i));
        io.calculateHeaderSize();
        io.flushBuffer();
        io.addHeader("byte");
        io.addByte(1);
        io.calculateHeaderSize();
        io.flushBuffer();
        io.addHeader("unkn");
        io.addUInt32(0xFFFFFFFF);
        io.calculateHeaderSize();
        io.flushBuffer();
    });

    // Records appended one by one, as a recording grows.
    ok &= writeFile(folder + "records", [](BinaryFileIO& io) { versionChunk(io, "104/Records"); });
    // Each round opens and closes a writer of its own, so the file grows over three separate
    // sessions behind the version chunk written above. The last record holds 2 * 33 = 66 and 2 /
    // 30.
    for (int record = 0; record < 3; ++record) {
        BinaryFileIO io;
        ok &= io.openFileForAppending(folder + "records");
        io.setMaxArraySize(64);
        objectChunk(io, [record](BinaryFileObject& object) {
            object.addHeader("u64 ");
            object.addUInt64(static_cast<uint64_t>(record) * 33);
            object.calculateHeaderSize();
            object.addHeader("f64 ");
            object.addFloat64(record / 30.0);
            object.calculateHeaderSize();
        });
        ok &= io.closeFile();
    }

    if (!ok) std::fprintf(stderr, "could not write every corpus file into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
