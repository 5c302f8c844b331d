// The shared opening and writing of preset documents (used by the bank and the manager).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "presets/PresetBank.h"

namespace prasket::presets {

// The document; none when the file is missing or unreadable (then moved aside), as `result` says.
std::unique_ptr<pugi::xml_document> openPresetDocument(const std::string& path, PresetFileResult& result);
// A new document with the XML declaration whose root `spit` appends; written atomically.
bool writeRootDocument(const std::string& path, const std::function<void(pugi::xml_node)>& spit);

}  // namespace prasket::presets
