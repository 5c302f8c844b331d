// The relocation list kept beside a performance recording: for each media file that the
// recording names but that has moved, the path it names and the path that replaces it, so the
// recording opens again without asking. The file is "<recording path>.relocatedFiles.xml".
// The paths read here are only handed back to the recording reader; nothing is built from them.
//
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace prasket {

struct RelocatedFiles {
    std::vector<std::string> original;   // the paths the recording names
    std::vector<std::string> relocated;  // parallel: the paths that replace them
};

// "<recording>.relocatedFiles.xml".
std::string relocationListPathForRecording(const std::string& recordingPath);
// Appends the pair of one `relocation` element when both texts are non-empty; other elements
// are ignored.
void eatRelocationXML(const pugi::xml_node& element, std::vector<std::string>& originalFiles,
                      std::vector<std::string>& relocatedFiles);
// The pairs of the file; none when it is missing, not XML, not a `relocations` document or
// holds no complete pair.
std::optional<RelocatedFiles> readRelocatedFiles(const std::string& path);
// Writes one pair per entry of `original` (pairing entry i of both lists) atomically; false,
// with a console line and the old file kept, when the write fails.
bool writeRelocatedFiles(const std::string& path, const std::vector<std::string>& original,
                         const std::vector<std::string>& relocated);

}  // namespace prasket
