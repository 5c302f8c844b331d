// The settings documents of the control subsystem (mapping sets, MIDI device settings) are
// written the same way: an XML declaration (version "1.0", UTF-8), tab-indented, replaced
// atomically so that a crash or a full disk never leaves half a file.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace prasket {

// An empty document with the XML declaration.
pugi::xml_document newSettingsDocument();
// False, with "Error writing preset XML document..." on the console and the old file kept,
// when the file could not be written.
bool writeSettingsDocument(const std::string& path, const pugi::xml_document& document);

}  // namespace prasket
