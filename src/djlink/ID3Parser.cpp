/*
 * Turns a music file into beat grids or cover-art bytes by walking its tag frame by frame. The
 * entries without a FILE argument open the path themselves; the others work from the current
 * position, which ID3Parser expects to be the tag's first byte. parseHeader has to succeed first,
 * because it sets the version and size that walkFrames and the size decoders depend on. walkFrames
 * then lends each wanted frame to a callback through a FrameReader that counts down its bytes.
 * RIFFParser steps over chunks until it meets a tag and hands the same FILE on, while MP4Parser
 * leaves the reading to beatpayload.
 */
#include "djlink/ID3Parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "core/BeatPayload.h"

namespace prasket::djlink {

namespace {

constexpr std::size_t kMaxPathBytes = 16384;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openForReading(const std::string& path)
{
    // An empty path, or one of 16384 bytes or more, gives the same null as a failed open, so
    // callers have one case to handle.
    if (path.empty() || path.size() >= kMaxPathBytes) return nullptr;
    return File(std::fopen(path.c_str(), "rb"));
}

// Measures by seeking to the end and back, so the caller's position survives. A failure gives 0,
// which callers take as a file that holds nothing: no chunk is visited and no picture is
// allocated.
uint64_t fileSize(std::FILE* file)
{
    const off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return 0;
    const off_t end = ftello(file);
    fseeko(file, here, SEEK_SET);
    return end > 0 ? static_cast<uint64_t>(end) : 0;
}

}  // namespace

std::string lowerCaseExtension(const std::string& path)
{
    // The extension arrives with its dot: "Song.WAV" gives ".WAV", then "WAV", then "wav". A name
    // without an extension stays empty.
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // The parameter is an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// Reads inside one frame: every byte lowers the frame's counter, and nothing is read beyond it.
class ID3Parser::FrameReader {
public:
    FrameReader(std::FILE* file, uint32_t frameSize) : _file(file), _left(frameSize) {}

    uint32_t left() const { return _left; }
    bool readByte(uint8_t& byte)
    {
        if (_left == 0) return false;
        const int c = std::fgetc(_file);
        if (c == EOF) return false;
        // Lowered only after a byte has really arrived, so at the file's end the counter still
        // shows what the frame claimed.
        --_left;
        byte = static_cast<uint8_t>(c);
        return true;
    }
    bool readUInt32(uint32_t& value)
    {
        uint8_t bytes[4];
        // The counter is tested before the read, so a frame with fewer than four bytes left loses
        // none of them to a failed call.
        if (_left < 4 || std::fread(bytes, 1, 4, _file) != 4) return false;
        _left -= 4;
        value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
        return true;
    }
    bool readFloat32(float& value)
    {
        uint32_t bits;
        if (!readUInt32(bits)) return false;
        // The four bytes are the float's bit pattern; copying them keeps the bits, where a cast
        // would convert the integer's value.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // YES when the text and its NUL were read.
    bool matchCString(const char* text)
    {
        const std::size_t length = std::strlen(text);
        // The bound is inclusive so that the terminating NUL is compared too; a longer text that
        // merely starts with `text` does not match. A mismatch leaves the reader in the middle of
        // the string, which walkFrames makes good by skipping the rest.
        for (std::size_t i = 0; i <= length; ++i) {
            uint8_t byte;
            if (!readByte(byte) || byte != static_cast<uint8_t>(text[i])) return false;
        }
        return true;
    }
    bool readOverCString()
    {
        uint8_t byte;
        while (readByte(byte))
            if (byte == 0) return true;
        return false;
    }
    // Reads up to and including a run of `zeros` consecutive zero bytes.
    bool readOverZeroRun(unsigned zeros)
    {
        unsigned run = 0;
        uint8_t byte;
        while (readByte(byte)) {
            run = byte == 0 ? run + 1 : 0;
            if (run == zeros) return true;
        }
        return false;
    }
    void skipRest()
    {
        // Brings the file to the next frame's header, however early the callback stopped reading.
        if (_left > 0) fseeko(_file, _left, SEEK_CUR);
        _left = 0;
    }
    // Bytes read directly through this handle do not lower the counter. A callback that does so
    // has to end the walk, as the picture reader does, or skipRest would seek too far.
    std::FILE* file() const { return _file; }

private:
    std::FILE* _file;
    uint32_t _left;
};

uint32_t ID3Parser::headerSizeFromBytes(const uint8_t* bytes)
{
    if (!bytes) return 0;
    // Tag sizes carry seven bits per byte: 00 00 02 01 gives 2 * 128 + 1 = 257, not 513.
    return (uint32_t(bytes[0]) << 21) | (uint32_t(bytes[1]) << 14) | (uint32_t(bytes[2]) << 7) | uint32_t(bytes[3]);
}

uint32_t ID3Parser::frameSizeFromBytes(const uint8_t* bytes) const
{
    if (!bytes) return 0;
    // The same bytes mean different sizes per version: 00 00 02 01 is 513 in ID3v2.3 but 257 in
    // ID3v2.4, while ID3v2.2 uses three plain bytes. Without a parsed header the version is 0 and
    // so is the size.
    switch (_version) {
        case 1:
            return (uint32_t(bytes[0]) << 16) | (uint32_t(bytes[1]) << 8) | uint32_t(bytes[2]);
        case 2:
            return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
        case 3:
            return headerSizeFromBytes(bytes);
        default:
            return 0;
    }
}

bool ID3Parser::supportsFrameFlags(const uint8_t* flags) const
{
    // The second flag byte announces changes to the frame's content, such as compression or
    // encryption, which the frame readers do not undo.
    return (_version == 2 || _version == 3) && flags && flags[1] == 0;
}

bool ID3Parser::parseHeader(std::FILE* file)
{
    // Cleared first, so a failed parse never leaves the version and size of an earlier tag behind.
    _version = 0;
    _headerSize = 0;
    uint8_t header[10];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
    if (std::memcmp(header, "ID3", 3) != 0 || header[4] != 0) return false;
    if (header[3] < 2 || header[3] > 4) return false;
    if (header[5] & 0x80) return false;  // unsynchronised tags are not read
    const uint32_t size = headerSizeFromBytes(header + 6);
    if (size == 0) return false;
    _version = header[3] - 1u;
    // The size does not count the ten header bytes just read, so it is exactly what walkFrames may
    // still consume.
    _headerSize = size;
    return true;
}

void ID3Parser::walkFrames(std::FILE* file, const char* wanted, const char* wanted22,
                           const std::function<bool(FrameReader&)>& frame)
{
    const bool v22 = _version == 1;
    const uint32_t headerLength = v22 ? 6 : 10;
    const std::size_t idLength = v22 ? 3 : 4;
    uint32_t tagLeft = _headerSize;
    while (tagLeft >= headerLength) {
        uint8_t header[10];
        if (std::fread(header, 1, headerLength, file) != headerLength) return;
        tagLeft -= headerLength;
        const uint32_t frameSize = frameSizeFromBytes(header + idLength);
        // Both the frame's header and its body are taken off the tag's remainder; a frame claiming
        // more than is left ends the walk before anything is sought or read.
        if (frameSize > tagLeft) return;
        tagLeft -= frameSize;
        // Zero padding also lands here: its id matches nothing and its size is 0, so the walk goes
        // through it one header length at a time until the tag is used up.
        if (std::memcmp(header, v22 ? wanted22 : wanted, idLength) != 0) {
            if (frameSize > 0 && fseeko(file, frameSize, SEEK_CUR) != 0) return;
            continue;
        }
        if (!v22 && !supportsFrameFlags(header + 8)) return;
        FrameReader reader(file, frameSize);
        const bool goOn = frame(reader);
        reader.skipRest();
        if (!goOn) return;
    }
}

void ID3Parser::readBeatGridFrame(FrameReader& frame, BeatGrid& grid)
{
    uint8_t byte;
    // Every early return below may leave bytes unread, since walkFrames skips them before the next
    // frame.
    if (!frame.readByte(byte)) return;  // text encoding, not used
    if (!frame.matchCString("application/octet-stream")) return;
    if (!frame.readOverCString()) return;  // file name
    if (!frame.matchCString("Platra BeatGrid")) return;
    uint8_t major = 0;
    uint8_t minor = 0;
    if (!frame.readByte(major) || major != 1 || !frame.readByte(minor) || minor != 0) return;
    uint32_t count = 0;
    float first = 0.0f;
    if (!frame.readUInt32(count)) return;
    // An earlier frame's grid is dropped only once this frame has shown the right name, version
    // and count.
    grid.reset();
    if (!frame.readFloat32(first)) return;
    // With a count of 0 the first float is the tempo itself. Otherwise it is the first marker's
    // time, followed by count - 1 pairs of beats and time, then the tempo: a count of 3 takes 4 +
    // 2 * 8 + 4 = 24 bytes.
    float tempo = first;
    if (count >= 1) {
        grid.addPosition(first, 0, 0);
        // The count comes from the file: stop at the frame's end rather than trust it.
        for (uint32_t i = 1; i < count; ++i) {
            uint32_t beats = 0;
            float time = 0.0f;
            if (!frame.readUInt32(beats) || !frame.readFloat32(time)) return;
            grid.addPosition(time, beats, i);
        }
        if (!frame.readFloat32(tempo)) return;
    }
    grid.setBPM(tempo);
    grid.finish();
}

std::shared_ptr<BeatGrid> ID3Parser::parseBeatDataFromFile(std::FILE* file)
{
    auto grid = std::make_shared<BeatGrid>();
    if (!parseHeader(file)) return grid;
    walkFrames(file, "GEOB", "GEO", [&](FrameReader& frame) {
        readBeatGridFrame(frame, *grid);
        // Goes on after each object frame, because other programs' objects share the same frame
        // id.
        return true;
    });
    return grid;
}

std::shared_ptr<BeatGrid> ID3Parser::parseBeatData()
{
    File file = openForReading(_path);
    if (!file) return nullptr;
    return parseBeatDataFromFile(file.get());
}

std::optional<std::vector<uint8_t>> ID3Parser::contentsOfImageTag()
{
    File file = openForReading(_path);
    if (!file) return std::nullopt;
    return contentsOfImageTagFromFile(file.get());
}

std::optional<std::vector<uint8_t>> ID3Parser::contentsOfImageTagFromFile(std::FILE* file)
{
    const uint64_t size = fileSize(file);
    if (!parseHeader(file)) return std::nullopt;
    std::optional<std::vector<uint8_t>> image;
    walkFrames(file, "APIC", "PIC", [&](FrameReader& frame) {
        uint8_t encoding = 0;
        uint8_t pictureType = 0;
        if (!frame.readByte(encoding)) return true;
        // ID3v2.2 has a fixed three-character image format where the later versions have a
        // NUL-terminated MIME type.
        if (_version == 1) {
            uint8_t format;
            for (int i = 0; i < 3; ++i)
                if (!frame.readByte(format)) return true;
        } else if (!frame.readOverCString()) {
            return true;
        }
        if (!frame.readByte(pictureType)) return true;
        const bool utf16 = _version == 1 ? encoding != 0 : (encoding == 1 || (_version == 3 && encoding == 2));
        if (!frame.readOverZeroRun(utf16 ? 2 : 1)) return true;
        if (frame.left() == 0) return true;
        // A frame that claims more than the file holds is damaged: no picture, no allocation.
        const off_t here = ftello(frame.file());
        // The inner minimum keeps the subtraction from wrapping below zero. In a file of 1000
        // bytes with the position at 900, a picture of 200 bytes exceeds the remaining 100 and is
        // refused.
        if (here < 0 || frame.left() > size - std::min<uint64_t>(size, static_cast<uint64_t>(here))) return false;
        std::vector<uint8_t> bytes(frame.left());
        if (std::fread(bytes.data(), 1, bytes.size(), frame.file()) == bytes.size()) image = std::move(bytes);
        return false;
    });
    return image;
}

RIFFParser::RIFFParser(std::string path) : _path(std::move(path))
{
    const std::string extension = lowerCaseExtension(_path);
    _type = (extension == "aif" || extension == "aiff") ? 1 : 0;
}

std::shared_ptr<BeatObject> RIFFParser::parseBeatData()
{
    File file = openForReading(_path);
    if (!file) return nullptr;
    return parseBeatDataFromFile(file.get());
}

std::shared_ptr<BeatObject> RIFFParser::parseBeatDataFromFile(std::FILE* file)
{
    const uint64_t size = fileSize(file);
    const bool aiff = _type == 1;
    auto sizeOf = [aiff](const uint8_t* b) {
        // AIFF stores the high byte first and WAV the low byte first: 00 00 01 00 is 256 in the
        // one and 65536 in the other.
        return aiff ? (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]
                    : (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
    };
    uint8_t header[12];
    if (std::fread(header, 1, sizeof header, file) != sizeof header) return nullptr;
    if (std::memcmp(header, aiff ? "FORM" : "RIFF", 4) != 0 || std::memcmp(header + 8, aiff ? "AIFF" : "WAVE", 4) != 0)
        return nullptr;
    const char* wanted = aiff ? "ID3 " : "id3 ";
    // Counted from the file's start, past the 12 header bytes, and used for absolute seeks; this
    // is why the file has to be handed over at its start.
    uint64_t position = 12;
    while (position < size) {
        uint8_t chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, file) != sizeof chunk) return nullptr;
        position += 8;
        if (position >= size) return nullptr;
        const uint32_t chunkSize = sizeOf(chunk + 4);
        if (std::memcmp(chunk, wanted, 4) == 0) {
            auto beat = std::make_shared<BeatObject>();
            // The file now stands on the chunk's first body byte, where the tag begins. The parser
            // reads from this handle and does not open its path.
            beat->setBeatGrid(ID3Parser(_path).parseBeatDataFromFile(file));
            return beat;
        }
        // Chunk bodies are padded to an even length: a body of 5 bytes starting at 20 puts the
        // next chunk at 26.
        position += chunkSize + (chunkSize & 1u);
        if (position >= size || fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0) return nullptr;
    }
    return nullptr;
}

std::shared_ptr<BeatObject> MP4Parser::parseBeatData()
{
    // Both grids exist before the file is opened, so a failed open still yields a complete
    // BeatObject with empty grids.
    auto grid = std::make_shared<BeatGrid>();
    auto tempo = std::make_shared<BPMGrid>();
    if (File file = openForReading(_path)) beatpayload::readMP4BeatData(file.get(), *grid, *tempo);
    auto beat = std::make_shared<BeatObject>();
    beat->setBeatGrid(std::move(grid));
    beat->setBPMGrid(std::move(tempo));
    return beat;
}

}  // namespace prasket::djlink
