// The DJ software's per-track metadata of video files: instead of writing into a movie, it keeps
// the track's tempo, cue markers and beat grid in an XML file of its own metadata folder on the
// volume that holds the movie. The video source reads it when it loads a movie.
//
// Locations: a file on the root volume at /a/b/clip.mov has "~/Music/_Platra_/Metadata/a/b/
// clip.mov.xml"; a file below another mount point M (M/Video/clip.mov) has
// "M/_Platra_/Metadata/Video/clip.mov.xml".
//
// Stateless; the caller's thread, on grids no other thread sees yet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/MountTable.h"

namespace prasket {

class BeatGrid;
class BPMGrid;

// None for a relative path or one that no mounted volume holds.
std::optional<std::string> metadataXMLPathForMediaPath(const std::string& mediaPath,
                                                       const std::vector<MountEntry>& mounts,
                                                       const std::string& homeFolder);
// Adds the document's beat-grid markers and tempo to `grid` and its tempo and first cue to
// `tempo`, then finishes both (a marker without a time, or with neither beat count nor tempo,
// stops the reading and leaves both unfinished). True when `grid` is valid afterwards.
bool readBeatGridMetadataXML(const std::string& path, BeatGrid& grid, BPMGrid& tempo);

}  // namespace prasket
