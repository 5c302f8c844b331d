/*
 * Reads beat grids, first cues and tempos out of MP4 files. readMP4BeatData tries the base64 items
 * under moov/udta/meta/ilst first and turns to the unencoded atoms when no wanted item was found
 * there. Both ways check a fixed header before using a body, and fill the same BeatGrid and
 * BPMGrid. The reading helpers share an MP4File whose position must equal the stream's offset, so
 * each read or seek updates it, and atom limits are compared against it.
 */
#include "core/BeatPayload.h"

#include "platform/CLocaleNumber.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/BeatGrid.h"

namespace prasket::beatpayload {

namespace {

// The parameter type admits just literals of 15 characters plus the NUL, so a description of
// another length does not compile. Byte 41 stays 0 and ends the description before the two version
// bytes.
constexpr std::array<uint8_t, kHeaderSize> makeHeader(const char (&description)[16], uint8_t major, uint8_t minor)
{
    std::array<uint8_t, kHeaderSize> bytes{};
    constexpr char kMime[] = "application/octet-stream";
    for (std::size_t i = 0; i < 24; ++i)
        bytes[i] = static_cast<uint8_t>(kMime[i]);
    // bytes 24 and 25 stay 0: the MIME type's NUL and the empty file name.
    for (std::size_t i = 0; i < 15; ++i)
        bytes[26 + i] = static_cast<uint8_t>(description[i]);
    bytes[42] = major;
    bytes[43] = minor;
    return bytes;
}

constexpr auto kBeatGridHeader = makeHeader("Platra BeatGrid", 1, 0);
constexpr auto kMarkersHeader = makeHeader("Platra Markers_", 2, 5);
constexpr auto kAutotagsHeader = makeHeader("Platra Autotags", 1, 1);

constexpr std::size_t kMarkerEntrySize = 19;
constexpr unsigned kMarkersLookedAt = 5;
constexpr std::size_t kTextCapacity = 128;
constexpr std::size_t kBase64Capacity = 4096;
constexpr std::size_t kTempoTextLength = 24;

// Reads big-endian: bytes 00 00 01 02 give 258. A read that would pass the end gives 0, which
// callers can't tell from a stored 0. The length is tested first because length - 4 would wrap for
// shorter buffers.
uint32_t bufferUInt32(const uint8_t* data, std::size_t offset, std::size_t length)
{
    if (length < 4 || offset > length - 4) return 0;
    return (uint32_t(data[offset]) << 24) | (uint32_t(data[offset + 1]) << 16) | (uint32_t(data[offset + 2]) << 8) |
           uint32_t(data[offset + 3]);
}

float bufferFloat32(const uint8_t* data, std::size_t offset, std::size_t length)
{
    const uint32_t bits = bufferUInt32(data, offset, length);
    float value;
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float floatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // Padding "=" and unknown characters count as zero bits, so padded text decodes with extra
    // zero bytes at its end.
    return 0;
}

// The leading decimal number of a text, as atof reads it in the C locale.
float tempoFromText(const uint8_t* text, std::size_t length)
{
    // The payload has no terminating NUL of its own; the string copy supplies the one the number
    // parser needs.
    std::string copy(reinterpret_cast<const char*>(text), length);
    return static_cast<float>(platform::strtodC(copy.c_str()));
}

uint64_t remainingTo(const MP4File& in, uint64_t end)
{
    // Gives 0 once the position has passed the end, where an unsigned subtraction would wrap to a
    // huge number.
    return end > in.position ? end - in.position : 0;
}

// Reads the freeform item whose payload ends at `itemEnd` into `name` and `value`; false when
// it is not a well-formed item of the namespace.
bool readFreeformItem(MP4File& in, uint64_t itemEnd, std::string_view metadataNamespace, std::string& name,
                      std::string& value)
{
    // The three children must come in the order mean, name, data. Since mp4ReadBytes also needs
    // room for a NUL, the namespace and the name can have at most 127 bytes.
    char text[kTextCapacity];
    AtomHeader atom;
    if (!mp4ReadAtomHeader(in, itemEnd, atom) || atom.type != fourCC("mean") || atom.payloadSize < 4) return false;
    if (!mp4Seek(in, 4) || !mp4ReadBytes(in, text, sizeof text, atom.payloadSize - 4)) return false;
    if (std::string_view(text, atom.payloadSize - 4) != metadataNamespace) return false;
    if (!mp4ReadAtomHeader(in, itemEnd, atom) || atom.type != fourCC("name") || atom.payloadSize < 4) return false;
    if (!mp4Seek(in, 4) || !mp4ReadBytes(in, text, sizeof text, atom.payloadSize - 4)) return false;
    name.assign(text, atom.payloadSize - 4);
    if (!mp4ReadAtomHeader(in, itemEnd, atom) || atom.type != fourCC("data") || atom.payloadSize <= 8) return false;
    if (!mp4Seek(in, 8)) return false;
    value.clear();
    const uint64_t valueLength = atom.payloadSize - 8;
    if (valueLength + 1 > kBase64Capacity) return true;  // taken by name, but too long to read
    char buffer[kBase64Capacity];
    // A failed read still returns true with an empty value, so the item counts as found although
    // its payload will be too short to apply.
    if (!mp4ReadBytes(in, buffer, sizeof buffer, valueLength)) return true;
    value.assign(buffer, valueLength);
    return true;
}

void applyFreeformPayload(const std::string& name, const std::vector<uint8_t>& payload, BeatGrid& grid, BPMGrid& tempo,
                          bool& tempoSet)
{
    // A payload of exactly the header's size has no body to read.
    if (payload.size() <= kHeaderSize) return;
    const uint8_t* body = payload.data() + kHeaderSize;
    if (name == "autgain") {
        if (!hasHeader(payload.data(), payload.size(), Kind::Autotags)) return;
        const float bpm = tempoFromText(body, payload.size() - kHeaderSize);
        if (bpm > 0.0f) {
            tempo.setBPM(bpm);
            // The caller finishes the tempo grid after the last item, so the order of tempo and
            // cue items does not matter.
            tempoSet = true;
        }
    } else if (name == "markers") {
        if (!hasHeader(payload.data(), payload.size(), Kind::Markers)) return;
        float seconds;
        if (readFirstCue(body, payload.size() - kHeaderSize, seconds)) tempo.setFirstBeat(seconds);
    } else if (name == "beatgrid") {
        if (!hasHeader(payload.data(), payload.size(), Kind::BeatGrid)) return;
        readBeatGridBody(body, payload.size() - kHeaderSize, grid);
    }
}

// The payload of an unencoded atom `type` inside [start, end), checked against its header; on
// success the position is at the body and `bodyEnd` is the atom's end.
bool findRawPayload(MP4File& in, uint64_t start, uint64_t end, uint32_t type, Kind kind, uint64_t& bodyEnd)
{
    uint64_t payloadSize = 0;
    // Restarting at `start` on each call lets the grid, mark and gain atoms stand in any order.
    if (!mp4SeekTo(in, start) || !mp4FindAtom(in, end, type, payloadSize) || payloadSize <= kHeaderSize) return false;
    // Taken while the position is still at the payload's start; reading the header moves it.
    bodyEnd = in.position + payloadSize;
    char bytes[kHeaderSize + 1];
    if (!mp4ReadBytes(in, bytes, sizeof bytes, kHeaderSize)) return false;
    return std::memcmp(bytes, header(kind).data(), kHeaderSize) == 0;
}

// The unencoded grid follows the same body rules as the decoded one; a body larger than any
// grid the DJ software writes (1024 markers take 8 KB) is taken as damage and not read.
void readRawGrid(MP4File& in, uint64_t bodySize, BeatGrid& grid)
{
    constexpr uint64_t kMaxRawGridBody = 1 << 20;
    // Checked before the allocation, so a damaged size can't ask for more than 1 MiB.
    if (bodySize > kMaxRawGridBody) return;
    std::vector<uint8_t> body(static_cast<std::size_t>(bodySize));
    // Read directly because mp4ReadBytes would want an extra byte for its NUL; the position must
    // therefore be advanced by hand.
    const std::size_t got = std::fread(body.data(), 1, body.size(), in.file);
    in.position += got;
    if (got == body.size()) readBeatGridBody(body.data(), body.size(), grid);
}

}  // namespace

const std::array<uint8_t, kHeaderSize>& header(Kind kind)
{
    switch (kind) {
        case Kind::BeatGrid:
            return kBeatGridHeader;
        case Kind::Markers:
            return kMarkersHeader;
        case Kind::Autotags:
            break;
    }
    return kAutotagsHeader;
}

bool hasHeader(const uint8_t* data, std::size_t length, Kind kind)
{
    // Strictly longer than the header, so a match also promises at least one body byte.
    return data && length > kHeaderSize && std::memcmp(data, header(kind).data(), kHeaderSize) == 0;
}

// Collects six bits per character and emits a byte whenever eight are ready. For "TWFu", the first
// two characters give 12 bits: 77 goes out and four bits wait for the next character. "QQ==" gives
// 65, 0, 0, so readers of the result must tolerate trailing zeros.
std::vector<uint8_t> base64Decode(std::string_view text)
{
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4 + 1);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '\n') continue;
        bits = (bits << 6) | static_cast<uint32_t>(base64Value(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
            // Keeps just the bits not yet emitted.
            bits &= (1u << count) - 1;
        }
    }
    return out;
}

