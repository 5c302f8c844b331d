// The reading and writing frame shared by the effect and transition preset files: tagged chunk
// files (four ASCII tag bytes, an unsigned 32-bit little-endian content size, the content) that
// begin with a version chunk "vrsn" whose text starts with the decimal version and a "/".
//
// A file is read whole before anything of it is applied, so that a truncated or damaged file
// changes nothing: every chunk (and every nested chunk the caller asks for) must lie inside the
// file or its parent. Chunks before the version chunk, chunks of size 0 and every chunk of a
// file whose version is not 100 are skipped.
//
// Main thread only (files are never touched by the display-link thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/BinaryFileIO.h"
#include "core/BinaryFileObject.h"

namespace prasket {

constexpr uint64_t kPresetFileVersion = 100;
// Room of one chunk of a preset file: 8 x 1024 + 128 bytes.
constexpr uint64_t kPresetFileMaxArraySize = 1024;

struct PresetChunk {
    std::string tag;
    std::unique_ptr<BinaryFileObject> content;

    // The content as text (raw UTF-8 up to a zero byte); none when it is not valid UTF-8.
    std::optional<std::string> text() const;
    // The content bytes.
    std::string_view bytes() const;
};

enum class PresetFileStatus {
    Loaded,       // the chunks after a version-100 chunk
    Missing,      // the file could not be opened
    Damaged,      // a chunk runs past the end of the file or of its parent
    OtherVersion  // no version chunk of 100
};

// Reads every top-level chunk after the version chunk into `chunks`; anything but Loaded leaves
// `chunks` empty. A damaged file is logged.
PresetFileStatus readPresetChunks(const std::string& path, std::vector<PresetChunk>& chunks);
// The chunks inside a chunk's content; false (and `chunks` empty) when one runs past its end.
bool readNestedChunks(const BinaryFileObject& content, std::vector<PresetChunk>& chunks);

// Writes a preset file: the version chunk with `versionText`, then what `body` adds. YES only
// when the whole file replaced the old one.
bool writePresetFile(const std::string& path, const std::string& versionText,
                     const std::function<void(BinaryFileIO&)>& body);
// One top-level chunk of text; a chunk without content is not written.
void writeTextChunk(BinaryFileIO& io, std::string_view tag, std::string_view text);
// One top-level chunk of bytes.
void writeByteChunk(BinaryFileIO& io, std::string_view tag, std::string_view bytes);

// The text after "/" in the version chunks of files this program writes (the maker's address);
// readers ignore it.
extern const char* const kPresetFileMakerAddress;

}  // namespace prasket
