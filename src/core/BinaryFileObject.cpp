/*
 * Builds and parses chunk content in memory, and holds the byte encodings that the file layer uses
 * as well. Writing goes through append, which keeps the fill, the read position and the size of
 * the current chunk in step; addHeader starts a chunk and calculateHeaderSize completes the latest
 * one. Reading moves _bufferPosition through the filled part, and a request for more than remains
 * puts it at the end, so later reads come up empty too. Fractions are stored as fixed-point
 * integers.
 */
#include "core/BinaryFileObject.h"

#include <cmath>
#include <cstring>
#include <new>

namespace prasket {

namespace chunkcodec {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

// Truncates toward zero into a 64-bit integer; out of range or NaN gives the most negative
// value, which is what the conversion instruction of the machines that wrote the first files
// produced, and keeps the conversion free of undefined behaviour.
int64_t truncatedOrMostNegative(double value)
{
    // The upper bound is exclusive because 2^63 itself does not fit; INT64_MAX has no exact double
    // and would round up to that value.
    if (value >= -kTwoTo63 && value < kTwoTo63) return static_cast<int64_t>(value);
    return INT64_MIN;
}

// Length of the UTF-8 sequence starting at bytes[0], 0 when it is not well formed (overlong
// forms, surrogates and code points above U+10FFFF are refused).
size_t sequenceLength(const uint8_t* bytes, size_t available)
{
    const uint8_t lead = bytes[0];
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The second byte's range narrows for four lead bytes: after E0 and F0 smaller values
        // would be overlong forms, after ED larger ones would be surrogates, and after F4 larger
        // ones would pass U+10FFFF.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must precede the look at bytes[1], since a sequence may be cut off by the end of the text.
    if (available < length) return 0;
    if (bytes[1] < low || bytes[1] > high) return 0;
    for (size_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0;
    }
    return length;
}

}  // namespace

uint32_t encodeFloat32(double value)
{
    // Signed 16.16 fixed point: 1.5 becomes 98304 (0x00018000) and -0.5 becomes 0xFFFF8000. Only
    // the low 32 bits are kept, so the usable range is -32768 up to just below 32768; 32768 itself
    // reads back as -32768, and NaN as 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(truncatedOrMostNegative(value * 65536.0)));
}

double decodeFloat32(uint32_t bits)
{
    // The cast to a signed type restores negative values: 0xFFFF8000 is -32768, which gives -0.5.
    return static_cast<double>(static_cast<int32_t>(bits)) / 65536.0;
}

uint64_t encodeFloat64(double value)
{
    // The same scheme with 32 fractional bits: 1.5 becomes 0x180000000. NaN and values out of
    // range become the most negative number, which decodes to -2147483648.
    return static_cast<uint64_t>(truncatedOrMostNegative(value * 4294967296.0));
}

double decodeFloat64(uint64_t bits)
{
    return static_cast<double>(static_cast<int64_t>(bits)) / 4294967296.0;
}

void storeUInt32(uint8_t* destination, uint32_t value)
{
    // Shifting makes the stored order independent of the machine: 0x12345678 is written as 78 56
    // 34 12.
    for (int i = 0; i < 4; ++i)
        destination[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t loadUInt32(const uint8_t* source)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | source[i];
    return value;
}

void storeUInt64(uint8_t* destination, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        destination[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t loadUInt64(const uint8_t* source)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | source[i];
    return value;
}

std::optional<std::string> textUpToZero(const uint8_t* bytes, uint64_t length)
{
    // Only the part before the first zero is checked and returned: "AB", a zero and further bytes
    // give "AB" whatever follows. A zero in first place gives an empty string, not nullopt.
    const void* zero = std::memchr(bytes, 0, length);
    const size_t textLength = zero ? static_cast<const uint8_t*>(zero) - bytes : length;
    for (size_t i = 0; i < textLength;) {
        const size_t step = sequenceLength(bytes + i, textLength - i);
        if (step == 0) return std::nullopt;
        i += step;
    }
    return std::string(reinterpret_cast<const char*>(bytes), textLength);
}

}  // namespace chunkcodec

BinaryFileObject::BinaryFileObject(uint64_t size)
{
    // Size 0 and a failed allocation end alike, with a null byteBuffer and capacity 0, so callers
    // test the buffer, not the pointer to the object.
    if (size == 0) return;
    _byteBuffer.reset(new (std::nothrow) uint8_t[size]());
    if (_byteBuffer) _byteBufferSize = size;
}

void BinaryFileObject::setReadBytesIntoBuffer(uint64_t n)
{
    // Unlike append, this may fill the buffer to its last byte; after that, fits refuses any
    // addition.
    _bytesFull = n < _byteBufferSize ? n : _byteBufferSize;
    _bufferPosition = 0;
}

bool BinaryFileObject::fits(uint64_t count) const
{
    return _byteBuffer && _bytesFull < _byteBufferSize && count < _byteBufferSize - _bytesFull;
}

bool BinaryFileObject::append(const uint8_t* bytes, uint64_t count)
{
    if (!fits(count)) return false;
    if (bytes && count > 0) std::memcpy(_byteBuffer.get() + _bytesFull, bytes, count);
    _bytesFull += count;
    // The read position follows the writing end, so content just added is not there to be read
    // until the position is set back.
    _bufferPosition = _bytesFull;
    _lastObjectSize += count;
    return true;
}

void BinaryFileObject::addHeader(std::string_view tag)
{
    if (tag.size() < 4 || !fits(8)) return;
    // Remembers where this chunk starts, because one object can hold several in a row. The count
    // restarts at 0 below, so the previous chunk's size must be stored before the next addHeader.
    _lastHeaderPosition = _bytesFull;
    uint8_t* header = _byteBuffer.get() + _bytesFull;
    std::memcpy(header, tag.data(), 4);
    std::memset(header + 4, 0, 4);
    _bytesFull += 8;
    _bufferPosition = _bytesFull;
    _lastObjectSize = 0;
}

bool BinaryFileObject::calculateHeaderSize()
{
    if (_bytesFull <= 8) return false;
    // Patches the latest header only. After a finished 13-byte chunk, a header at offset 13 and a
    // 32-bit value, 4 is stored at offset 17. A child added with addObject counts with its own
    // header bytes.
    chunkcodec::storeUInt32(_byteBuffer.get() + _lastHeaderPosition + 4, static_cast<uint32_t>(_lastObjectSize));
    return true;
}

bool BinaryFileObject::addByte(uint8_t value)
{
    return append(&value, 1);
}

bool BinaryFileObject::addUInt32(uint32_t value)
{
    uint8_t bytes[4];
    chunkcodec::storeUInt32(bytes, value);
    return append(bytes, sizeof bytes);
}

bool BinaryFileObject::addUInt64(uint64_t value)
{
    uint8_t bytes[8];
    chunkcodec::storeUInt64(bytes, value);
    return append(bytes, sizeof bytes);
}

bool BinaryFileObject::addFloat32(double value)
{
    return addUInt32(chunkcodec::encodeFloat32(value));
}

bool BinaryFileObject::addFloat64(double value)
{
    return addUInt64(chunkcodec::encodeFloat64(value));
}

bool BinaryFileObject::addUInt8Buffer(const uint8_t* bytes, uint64_t ofLength)
{
    return append(bytes, ofLength);
}

bool BinaryFileObject::addString(std::string_view text)
{
    if (text.empty()) return false;
    return append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool BinaryFileObject::addObject(const BinaryFileObject& object)
{
    // An object without a buffer is refused, while one that has a buffer but no content is
    // accepted and adds nothing.
    if (!object.byteBuffer()) return false;
    return append(object.byteBuffer(), object.bytesFull());
}

int32_t BinaryFileObject::readBytes(int32_t count, uint8_t* intoBuffer)
{
    if (count <= 0) return 0;
    // All or nothing: a short request copies no bytes and gives up the rest, so a parser cannot
    // resume in the middle of a value.
    if (remaining() < static_cast<uint64_t>(count)) {
        _bufferPosition = _bytesFull;
        return 0;
    }
    if (intoBuffer) std::memcpy(intoBuffer, _byteBuffer.get() + _bufferPosition, count);
    _bufferPosition += count;
    return count;
}

std::optional<std::string> BinaryFileObject::readHeader()
{
    char tag[4];
    if (readBytes(4, reinterpret_cast<uint8_t*>(tag)) != 4) return std::nullopt;
    return std::string(tag, 4);
}

uint32_t BinaryFileObject::readUInt32()
{
    uint8_t bytes[4];
    if (readBytes(4, bytes) != 4) return 0;
    return chunkcodec::loadUInt32(bytes);
}

uint64_t BinaryFileObject::readUInt64()
{
    uint8_t bytes[8];
    if (readBytes(8, bytes) != 8) return 0;
    return chunkcodec::loadUInt64(bytes);
}

double BinaryFileObject::readFloat32()
{
    return chunkcodec::decodeFloat32(readUInt32());
}

double BinaryFileObject::readFloat64()
{
    return chunkcodec::decodeFloat64(readUInt64());
}

uint8_t BinaryFileObject::readByte()
{
    uint8_t value = 0;
    return readBytes(1, &value) == 1 ? value : 0;
}

std::optional<std::string> BinaryFileObject::readString(uint32_t length)
{
    // A length equal to the whole capacity is refused as well, and here the position stays where
    // it was, unlike the short case below.
    if (length == 0 || length >= _byteBufferSize) return std::nullopt;
    if (remaining() < length) {
        _bufferPosition = _bytesFull;
        return std::nullopt;
    }
    const uint8_t* text = _byteBuffer.get() + _bufferPosition;
    // Advances by the full stored length before the text is examined, so the next read is in place
    // even when the text is refused.
    _bufferPosition += length;
    return chunkcodec::textUpToZero(text, length);
}

std::unique_ptr<BinaryFileObject> BinaryFileObject::readObject(uint32_t length)
{
    // A size read from the content is not trusted: only bytes that are really there are
    // allocated and copied.
    if (remaining() < length) {
        _bufferPosition = _bytesFull;
        return std::make_unique<BinaryFileObject>(0);
    }
    auto object = std::make_unique<BinaryFileObject>(length);
    if (length > 0 && object->byteBuffer()) {
        // The bytes are copied, so the child stays usable after its parent is gone and has a read
        // position of its own.
        std::memcpy(object->byteBuffer(), _byteBuffer.get() + _bufferPosition, length);
        object->setReadBytesIntoBuffer(length);
    }
    // Moves on even when the child's allocation failed, which keeps the parent aligned with the
    // next chunk.
    _bufferPosition += length;
    return object;
}

bool BinaryFileObject::readOver(uint32_t length)
{
    if (remaining() < length) {
        _bufferPosition = _bytesFull;
        return false;
    }
    _bufferPosition += length;
    return true;
}

}  // namespace prasket