// The body is a run of 8-byte pairs, beat count then time, with an optional 4-byte tempo behind
// them. With 22 bytes, two pairs are read, the next four bytes are the tempo, and the last two,
// such as decoded padding, are ignored. The grid should hold no markers beforehand, as addPosition
// raises its count on each accepted call.
void readBeatGridBody(const uint8_t* body, std::size_t length, BeatGrid& grid)
{
    std::size_t offset = 0;
    unsigned pairs = 0;
    while (length - offset >= 4) {
        if (length - offset < 8) {
            const float bpm = bufferFloat32(body, offset, length);
            offset += 4;
            if (bpm > 0.0f) grid.setBPM(bpm);
            continue;
        }
        const uint32_t beats = bufferUInt32(body, offset, length);
        const float time = bufferFloat32(body, offset + 4, length);
        offset += 8;
        grid.addPosition(time, beats, pairs);
        ++pairs;
    }
    if (pairs == length / 8) grid.finish();
}

// Takes the earliest time, in milliseconds, among at most the first five entries: times 1500 and
// 250 give 0.25 s. The stored count is just an upper bound, because the loop also stops when no
// whole 19-byte entry is left. With no entry, `seconds` stays untouched.
bool readFirstCue(const uint8_t* body, std::size_t length, float& seconds)
{
    const uint32_t count = bufferUInt32(body, 0, length);
    std::size_t offset = 4;
    uint32_t smallest = std::numeric_limits<uint32_t>::max();
    unsigned taken = 0;
    while (offset < length && taken < kMarkersLookedAt && taken < count && length - offset >= kMarkerEntrySize) {
        smallest = std::min(smallest, bufferUInt32(body, offset, length));
        offset += kMarkerEntrySize;
        ++taken;
    }
    if (taken == 0) return false;
    seconds = static_cast<float>(smallest * 0.001);
    return true;
}

