/*
 * Moves chunks between a file and memory, with one growing buffer on the writing side. Additions
 * after the header pass through append, which advances _bytesFull; calculateHeaderSize then
 * patches the size behind the tag, and flushBuffer hands the bytes to the file and empties the
 * buffer. The open calls set _mode, and closeFile combines it with _temporaryPath to choose
 * between a plain close, renaming a temporary file and passing on a memory stream. Reads bypass
 * the buffer, and those that come up short meet in moveToEndOfFile.
 */
#include "core/BinaryFileIO.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileWriting.h"

namespace prasket {

namespace {

constexpr size_t kMaxPathBytes = 16384;
constexpr uint64_t kHeaderBytes = 8;

bool usablePath(const std::string& path)
{
    return !path.empty() && path.size() <= kMaxPathBytes;
}

int32_t clampedToInt32(long value)
{
    // ftell answers -1 on failure, which becomes 0 here; positions too large for the type are held
    // at INT32_MAX.
    if (value < 0) return 0;
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

BinaryFileIO::~BinaryFileIO()
{
    // The result is dropped here, so a caller that must know whether the target was replaced has
    // to call closeFile itself.
    closeFile();
}

bool BinaryFileIO::openFileForReading(const std::string& path)
{
    closeFile();
    if (!usablePath(path)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file) return false;
    // Only a regular file has a size to read up to; a folder opens but cannot be read.
    struct stat status;
    if (::fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    // A file larger than INT32_MAX bytes is noted at that limit, and bytesLeftInFile counts only
    // up to there.
    _fileSize = clampedToInt32(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    _file = file;
    _mode = Mode::Reading;
    return true;
}

bool BinaryFileIO::openFileForWriting(const std::string& path)
{
    closeFile();
    if (!usablePath(path)) return false;
    if (platform::writesDeferredOnThisThread()) {
        // The stream brings _memory and _memorySize up to date only when it is flushed or closed,
        // so closeFile looks at them after fclose.
        std::FILE* memory = ::open_memstream(&_memory, &_memorySize);
        if (!memory) return false;
        _file = memory;
        _mode = Mode::Writing;
        _writeFailed = false;
        _writeError = 0;
        _targetPath = path;
        // An empty temporary path is the mark by which closeFile recognises a file made in memory.
        _temporaryPath.clear();
        return true;
    }
    const std::string target = platform::replacementTarget(path);
    std::string temporaryPath;
    const int fd = platform::createTemporaryNextTo(target, temporaryPath);
    if (fd < 0) {
        platform::saveFailed(target, errno);
        return false;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        // errno is handed on before close and unlink, either of which may change it.
        platform::saveFailed(target, errno);
        ::close(fd);
        ::unlink(temporaryPath.c_str());
        return false;
    }
    // Unbuffered: each chunk goes out with one write call, and a failure shows at once.
    std::setvbuf(file, nullptr, _IONBF, 0);
    _file = file;
    _mode = Mode::Writing;
    _writeFailed = false;
    _writeError = 0;
    _targetPath = target;
    _temporaryPath = temporaryPath;
    return true;
}

bool BinaryFileIO::openFileForAppending(const std::string& path)
{
    closeFile();
    if (!usablePath(path)) return false;
    std::FILE* file = std::fopen(path.c_str(), "abe");
    if (!file) return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Appended writes go to the end in any case; the seek makes filePosition report that end
    // before the first write.
    std::fseek(file, 0, SEEK_END);
    _file = file;
    _mode = Mode::Appending;
    _writeFailed = false;
    _writeError = 0;
    return true;
}

bool BinaryFileIO::closeFile()
{
    if (!_file) return false;
    // Keeps the first error only: a failed chunk write takes precedence over whatever goes wrong
    // while closing.
    int cause = _writeError;
    const auto note = [&cause](bool stepSucceeded) {
        if (!stepSucceeded && cause == 0) cause = errno;
        return stepSucceeded;
    };
    // After a failed write the flush is skipped, but the steps below still run, so the stream is
    // closed and its temporary file or memory released.
    bool succeeded = !_writeFailed && note(std::fflush(_file) == 0);
    if (_mode == Mode::Writing && _temporaryPath.empty()) {
        // Made in memory: the deferred writer writes it (and reports a failure).
        succeeded = note(std::fclose(_file) == 0) && succeeded;
        _file = nullptr;
        // The length is passed along because chunk content may hold zero bytes, where a plain C
        // string would end. The copy is made before the stream's memory is freed.
        if (succeeded) succeeded = platform::writeFileAtomically(_targetPath, std::string(_memory, _memorySize));
        std::free(_memory);
        _memory = nullptr;
        _memorySize = 0;
        _targetPath.clear();
        _mode = Mode::None;
        _fileSize = 0;
        _writeFailed = false;
        _writeError = 0;
        return succeeded;
    }
    // The content has to be on the disk before the rename; otherwise a crash could leave the
    // target's name on a file whose data never arrived.
    if (_mode == Mode::Writing) succeeded = note(::fsync(fileno(_file)) == 0) && succeeded;
    // fclose stands left of && so that it runs after an earlier failure too; with the operands
    // swapped the stream would stay open.
    succeeded = note(std::fclose(_file) == 0) && succeeded;
    _file = nullptr;
    if (_mode == Mode::Writing) {
        // rename swaps the name in one step, so anyone opening the target finds either the
        // complete old file or the complete new one.
        if (succeeded) succeeded = note(std::rename(_temporaryPath.c_str(), _targetPath.c_str()) == 0);
        if (succeeded) {
            platform::syncFolderOf(_targetPath);
        } else {
            ::unlink(_temporaryPath.c_str());
            // EIO stands in when a step failed without leaving an errno, since 0 would mean no
            // error.
            platform::saveFailed(_targetPath, cause != 0 ? cause : EIO);
        }
        _targetPath.clear();
        _temporaryPath.clear();
    }
    _mode = Mode::None;
    _fileSize = 0;
    _writeFailed = false;
    _writeError = 0;
    return succeeded;
}

int32_t BinaryFileIO::filePosition() const
{
    return _file ? clampedToInt32(std::ftell(_file)) : 0;
}

void BinaryFileIO::setMaxArraySize(uint64_t n)
{
    _byteBuffer.reset();
    _byteBufferSize = 0;
    _bytesFull = 0;
    // Beyond this n the sum 8 x n + 128 would wrap to a small size. On this return, as after a
    // failed allocation, the capacity stays 0 and fits refuses all additions.
    if (n > (UINT64_MAX - 128) / 8) return;
    const uint64_t size = 8 * n + 128;
    _byteBuffer.reset(new (std::nothrow) uint8_t[size]());
    if (_byteBuffer) _byteBufferSize = size;
}

bool BinaryFileIO::fits(uint64_t count) const
{
    // The comparison is strict, so the last byte stays unused: setMaxArraySize(0) allocates 128
    // bytes and takes 127. Subtracting the fill, instead of adding count to it, keeps a huge count
    // from wrapping past the check.
    return _byteBuffer && _bytesFull < _byteBufferSize && count < _byteBufferSize - _bytesFull;
}

bool BinaryFileIO::append(const uint8_t* bytes, uint64_t count)
{
    if (!fits(count)) return false;
    // A null source copies nothing, yet the fill below still advances by count.
    if (bytes && count > 0) std::memcpy(_byteBuffer.get() + _bytesFull, bytes, count);
    _bytesFull += count;
    return true;
}

void BinaryFileIO::addHeader(std::string_view tag)
{
    if (_bytesFull != 0 || tag.size() < 4 || !fits(kHeaderBytes)) return;
    std::memcpy(_byteBuffer.get(), tag.data(), 4);
    std::memset(_byteBuffer.get() + 4, 0, 4);
    _bytesFull = kHeaderBytes;
}

bool BinaryFileIO::addByte(uint8_t value)
{
    return append(&value, 1);
}

bool BinaryFileIO::addUInt32(uint32_t value)
{
    uint8_t bytes[4];
    chunkcodec::storeUInt32(bytes, value);
    return append(bytes, sizeof bytes);
}

bool BinaryFileIO::addUInt64(uint64_t value)
{
    uint8_t bytes[8];
    chunkcodec::storeUInt64(bytes, value);
    return append(bytes, sizeof bytes);
}

bool BinaryFileIO::addUInt8Buffer(const uint8_t* bytes, uint64_t ofLength)
{
    return append(bytes, ofLength);
}

bool BinaryFileIO::addString(std::string_view text)
{
    if (text.empty()) return false;
    return append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool BinaryFileIO::addObject(const BinaryFileObject& object)
{
    if (!object.byteBuffer()) return false;
    return append(object.byteBuffer(), object.bytesFull());
}

std::unique_ptr<BinaryFileObject> BinaryFileIO::beginBinaryFileObject() const
{
    // A child gets the remaining room as its capacity and, by the same strict rule, can append at
    // most one byte less. With 136 bytes and an 8-byte header the child has 128, takes up to 127,
    // and addObject accepts those 127, provided the parent was not extended in between.
    const uint64_t room = _bytesFull < _byteBufferSize ? _byteBufferSize - _bytesFull : 0;
    return std::make_unique<BinaryFileObject>(room);
}

bool BinaryFileIO::calculateHeaderSize()
{
    if (_bytesFull <= kHeaderBytes) return false;
    // The size excludes the tag and the size field itself: a header, a 32-bit value and one byte
    // fill 13 bytes, so 5 is stored. This must come before flushBuffer, or the field goes out as
    // zero.
    chunkcodec::storeUInt32(_byteBuffer.get() + 4, static_cast<uint32_t>(_bytesFull - kHeaderBytes));
    return true;
}

bool BinaryFileIO::flushBuffer()
{
    const uint64_t held = _bytesFull;
    // Emptied before any check, so the next addHeader finds an empty buffer whether or not this
    // chunk is written.
    _bytesFull = 0;
    if (held < kHeaderBytes) return _file != nullptr;
    // A header without content: the chunk is dropped.
    if (held == kHeaderBytes) return false;
    if (!_file) return false;
    const bool written = std::fwrite(_byteBuffer.get(), 1, held, _file) == held;
    // A short write leaves a partial chunk behind: the file is no longer good, and closing a
    // file opened for writing must not let it replace the previous one.
    if (!written && !_writeFailed) {
        _writeFailed = true;
        _writeError = errno;
    }
    return written;
}

bool BinaryFileIO::readExactly(uint8_t* destination, size_t count)
{
    // Reading mode also implies an open file, which is why _file is not tested separately.
    if (_mode != Mode::Reading) return false;
    if (std::fread(destination, 1, count, _file) == count) return true;
    moveToEndOfFile();
    return false;
}

uint64_t BinaryFileIO::bytesLeftInFile() const
{
    const int32_t position = filePosition();
    return position < _fileSize ? static_cast<uint64_t>(_fileSize - position) : 0;
}

// After a short read the position is put at (or left beyond) the size noted at open, so the
// reading loop ends even when the file shrank while it was read.
void BinaryFileIO::moveToEndOfFile()
{
    if (_mode != Mode::Reading) return;
    std::clearerr(_file);
    if (filePosition() < _fileSize) std::fseek(_file, _fileSize, SEEK_SET);
}

std::optional<std::string> BinaryFileIO::readHeader()
{
    char tag[4];
    if (!readExactly(reinterpret_cast<uint8_t*>(tag), sizeof tag)) return std::nullopt;
    return std::string(tag, sizeof tag);
}

uint32_t BinaryFileIO::readUInt32()
{
    uint8_t bytes[4];
    // A failed read looks like a stored zero; the position, now at the end of the file, is what
    // stops the caller's loop.
    if (!readExactly(bytes, sizeof bytes)) return 0;
    return chunkcodec::loadUInt32(bytes);
}

uint8_t BinaryFileIO::readByte()
{
    uint8_t value = 0;
    return readExactly(&value, 1) ? value : 0;
}

std::optional<std::string> BinaryFileIO::readString(uint32_t length)
{
    if (length == 0 || _mode != Mode::Reading) return std::nullopt;
    // Checked before allocating, so a damaged length cannot claim more memory than the file has
    // bytes left.
    if (bytesLeftInFile() < length) {
        moveToEndOfFile();
        return std::nullopt;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
    if (!bytes || !readExactly(bytes.get(), length)) return std::nullopt;
    // All length bytes have been consumed by now, even if the text ends at an earlier zero or is
    // refused as malformed UTF-8.
    return chunkcodec::textUpToZero(bytes.get(), length);
}

std::unique_ptr<BinaryFileObject> BinaryFileIO::readObject(uint32_t length)
{
    // The size comes from the file and is not trusted: nothing larger than what the file
    // still holds is allocated.
    if (_mode != Mode::Reading || bytesLeftInFile() < length) {
        moveToEndOfFile();
        return std::make_unique<BinaryFileObject>(0);
    }
    auto object = std::make_unique<BinaryFileObject>(length);
    if (length == 0) return object;
    if (!object->byteBuffer()) {
        moveToEndOfFile();
        return object;
    }
    const size_t read = std::fread(object->byteBuffer(), 1, length, _file);
    // Records how many bytes arrived and rewinds the object, so parsing starts at its first byte.
    object->setReadBytesIntoBuffer(read);
    if (read < length) moveToEndOfFile();
    return object;
}

bool BinaryFileIO::readOver(uint32_t length)
{
    if (!_file) return false;
    // The length is not compared with the bytes left: a seek beyond the end can succeed, and the
    // position then ends a loop that runs while it is below fileSize.
    return std::fseek(_file, static_cast<long>(length), SEEK_CUR) == 0;
}

uint64_t chunkFileVersion(std::string_view versionText)
{
    // Leaves room for one more step: at this limit, value x 10 plus the largest byte, 255, still
    // fits 64 bits.
    constexpr uint64_t kLimit = (UINT64_MAX - 255) / 10;
    const std::string_view digits = versionText.substr(0, versionText.find('/'));
    uint64_t value = 0;
    // "12/7" folds '1' to 1 and '2' to 10 + 50 - 48 = 12, and stops before the slash. "1.5" gives
    // 1, then 10 + 46 - 48 = 8, then 85. Empty text gives 0.
    for (const char character : digits) {
        if (value > kLimit) return UINT64_MAX;
        // Unsigned on purpose: a character below '0' steps the value back, wrapping to a
        // number no reader accepts when it would go below zero.
        value = value * 10 + static_cast<unsigned char>(character) - 48;
    }
    return value;
}

}  // namespace prasket
