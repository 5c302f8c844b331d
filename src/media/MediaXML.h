// Small helpers shared by the media library's XML files (the media bank, the relocation list):
// reading them the same way and writing them pretty-printed and atomically.
#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string>

namespace prasket {

// A document holding only the declaration (version "1.0", encoding "UTF-8").
void startXMLDocument(pugi::xml_document& document);
// Parses the file keeping white space in texts and CDATA sections.
pugi::xml_parse_result loadXMLFile(pugi::xml_document& document, const std::string& path);
// Writes the document indented through a temporary file and a rename.
bool saveXMLDocumentAtomically(const pugi::xml_document& document, const std::string& path);
// The text of the last child element named `name`; none when there is no such child.
std::optional<std::string> lastChildText(const pugi::xml_node& element, const char* name);

}  // namespace prasket