uint32_t mp4ReadUInt32(MP4File& in)
{
    uint8_t bytes[4] = {};
    // Missing bytes at the end of the file read as 0, but the position advances by what was really
    // read, which lets mp4ReadAtomHeader detect a cut-off header.
    in.position += std::fread(bytes, 1, 4, in.file);
    return bufferUInt32(bytes, 0, 4);
}

float mp4ReadFloat32(MP4File& in)
{
    return floatFromBits(mp4ReadUInt32(in));
}

uint64_t mp4ReadUInt64(MP4File& in)
{
    // The high half is read in its own statement because the order of two reads within one
    // expression would be unspecified.
    const uint64_t high = mp4ReadUInt32(in);
    return (high << 32) | mp4ReadUInt32(in);
}

// The buffer needs one byte more than `length` for the NUL. A short read still terminates the text
// and moves the position, but returns false.
bool mp4ReadBytes(MP4File& in, char* buffer, std::size_t capacity, std::size_t length)
{
    if (length + 1 > capacity) return false;
    const std::size_t got = std::fread(buffer, 1, length, in.file);
    in.position += got;
    buffer[got] = '\0';
    return got == length;
}

bool mp4SeekTo(MP4File& in, uint64_t offset)
{
    // Tested before the cast, since off_t is signed and a larger offset would not fit.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    if (fseeko(in.file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    in.position = offset;
    return true;
}

