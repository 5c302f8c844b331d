// Where the mapping-set files live: the "Control Mappings" folder of the settings folder, the
// autosaved current set "_AUTOSAVE.xml" in it, and the file of a set the user named. A set name
// is typed by the user and becomes a file name, so names that would leave the folder, hide the
// file or cut the name short are refused. Safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace prasket {

// "<settings folder>/Control Mappings/", created when missing.
std::string mappingsFolder();
// "_AUTOSAVE.xml" in the mappings folder.
std::string mappingsAutoSaveFile();

// Why a typed set name cannot be used, or nothing when it can. Refused: empty names, names
// with "/" or NUL, and names that begin with ".".
std::optional<std::string> mappingSetNameProblem(const std::string& name);
// The file of a named set (folder + name + ".xml"); nothing, with the reason in `problem`
// when given, for a refused name.
std::optional<std::string> mappingSetFilePath(const std::string& name, std::string* problem = nullptr);

}  // namespace prasket
