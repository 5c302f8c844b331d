// The mapping-set file: an XML document with the root `mapping` (version "1.1") holding one
// `midi` element per mapping set. ControlManager reads and writes these files in the
// "Control Mappings" folder of the settings folder; "_AUTOSAVE.xml" there is the current set.
//
// Reading a file of another version first keeps a copy of it in a "Backup" folder beside it
// (written atomically, like the sets themselves).
// Writing is atomic (temporary file in the same folder, fsync, rename), so a crash never leaves
// a half-written set. Main thread; no locks taken here (the caller holds what the sets need).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/MapControlMapping.h"

namespace prasket {

using MappingSetList = std::vector<std::shared_ptr<MapControlMapping>>;

// The sets of the file; nothing when the file is missing, unparsable or not a mapping-set file.
// For a file that exists but cannot be used (unreadable, damaged, another kind of document),
// `whyUnreadable` receives the reason; it stays empty for a missing file.
std::optional<MappingSetList> readMappingSetFile(const std::string& path, std::string* whyUnreadable = nullptr);
// False (and a line on the console naming the file and the reason) when the file could not be
// written.
bool writeMappingSetFile(const std::string& path, const MappingSetList& sets);
// Moves a file that could not be read to "<path>.unreadable" (replacing an older such copy),
// so that the next save does not write over what the user had. The new path, or empty when the
// file could not be moved.
std::string setAsideUnreadableFile(const std::string& path);

// Whether a `version` text from a file may become part of a backup file name: letters, digits,
// ".", "_" and "-", at most 16 characters.
bool isPlainVersionText(const std::string& version);

}  // namespace prasket
