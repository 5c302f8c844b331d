// Readers of the DJ software's beat grid in ID3v2 tags (versions 2.2, 2.3 and 2.4): MP3 files
// carry the tag at their start; WAV and AIFF files carry a whole tag as a chunk, which
// RIFFParser finds and hands to ID3Parser. ID3Parser also gives the first attached picture for
// album art.
//
// Every count in a tag is bounded: a frame never reaches past its tag, a read never past its
// frame, and a picture is read only when the file holds all of it. A beat-grid frame whose
// marker count needs more bytes than the frame holds keeps the markers that fit but is not
// finished, so its grid stays invalid.
//
// Threads: one parser per call on the caller's thread (a beat-manager loader thread or the
// album-art loader); the grids it makes are complete before they are returned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BeatGrid.h"

namespace prasket::djlink {

// The path's extension without its dot, in lower case.
std::string lowerCaseExtension(const std::string& path);

class ID3Parser {
public:
    explicit ID3Parser(std::string path) : _path(std::move(path)) {}

    // The grid of the file's tag; none when the file cannot be opened.
    std::shared_ptr<BeatGrid> parseBeatData();
    // The grid of the tag at the file's position; empty and invalid when there is none. A later
    // beat-grid frame replaces an earlier one.
    std::shared_ptr<BeatGrid> parseBeatDataFromFile(std::FILE* file);
    // The image bytes of the first picture frame; none without one.
    std::optional<std::vector<uint8_t>> contentsOfImageTag();
    // The same from the tag at the file's position.
    std::optional<std::vector<uint8_t>> contentsOfImageTagFromFile(std::FILE* file);

    // Reads the tag header: 1 = ID3v2.2, 2 = ID3v2.3, 3 = ID3v2.4.
    bool parseHeader(std::FILE* file);
    unsigned version() const { return _version; }
    uint32_t headerSize() const { return _headerSize; }
    static uint32_t headerSizeFromBytes(const uint8_t* bytes);
    uint32_t frameSizeFromBytes(const uint8_t* bytes) const;
    bool supportsFrameFlags(const uint8_t* flags) const;

    class FrameReader;

private:
    // Calls `frame` for each frame with id `wanted` (or `wanted22` in ID3v2.2) until it answers
    // false; the unread rest of each frame is skipped.
    void walkFrames(std::FILE* file, const char* wanted, const char* wanted22,
                    const std::function<bool(FrameReader&)>& frame);
    void readBeatGridFrame(FrameReader& frame, BeatGrid& grid);

    std::string _path;
    unsigned _version = 0;
    uint32_t _headerSize = 0;
};

// Finds the ID3 chunk of a WAV ("id3 ") or AIFF ("ID3 ") file; the type follows the extension.
class RIFFParser {
public:
    explicit RIFFParser(std::string path);
    // A BeatObject holding the chunk's grid (valid or not); none without an ID3 chunk, with a
    // wrong container header, or when the file cannot be opened.
    std::shared_ptr<BeatObject> parseBeatData();
    // The same from a file open at its start.
    std::shared_ptr<BeatObject> parseBeatDataFromFile(std::FILE* file);
    bool isAIFF() const { return _type == 1; }

private:
    std::string _path;
    int32_t _type = 0;  // 0 WAV (little-endian sizes), 1 AIFF (big-endian)
};

// The beat information of an MP4-family file (m4a, m4v, mov, mp4): the freeform items, else the
// unencoded atoms. Never none; both grids empty and invalid when the file cannot be read.
class MP4Parser {
public:
    explicit MP4Parser(std::string path) : _path(std::move(path)) {}
    std::shared_ptr<BeatObject> parseBeatData();

private:
    std::string _path;
};

}  // namespace prasket::djlink
