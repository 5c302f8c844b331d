// How every XML settings document of the program starts and reaches the disk: an XML 1.0
// declaration in UTF-8, indented, replaced atomically so that a crash or a full disk never
// leaves half a file. The callers keep their own messages.
#pragma once

#include <string>

#include <pugixml.hpp>

namespace prasket {

// Puts the declaration (version "1.0", encoding "UTF-8") in front of whatever the document holds.
void addXMLDeclaration(pugi::xml_document& document);
// Writes the document with `indent` per level through a temporary file and a rename. False,
// with errno telling why and the old file kept, when it could not be written.
bool writeXMLFileAtomically(const pugi::xml_document& document, const std::string& path, const char* indent = "\t");

}  // namespace prasket
