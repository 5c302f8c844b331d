// How every XML settings document of the program starts and reaches the disk: an XML 1.0
// declaration in UTF-8, indented, replaced atomically so that a crash or a full disk never
// leaves half a file. A failed write is logged with its path and reason and told to the
// performer (platform::saveFailed), so no caller can lose a save silently.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace prasket {

// Puts the declaration (version "1.0", encoding "UTF-8") in front of whatever the document holds.
void addXMLDeclaration(pugi::xml_document& document);
// Writes the document with `indent` per level through a temporary file and a rename. False,
// with errno telling why, the old file kept and the failure reported, when it could not be
// written.
bool writeXMLFileAtomically(const pugi::xml_document& document, const std::string& path, const char* indent = "\t");

}  // namespace prasket
