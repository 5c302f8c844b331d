// Building and reading the sub-chunks of a recording record. Every add checks that the sub-chunk header and
// its whole value fit before writing anything, so a record never holds a truncated or empty
// sub-chunk that a reader would misread; the caller updates its delta baseline only for what was
// added.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/BinaryFileObject.h"

namespace prasket::recordingchunks {

// The version this program writes and the newest it reads.
constexpr uint32_t kVersion = 104;
constexpr const char* kVersionText = "104/Prasket performance recording";

constexpr uint64_t kRecordCapacity = 64 * 1024;
constexpr uint64_t kSubRecordCapacity = 16 * 1024;

bool addByte(BinaryFileObject& object, std::string_view tag, uint8_t value);
bool addUInt64(BinaryFileObject& object, std::string_view tag, uint64_t value);
bool addFloat32(BinaryFileObject& object, std::string_view tag, double value);
bool addFloat64(BinaryFileObject& object, std::string_view tag, double value);
// An empty text is a sub-chunk of size 0.
bool addText(BinaryFileObject& object, std::string_view tag, std::string_view text);
bool addRecord(BinaryFileObject& object, std::string_view tag, const BinaryFileObject& record);
// Raw bytes as the value of one sub-chunk.
bool addBytes(BinaryFileObject& object, std::string_view tag, const uint8_t* bytes, uint32_t length);

// The sub-chunks of a record, one at a time; each value comes in an object of its own, so a value
// shorter than its type reads as missing and bytes after it are passed over.
class SubChunks {
public:
    explicit SubChunks(BinaryFileObject& record) : _record(record) {}
    bool next()
    {
        if (_record.hasReadEverything()) return false;
        const std::optional<std::string> tag = _record.readHeader();
        if (!tag) return false;
        _tag = *tag;
        _value = _record.readObject(_record.readSize());
        return true;
    }
    bool is(std::string_view tag) const { return _tag == tag; }
    BinaryFileObject& value() { return *_value; }
    std::optional<double> f64() { return size() >= 8 ? std::optional(_value->readFloat64()) : std::nullopt; }
    std::optional<double> f32() { return size() >= 4 ? std::optional(_value->readFloat32()) : std::nullopt; }
    std::optional<uint64_t> u64() { return size() >= 8 ? std::optional(_value->readUInt64()) : std::nullopt; }
    std::optional<uint8_t> byte() { return size() >= 1 ? std::optional(_value->readByte()) : std::nullopt; }
    // None for an empty text, which leaves a field as it was, and for text that is not UTF-8.
    std::optional<std::string> text()
    {
        if (size() == 0) return std::nullopt;
        return chunkcodec::textUpToZero(_value->byteBuffer(), size());
    }
    // An empty title is a title too: it names tag 0.
    std::string title() { return size() == 0 ? std::string() : text().value_or(std::string()); }
    uint64_t size() const { return _value && _value->byteBuffer() ? _value->bytesFull() : 0; }

private:
    BinaryFileObject& _record;
    std::string _tag;
    std::unique_ptr<BinaryFileObject> _value;
};

// Sets the field from a value that was read; a missing value leaves it as it was.
template <class T, class V>
void set(T& field, const std::optional<V>& value)
{
    if (value) field = static_cast<T>(*value);
}

}  // namespace prasket::recordingchunks