bool mp4Seek(MP4File& in, uint64_t distance)
{
    // Prevents the sum from wrapping round to an earlier offset.
    if (distance > std::numeric_limits<uint64_t>::max() - in.position) return false;
    return mp4SeekTo(in, in.position + distance);
}

bool mp4ReadAtomHeader(MP4File& in, uint64_t limit, AtomHeader& atom)
{
    // More than eight bytes must remain, so a bare header at the very end of its parent ends the
    // search.
    if (in.position >= limit || limit - in.position <= 8) return false;
    const uint64_t start = in.position;
    const uint64_t size = mp4ReadUInt32(in);
    atom.type = mp4ReadUInt32(in);
    uint64_t headerSize = 8;
    uint64_t atomSize = size;
    // Size 1 announces a 64-bit size after the type, making the header 16 bytes long.
    if (size == 1) {
        atomSize = mp4ReadUInt64(in);
        headerSize = 16;
    }
    // A short read shows up as a position that moved less than the header size. A size below the
    // header's, including 0, is refused before the subtraction can wrap.
    if (in.position - start != headerSize || atomSize < headerSize || in.position >= limit) return false;
    atom.payloadSize = atomSize - headerSize;
    // An atom never reaches past its parent or the file.
    return atom.payloadSize <= limit - in.position;
}

// Walks siblings without entering them. On success the position is at the payload's start, so
// callers get the atom's end as position plus size.
bool mp4FindAtom(MP4File& in, uint64_t limit, uint32_t type, uint64_t& payloadSize)
{
    while (in.position < limit) {
        AtomHeader atom;
        if (!mp4ReadAtomHeader(in, limit, atom)) return false;
        if (atom.type == type) {
            payloadSize = atom.payloadSize;
            return true;
        }
        if (!mp4Seek(in, atom.payloadSize)) return false;
    }
    return false;
}

// Returns whether a wanted item was found, even if its payload was then refused; that alone
// decides whether the unencoded atoms are tried. Items for a grid that was already valid on entry
// are passed over.
bool mp4ReadFreeformBeatData(MP4File& in, BeatGrid& grid, BPMGrid& tempo, std::string_view metadataNamespace)
{
    const bool gridDone = grid.isValid();
    const bool tempoDone = tempo.isValid();
    uint64_t size = 0;
    if (!mp4SeekTo(in, 0) || !mp4FindAtom(in, in.size, fourCC("moov"), size)) return false;
    if (!mp4FindAtom(in, in.position + size, fourCC("udta"), size)) return false;
    if (!mp4FindAtom(in, in.position + size, fourCC("meta"), size) || size <= 4) return false;
    const uint64_t metaEnd = in.position + size;
    // The children of meta begin after four bytes of its own, hence the size check above.
    if (!mp4Seek(in, 4) || !mp4FindAtom(in, metaEnd, fourCC("ilst"), size)) return false;
    const uint64_t ilstEnd = in.position + size;
    bool result = false;
    bool tempoSet = false;
    std::string name;
    std::string value;
    while (mp4FindAtom(in, ilstEnd, fourCC("----"), size)) {
        const uint64_t itemEnd = in.position + size;
        if (readFreeformItem(in, itemEnd, metadataNamespace, name, value)) {
            const bool wanted =
                ((name == "autgain" || name == "markers") && !tempoDone) || (name == "beatgrid" && !gridDone);
            if (wanted) {
                result = true;
                const std::vector<uint8_t> payload = base64Decode(value);
                applyFreeformPayload(name, payload, grid, tempo, tempoSet);
            }
        }
        // Goes to the item's end wherever its reading stopped, so a malformed item does not upset
        // the ones after it.
        if (!mp4SeekTo(in, itemEnd)) break;
    }
    // A cue alone sets the first beat but does not make the tempo grid valid.
    if (tempoSet) tempo.finish();
    return result;
}

