// The DJ software's three beat payloads (beat grid, cue markers, auto-tags) as it stores them in
// media files, and the reading of them from MP4-family files. Every payload starts with the same
// 44-byte header (an octet-stream MIME type, an empty file name, a 15-character description and
// two version bytes); the bodies are big-endian. MP4-family files carry the payloads base64
// encoded in freeform metadata items (moov/udta/meta/ilst/----) or unencoded in a top-level
// "----" atom; ID3 tags carry the beat-grid payload in a GEOB frame.
//
// Both the DJ link's beat manager and the video source read these, which is why they live in
// core. Every size read from a file is bounded by the atom that holds it and by the file, so a
// damaged or hostile file ends a walk instead of sending it past its data.
//
// Threads: the functions keep no state beyond the reader passed in; the caller's thread.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace prasket {

class BeatGrid;
class BPMGrid;

namespace beatpayload {

constexpr std::size_t kHeaderSize = 44;
// The namespace of the DJ software's freeform MP4 items.
inline constexpr std::string_view kMetadataNamespace = "com.platra.metadata";

enum class Kind { BeatGrid, Markers, Autotags };

// The 44 header bytes of a payload of that kind.
const std::array<uint8_t, kHeaderSize>& header(Kind kind);
// Longer than the header and starting with it.
bool hasHeader(const uint8_t* data, std::size_t length, Kind kind);

// Line feeds are dropped; any character outside the base64 alphabet ("=" included) counts as
// the value 0, so the decoded length is always floor(6n / 8) of the n characters left.
std::vector<uint8_t> base64Decode(std::string_view text);

// Bodies (the bytes after the header). The beat-grid body is the marker count and marker 0's
// time, then per further marker its beat count and time, then the tempo; the grid is finished
// only when the pairs read come out as floor(length / 8).
void readBeatGridBody(const uint8_t* body, std::size_t length, BeatGrid& grid);
// The smallest of the first five cue times, in seconds; false when there is none.
bool readFirstCue(const uint8_t* body, std::size_t length, float& seconds);

// A file read through a 64-bit position counter that every read and seek advances by what it
// actually moved.
struct MP4File {
    std::FILE* file = nullptr;
    uint64_t position = 0;
    uint64_t size = 0;
};

uint32_t mp4ReadUInt32(MP4File& in);
float mp4ReadFloat32(MP4File& in);
uint64_t mp4ReadUInt64(MP4File& in);
// Reads `length` bytes and a NUL after them into `buffer`; fails, reading nothing, when they do
// not fit `capacity`.
bool mp4ReadBytes(MP4File& in, char* buffer, std::size_t capacity, std::size_t length);
bool mp4Seek(MP4File& in, uint64_t distance);
bool mp4SeekTo(MP4File& in, uint64_t offset);

constexpr uint32_t fourCC(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
           uint32_t(uint8_t(text[3]));
}

struct AtomHeader {
    uint32_t type = 0;
    uint64_t payloadSize = 0;
};
// The atom header at the position. Fails for sizes 0 and 2 to 7, 64-bit sizes below 16, and
// atoms whose payload would end beyond `limit`.
bool mp4ReadAtomHeader(MP4File& in, uint64_t limit, AtomHeader& atom);
// Scans siblings from the position up to `limit`; on success the position is at the start of
// the wanted atom's payload.
bool mp4FindAtom(MP4File& in, uint64_t limit, uint32_t type, uint64_t& payloadSize);

// The freeform items; a grid or tempo grid that is valid on entry is left alone. True when an
// item of a known name was met.
bool mp4ReadFreeformBeatData(MP4File& in, BeatGrid& grid, BPMGrid& tempo,
                             std::string_view metadataNamespace = kMetadataNamespace);
// The unencoded top-level form; resets both grids first.
void mp4ReadRawBeatAtoms(MP4File& in, BeatGrid& grid, BPMGrid& tempo);
// Both walks on an open file: the freeform items, and the raw form when they gave nothing.
void readMP4BeatData(std::FILE* file, BeatGrid& grid, BPMGrid& tempo);

}  // namespace beatpayload
}  // namespace prasket
