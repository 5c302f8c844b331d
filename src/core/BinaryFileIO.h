// BinaryFileIO: the file layer of the program's binary chunk files (effect, transition and
// overlay presets, performance recordings). A file is a plain sequence of top-level chunks,
// each a four-character tag, an unsigned 32-bit little-endian content size and the content
// (see BinaryFileObject for the value encodings).
//
// Writing: open, setMaxArraySize, then per top-level chunk addHeader, the content (values, or
// children built in a BinaryFileObject from beginBinaryFileObject and appended with addObject),
// calculateHeaderSize and flushBuffer, which writes the whole chunk with one write call; a
// chunk without content never reaches the file. closeFile ends it.
//
// A file opened for writing is written to a temporary file in the same folder and replaces the
// target only when closeFile has written, synced and renamed it, so a failed write never costs
// the previous good file; such a failure is reported with its path and reason
// (platform::saveFailed). A file opened for appending (recordings add records to a file) is
// written in place.
//
// Reading: while filePosition is below fileSize, readHeader and readSize, then read the content
// (readString, readByte..., or readObject and parse it) or skip it with readOver. Sizes read
// from the file are not trusted: a read that asks for more than the file still holds answers
// its empty value and moves to the end of the file, so the reading loop ends on a truncated or
// corrupt file.
//
// No lock: one object is used by one thread at a time (the recording writer uses its own per
// record on its writer thread; preset files are read and written on the main thread). This
// file depends on nothing but POSIX, the standard library and platform/FileWriting (the fuzz
// target compiles them on their own).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/BinaryFileObject.h"

namespace prasket {

class BinaryFileIO {
public:
    BinaryFileIO() = default;
    // Closes (and so commits) a file that is still open.
    ~BinaryFileIO();
    BinaryFileIO(const BinaryFileIO&) = delete;
    BinaryFileIO& operator=(const BinaryFileIO&) = delete;

    // Each answers NO when the path is empty or longer than 16,384 bytes or the file cannot be
    // opened. A file still open is closed first.
    bool openFileForReading(const std::string& path);
    bool openFileForWriting(const std::string& path);
    bool openFileForAppending(const std::string& path);
    // Closes the file. For a file opened for writing this commits it: YES only when every
    // chunk was written, the data reached the disk and the file replaced the target; otherwise
    // the target is left as it was. NO as well when no file was open or closing failed.
    bool closeFile();

    // The size noted at open for reading, 0 otherwise.
    int32_t fileSize() const { return _fileSize; }
    // The current position in the file, 0 without a file.
    int32_t filePosition() const;

    // Frees the buffer and allocates an empty one of 8 x n + 128 bytes.
    void setMaxArraySize(uint64_t n);

    // Starts the top-level chunk; only when the buffer is empty and the tag has four
    // characters or more (the first four are used).
    void addHeader(std::string_view tag);
    bool addByte(uint8_t value);
    bool addUInt32(uint32_t value);
    bool addUInt64(uint64_t value);
    bool addUInt8Buffer(const uint8_t* bytes, uint64_t ofLength);
    // All or nothing; an empty string adds nothing and answers NO.
    bool addString(std::string_view text);
    bool addObject(const BinaryFileObject& object);
    // An empty object whose capacity is the room left in the buffer.
    std::unique_ptr<BinaryFileObject> beginBinaryFileObject() const;
    bool calculateHeaderSize();
    bool flushBuffer();

    std::optional<std::string> readHeader();
    uint32_t readSize() { return readUInt32(); }
    uint32_t readUInt32();
    uint8_t readByte();
    std::optional<std::string> readString(uint32_t length);
    // The next n bytes in an object ready to be read; when the file holds fewer, an empty
    // object, and the file position moves to the end.
    std::unique_ptr<BinaryFileObject> readObject(uint32_t length);
    bool readOver(uint32_t length);

private:
    enum class Mode { None, Reading, Writing, Appending };

    bool fits(uint64_t count) const;
    bool append(const uint8_t* bytes, uint64_t count);
    bool readExactly(uint8_t* destination, size_t count);
    uint64_t bytesLeftInFile() const;
    void moveToEndOfFile();

    std::unique_ptr<uint8_t[]> _byteBuffer;
    uint64_t _byteBufferSize = 0;
    uint64_t _bytesFull = 0;
    std::FILE* _file = nullptr;
    int32_t _fileSize = 0;

    Mode _mode = Mode::None;
    bool _writeFailed = false;
    int _writeError = 0;         // errno of the first failed write
    std::string _targetPath;     // the file a write replaces at close
    std::string _temporaryPath;  // where it is written until then
    // While the thread's writes are deferred (the autosave), the file is made in memory and
    // handed on whole at close: no disk work on this thread.
    char* _memory = nullptr;
    size_t _memorySize = 0;
};

// The version number of a version chunk's text: the characters before the first "/" (all of
// them when there is none) folded as value x 10 + (byte - 48), without checking for digits. A
// text that is not a plain number gives a number no reader accepts; the fold saturates at the
// largest 64-bit value instead of overflowing.
uint64_t chunkFileVersion(std::string_view versionText);

}  // namespace prasket
