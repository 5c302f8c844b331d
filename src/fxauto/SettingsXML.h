// Opening and writing the XML documents of the FX automation: the settings files, presets and
// the shipped default mixer FX preset.
//
// Opening keeps white space and CDATA sections; a document that does not parse is tried once
// more with the most lenient reading (entities and end-of-line handling off), so that a file
// another tool wrote with a stray "&" still loads. No DTD or external entity is ever read.
// Writing is pretty-printed UTF-8 with an XML 1.0 declaration, replaced atomically, so a failed
// save leaves the old file. Main thread; no state.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "core/XMLFiles.h"

namespace prasket {

// The parsed document, or nothing. `whyUnreadable`, when given, receives the reason for a file
// that exists but could not be read or parsed; it stays empty for a missing file.
std::unique_ptr<pugi::xml_document> openXML(const std::string& path, std::string* whyUnreadable = nullptr);
// False, with "Error writing preset XML document..." on the console, when the write failed.
bool writeXMLDocument(const pugi::xml_document& document, const std::string& path);
// The bytes writeXMLDocument puts in the file.
std::string xmlDocumentText(const pugi::xml_document& document);

}  // namespace prasket
