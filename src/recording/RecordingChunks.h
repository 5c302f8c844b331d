// Building the sub-chunks of a recording record. Every add checks that the sub-chunk header and
// its whole value fit before writing anything, so a record never holds a truncated or empty
// sub-chunk that a reader would misread; the caller updates its delta baseline only for what was
// added.
#pragma once

#include <cstdint>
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

}  // namespace prasket::recordingchunks
