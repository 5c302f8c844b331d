/*
 * Builds the paths of the mapping folder, the autosave file and named sets. Each path goes through
 * mappingsFolder, which asks for the folder to be present first, and a typed name must pass
 * mappingSetNameProblem before it becomes part of a path.
 */
#include "control/MappingSetFolder.h"

#include "platform/StandardPaths.h"

namespace prasket {

std::string mappingsFolder()
{
    std::string folder = platform::settingsFolder();
    if (folder.empty() || folder.back() != '/') folder += '/';
    folder += "Control Mappings/";
    platform::ensureFolder(folder);
    return folder;
}

std::string mappingsAutoSaveFile()
{
    return mappingsFolder() + "_AUTOSAVE.xml";
}

std::optional<std::string> mappingSetNameProblem(const std::string& name)
{
    if (name.empty()) return "A mapping set needs a name.";
    if (name.find('/') != std::string::npos) return "A mapping set name can't contain \"/\".";
    if (name.find('\0') != std::string::npos) return "A mapping set name can't contain a NUL character.";
    if (name.front() == '.') return "A mapping set name can't begin with \".\".";
    return std::nullopt;
}

std::optional<std::string> mappingSetFilePath(const std::string& name, std::string* problem)
{
    // Checked before mappingsFolder is called, so a refused name touches nothing on disk.
    if (std::optional<std::string> reason = mappingSetNameProblem(name)) {
        if (problem) *problem = *reason;
        return std::nullopt;
    }
    return mappingsFolder() + name + ".xml";
}

}  // namespace prasket
