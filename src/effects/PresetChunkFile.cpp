/*
 * Reads and writes preset files made of chunks, each a four-byte tag, a four-byte size and that
 * many bytes of content. readPresetChunks walks a file and hands out its chunks only if the
 * version matches and the whole file is sound; readNestedChunks does the same walk inside the
 * content of one chunk, without a version. writePresetFile puts the version chunk first and leaves
 * the rest to its body callback, which can use the two chunk writers.
 */
#include "effects/PresetChunkFile.h"

#include "core/DebugLogger.h"

namespace prasket {

const char* const kPresetFileMakerAddress = "prasket";

std::optional<std::string> PresetChunk::text() const
{
    if (!content || content->bytesFull() == 0) return std::nullopt;
    return chunkcodec::textUpToZero(content->byteBuffer(), content->bytesFull());
}

std::string_view PresetChunk::bytes() const
{
    if (!content || !content->byteBuffer()) return {};
    return {reinterpret_cast<const char*>(content->byteBuffer()), size_t(content->bytesFull())};
}

namespace {

constexpr uint32_t kChunkHeaderSize = 8;

std::string tagOf(const uint8_t* bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes), 4);
}

}  // namespace

// Empty content is valid and gives no chunks; on failure the list is left empty, never partly
// filled.
bool readNestedChunks(const BinaryFileObject& content, std::vector<PresetChunk>& chunks)
{
    chunks.clear();
    const uint8_t* bytes = content.byteBuffer();
    const uint64_t total = content.bytesFull();
    uint64_t position = 0;
    while (position < total) {
        // Leftover bytes too few for a header end the loop with position short of total, which the
        // test after it reports. Ten bytes holding one empty chunk stop at 8, and 8 != 10 fails.
        if (total - position < kChunkHeaderSize) break;
        const uint32_t size = chunkcodec::loadUInt32(bytes + position + 4);
        // The subtraction cannot wrap, because at least a whole header is known to be left.
        if (size > total - position - kChunkHeaderSize) {
            chunks.clear();
            return false;
        }
        PresetChunk chunk{tagOf(bytes + position), std::make_unique<BinaryFileObject>(size + 1)};
        chunk.content->addUInt8Buffer(bytes + position + kChunkHeaderSize, size);
        position += kChunkHeaderSize + size;
        // An empty chunk moves the position on but is not handed out.
        if (size > 0) chunks.push_back(std::move(chunk));
    }
    if (position != total) {
        chunks.clear();
        return false;
    }
    return true;
}

PresetFileStatus readPresetChunks(const std::string& path, std::vector<PresetChunk>& chunks)
{
    chunks.clear();
    BinaryFileIO io;
    if (!io.openFileForReading(path)) return PresetFileStatus::Missing;
    bool versionSeen = false, versionAccepted = false, damaged = false;
    while (io.filePosition() < io.fileSize()) {
        const uint32_t left = uint32_t(io.fileSize() - io.filePosition());
        if (left < kChunkHeaderSize) {
            damaged = true;
            break;
        }
        // Tag and size must be read in this order, as they stand in the file; left was taken
        // before them, so the header is subtracted below.
        const std::string tag = io.readHeader().value_or(std::string());
        const uint32_t size = io.readSize();
        if (size > left - kChunkHeaderSize) {
            damaged = true;
            break;
        }
        if (size == 0) continue;
        // One spare byte: the chunk objects never use their last byte.
        PresetChunk chunk{tag, std::make_unique<BinaryFileObject>(uint64_t(size) + 1)};
        std::unique_ptr<BinaryFileObject> content = io.readObject(size);
        // Fewer bytes than announced means a failed read, even though the size fitted the file.
        if (content->bytesFull() != size) {
            damaged = true;
            break;
        }
        chunk.content->addUInt8Buffer(content->byteBuffer(), size);
        if (tag == "vrsn") {
            versionSeen = true;
            // The version chunk itself is not handed out, and chunks before it are dropped because
            // versionAccepted is still false. If there are several, the last one decides the
            // status.
            versionAccepted = chunkFileVersion(chunk.text().value_or(std::string())) == kPresetFileVersion;
            continue;
        }
        // With another version the walk still goes on to the end, so damage is found and reported
        // in preference to OtherVersion.
        if (versionAccepted) chunks.push_back(std::move(chunk));
    }
    io.closeFile();
    if (damaged) {
        chunks.clear();
        DebugLogger::logMessage("Damaged preset file " + path + ": nothing of it was loaded");
        return PresetFileStatus::Damaged;
    }
    if (!versionSeen || !versionAccepted) {
        chunks.clear();
        return PresetFileStatus::OtherVersion;
    }
    return PresetFileStatus::Loaded;
}

bool writePresetFile(const std::string& path, const std::string& versionText,
                     const std::function<void(BinaryFileIO&)>& body)
{
    BinaryFileIO io;
    if (!io.openFileForWriting(path)) return false;  // reported by the file layer
    io.setMaxArraySize(kPresetFileMaxArraySize);
    // This has to be the first chunk, since readPresetChunks discards what comes before an
    // accepted version.
    writeTextChunk(io, "vrsn", versionText + kPresetFileMakerAddress);
    body(io);
    // The body returns nothing, so closing gives the only verdict on the writing.
    return io.closeFile();
}

void writeTextChunk(BinaryFileIO& io, std::string_view tag, std::string_view text)
{
    io.addHeader(tag);
    io.addString(text);
    // The size can only be worked out once the content is in the buffer, and before the flush
    // empties it.
    io.calculateHeaderSize();
    io.flushBuffer();  // empties the buffer; a chunk without content is dropped
}

void writeByteChunk(BinaryFileIO& io, std::string_view tag, std::string_view bytes)
{
    io.addHeader(tag);
    io.addUInt8Buffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    io.calculateHeaderSize();
    io.flushBuffer();
}

}  // namespace prasket
