// BinaryFileObject: a fixed-capacity byte buffer in which the children of a chunk are built
// before the whole is appended to a file chunk (BinaryFileIO::addObject), and from which the
// content of a chunk read from a file is parsed.
//
// A chunk is a four-character tag, an unsigned 32-bit little-endian content size and the
// content. Values are little-endian; reals are stored as fixed point (Float32 as 16.16 in four
// bytes, Float64 as 32.32 in eight) so that a file has the same bytes on every machine.
// Strings are raw UTF-8 with neither length nor terminator: the enclosing chunk gives the length.
//
// Building: addHeader starts a child at the current position, the adds append its content and
// calculateHeaderSize patches the size of the child begun last, so children are finished one
// after the other; a child with children of its own is built in its own object and appended
// whole with addObject. A value of k bytes is added only while bytes held + k stays strictly
// below the capacity, so the last byte of the buffer is never used.
//
// Reading: every read is bounds-checked against the bytes held. A read that asks for more than
// remains answers its empty value (0, none or an empty object) and moves the read position to
// the end, so a parse loop that runs until hasReadEverything ends cleanly on corrupt content.
//
// Tags are ASCII four-character codes; each byte of a tag counts as one character.
//
// No lock: one object is used by one thread at a time. This file depends on nothing but the
// standard library (the fuzz target compiles it on its own).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace prasket {

class BinaryFileObject {
public:
    // An empty object of the given capacity. A capacity of 0 (or one that cannot be allocated)
    // leaves the object without a bytes block: every add answers NO and every read is empty.
    explicit BinaryFileObject(uint64_t size);
    BinaryFileObject(const BinaryFileObject&) = delete;
    BinaryFileObject& operator=(const BinaryFileObject&) = delete;

    const uint8_t* byteBuffer() const { return _byteBuffer.get(); }
    uint8_t* byteBuffer() { return _byteBuffer.get(); }
    uint64_t bytesFull() const { return _bytesFull; }
    uint64_t capacity() const { return _byteBufferSize; }

    // Declares that the first n bytes of the block hold content to be read (after they were
    // copied in through byteBuffer). Never more than the capacity.
    void setReadBytesIntoBuffer(uint64_t n);

    // Building. Each successful add advances the fill, the read position and the size of the
    // child being built.
    void addHeader(std::string_view tag);
    bool calculateHeaderSize();
    bool addByte(uint8_t value);
    bool addUInt32(uint32_t value);
    bool addUInt64(uint64_t value);
    bool addFloat32(double value);
    bool addFloat64(double value);
    // Appends length bytes; with no bytes given the space is counted and left as it is.
    bool addUInt8Buffer(const uint8_t* bytes, uint64_t ofLength);
    // All or nothing; an empty string adds nothing and answers NO.
    bool addString(std::string_view text);
    bool addObject(const BinaryFileObject& object);

    // Reading.
    bool hasReadEverything() const { return _bufferPosition >= _bytesFull; }
    // Copies count bytes to intoBuffer (when given) and answers count; when fewer remain the
    // position moves to the end and the answer is 0.
    int32_t readBytes(int32_t count, uint8_t* intoBuffer);
    std::optional<std::string> readHeader();
    uint32_t readSize() { return readUInt32(); }
    uint32_t readUInt32();
    uint64_t readUInt64();
    double readFloat32();
    double readFloat64();
    uint8_t readByte();
    // n bytes as UTF-8 up to the first zero byte; none unless 0 < n < capacity, n bytes remain
    // and they are valid UTF-8.
    std::optional<std::string> readString(uint32_t length);
    // The next n bytes in an object of their own; when fewer remain, an empty object, and this
    // object is read to its end.
    std::unique_ptr<BinaryFileObject> readObject(uint32_t length);
    // Skips n bytes; NO (and the object read to its end) when fewer remain.
    bool readOver(uint32_t length);

    static constexpr uint32_t sizeOfByte() { return 1; }
    static constexpr uint32_t sizeOfFloat32() { return 4; }
    static constexpr uint32_t sizeOfUInt64() { return 8; }
    static constexpr uint32_t sizeOfFloat64() { return 8; }

private:
    bool fits(uint64_t count) const;
    bool append(const uint8_t* bytes, uint64_t count);
    uint64_t remaining() const { return _bufferPosition < _bytesFull ? _bytesFull - _bufferPosition : 0; }

    std::unique_ptr<uint8_t[]> _byteBuffer;
    uint64_t _byteBufferSize = 0;
    uint64_t _bytesFull = 0;
    uint64_t _bufferPosition = 0;
    uint64_t _lastHeaderPosition = 0;
    uint64_t _lastObjectSize = 0;
};

// Helpers shared by both chunk layers.
namespace chunkcodec {

// The 16.16 encoding of a real: value x 65536 truncated toward zero, low 32 bits kept (so
// values outside -32768..32768 wrap). A value too large for a 64-bit integer, or NaN, is
// stored as the low bits of the most negative 64-bit value, i.e. 0.
uint32_t encodeFloat32(double value);
double decodeFloat32(uint32_t bits);
// The 32.32 encoding: value x 2^32 truncated toward zero; outside -2^31..2^31 (and NaN) it is
// the most negative 64-bit value, which reads back as -2^31.
uint64_t encodeFloat64(double value);
double decodeFloat64(uint64_t bits);

void storeUInt32(uint8_t* destination, uint32_t value);
uint32_t loadUInt32(const uint8_t* source);
void storeUInt64(uint8_t* destination, uint64_t value);
uint64_t loadUInt64(const uint8_t* source);

// The bytes up to the first zero byte as text; none when they are not valid UTF-8.
std::optional<std::string> textUpToZero(const uint8_t* bytes, uint64_t length);

}  // namespace chunkcodec

}  // namespace prasket
