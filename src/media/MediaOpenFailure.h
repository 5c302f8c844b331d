// Why a media file gives no picture, in the words the performer reads after "Cannot load
// <path>: " in the messages window and the log. Decks and sample pads say it the same way.
//
// Main thread (it may read the file's first bytes or a picture's header).
#pragma once

#include <string>

namespace prasket {

class MediaSource;

// The reason `path` cannot be played, or empty when nothing speaks against it. `source` is the
// source the factory made for the path, asked once its opening has ended (isMediaReady or
// isMediaAlmostReady answered yes), or null when the factory made none. A source that opened
// gives empty; otherwise the reason is one of: the file is missing, no media kind opens files
// of its type, what the source found (not a video, truncated or damaged, no video track), a
// picture too large to open, what the kind found when it made no source (a damaged
// composition's first error), or that the file could not be opened.
std::string mediaOpenFailure(const std::string& path, MediaSource* source);

// "Cannot load <path>: <reason>".
std::string cannotLoadMessage(const std::string& path, const std::string& reason);

}  // namespace prasket
