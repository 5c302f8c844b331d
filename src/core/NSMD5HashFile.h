// NSMD5HashFile: turns a text (in practice a media file's path) into a short relative path of
// two folder levels and a file name derived from the text's MD5 digest, and creates the two
// folders. It names what is stored for each media file: thumbnails of media-bank items and
// sampler slots, and the saved effect and overlay-effect settings of a media file.
//
// No state; the digest is computed into storage of the call, so any thread may call it.
#pragma once

#include <optional>
#include <string>

namespace prasket {

class NSMD5HashFile {
public:
    // "AA/BB/<30 hex digits>" for the text, relative to fromPath, after creating fromPath/AA
    // and fromPath/AA/BB (fromPath itself must exist). AA and BB are the high and low half of
    // the first digest byte plus one ("01" to "16"); the name is the other 15 bytes in
    // upper-case hexadecimal. None, and no folder made, for a missing text.
    static std::optional<std::string> stringToPath(const std::optional<std::string>& text, const std::string& fromPath);
    // Expands a leading "~" to the home folder and creates the folder when nothing exists at
    // the path; only the last level is made, never missing parents. YES when it existed or was
    // created.
    static bool checkHashFolder(const std::string& folderPath);
};

}  // namespace prasket
