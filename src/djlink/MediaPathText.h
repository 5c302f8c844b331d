// The song texts and media paths of the DJ software: where a text is cut after a known media
// extension, and the repair that some DJ-software versions need, which compares a path with the
// previous one of the same deck and cuts characters the DJ software left behind its extension.
//
// Texts arrive as bounded copies out of shared memory (readText); a unit past a text's end
// reads as zero. Main thread only (the song-load follower).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace prasket::djlink {

// The previous path of one deck and kind; always holds a zero unit.
using PathCache = std::array<char16_t, 8192>;

// Whether the units just before `index` are a full stop and a known 3- or 4-character media
// extension (compared in lower case).
bool endsWithMediaExtension(const std::u16string& text, size_t index);
// The text's length cut just after the first known media extension in it, else to its end.
size_t mediaPathLength(const std::u16string& text);

struct RepairedPath {
    std::u16string path;
    std::optional<std::string> logLine;  // for the program log when the path was adjusted
};

// Repairs `text` against `cache` (null: no repair) and stores it there; `label` names the kind
// of path in the log line.
RepairedPath cachedWorkaroundString(const std::u16string& text, PathCache* cache, const std::string& label);

std::string toUtf8(const std::u16string& text);

}  // namespace prasket::djlink