// Both grids are emptied first, so after an early return they hold no beats. The enclosing atom is
// looked for at the top level of the file, not under moov.
void mp4ReadRawBeatAtoms(MP4File& in, BeatGrid& grid, BPMGrid& tempo)
{
    grid.reset();
    tempo.reset();
    uint64_t size = 0;
    if (!mp4SeekTo(in, 0) || !mp4FindAtom(in, in.size, fourCC("----"), size)) return;
    if (!mp4FindAtom(in, in.position + size, fourCC("data"), size)) return;
    const uint64_t dataStart = in.position;
    const uint64_t dataEnd = in.position + size;
    uint64_t end = 0;
    if (findRawPayload(in, dataStart, dataEnd, fourCC("grid"), Kind::BeatGrid, end))
        readRawGrid(in, end - in.position, grid);
    if (findRawPayload(in, dataStart, dataEnd, fourCC("mark"), Kind::Markers, end)) {
        const uint32_t count = mp4ReadUInt32(in);
        uint32_t smallest = std::numeric_limits<uint32_t>::max();
        unsigned taken = 0;
        while (in.position < end && taken < kMarkersLookedAt && taken < count &&
               remainingTo(in, end) >= kMarkerEntrySize) {
            smallest = std::min(smallest, mp4ReadUInt32(in));
            // Skips the other 15 bytes of the entry after its 4-byte time.
            if (!mp4Seek(in, kMarkerEntrySize - 4)) break;
            ++taken;
        }
        if (taken > 0) tempo.setFirstBeat(static_cast<float>(smallest * 0.001));
    }
    if (findRawPayload(in, dataStart, dataEnd, fourCC("gain"), Kind::Autotags, end)) {
        // Zero-filled with one spare byte, so strlen finds an end even when all 24 characters are
        // used.
        uint8_t text[kTempoTextLength + 1] = {};
        std::size_t length = 0;
        while (length < kTempoTextLength && in.position < end) {
            const int c = std::fgetc(in.file);
            if (c == EOF) break;
            ++in.position;
            text[length++] = static_cast<uint8_t>(c);
            if (c == 0) break;
        }
        const float bpm = tempoFromText(text, std::strlen(reinterpret_cast<char*>(text)));
        if (bpm > 0.0f) {
            tempo.setBPM(bpm);
            tempo.finish();
        }
    }
}

// The caller keeps ownership of the stream, which is left open at an unspecified offset. Measuring
// the size moves the stream to its end while the recorded position is 0; both readers begin by
// seeking to 0, which brings the two together.
void readMP4BeatData(std::FILE* file, BeatGrid& grid, BPMGrid& tempo)
{
    MP4File in{file, 0, 0};
    if (fseeko(file, 0, SEEK_END) != 0) return;
    const off_t size = ftello(file);
    if (size <= 0) return;
    in.size = static_cast<uint64_t>(size);
    if (!mp4ReadFreeformBeatData(in, grid, tempo)) mp4ReadRawBeatAtoms(in, grid, tempo);
}

}  // namespace prasket::beatpayload
