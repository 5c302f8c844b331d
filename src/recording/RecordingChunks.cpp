/*
 * Appends tagged values to a record, each as a header, the value and then the size. The typed
 * functions differ only in the byte count they announce and the call that writes the value;
 * addChunk() does the rest. A value that does not fit leaves the object untouched and gives false.
 */
#include "recording/RecordingChunks.h"

#include "core/BinaryFileObject.h"

namespace prasket::recordingchunks {

namespace {

constexpr uint64_t kHeaderSize = 8;

// A value of k bytes is only added while held + k stays below the capacity.
bool room(const BinaryFileObject& object, uint64_t valueSize)
{
    // The comparison is strict: with a capacity of 100 and 80 bytes held, a value of 11 fits (99)
    // and one of 12 does not (100).
    return object.bytesFull() + kHeaderSize + valueSize < object.capacity();
}

// The valueSize must be the byte count that `add` writes, as the room check rests on it.
template <class Add>
bool addChunk(BinaryFileObject& object, std::string_view tag, uint64_t valueSize, Add add)
{
    if (!room(object, valueSize)) return false;
    object.addHeader(tag);
    if (valueSize > 0 && !add()) return false;  // cannot happen after the room check
    object.calculateHeaderSize();  // answers NO for a first sub-chunk without content, whose size is already 0
    return true;
}

}  // namespace

bool addByte(BinaryFileObject& object, std::string_view tag, uint8_t value)
{
    return addChunk(object, tag, 1, [&] { return object.addByte(value); });
}

bool addUInt64(BinaryFileObject& object, std::string_view tag, uint64_t value)
{
    return addChunk(object, tag, 8, [&] { return object.addUInt64(value); });
}

bool addFloat32(BinaryFileObject& object, std::string_view tag, double value)
{
    return addChunk(object, tag, 4, [&] { return object.addFloat32(value); });
}

bool addFloat64(BinaryFileObject& object, std::string_view tag, double value)
{
    return addChunk(object, tag, 8, [&] { return object.addFloat64(value); });
}

bool addText(BinaryFileObject& object, std::string_view tag, std::string_view text)
{
    return addChunk(object, tag, text.size(), [&] { return object.addString(text); });
}

bool addRecord(BinaryFileObject& object, std::string_view tag, const BinaryFileObject& record)
{
    // Only the filled bytes of the nested record count, not its capacity.
    return addChunk(object, tag, record.bytesFull(), [&] { return object.addObject(record); });
}

bool addBytes(BinaryFileObject& object, std::string_view tag, const uint8_t* bytes, uint32_t length)
{
    return addChunk(object, tag, length, [&] { return object.addUInt8Buffer(bytes, length); });
}

}  // namespace prasket::recordingchunks
