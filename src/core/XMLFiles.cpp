/*
 * Prepares XML documents and serialises them completely in memory before the file writer sees any
 * text.
 */
#include "core/XMLFiles.h"

#include <sstream>

#include "platform/FileWriting.h"

namespace prasket {

void addXMLDeclaration(pugi::xml_document& document)
{
    pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

bool writeXMLFileAtomically(const pugi::xml_document& document, const std::string& path, const char* indent)
{
    std::ostringstream text;
    // With format_default pugixml writes its own declaration only if the document has none, so it
    // is not doubled.
    document.save(text, indent, pugi::format_default, pugi::encoding_utf8);
    return platform::writeFileAtomically(path, text.str());
}

}  // namespace prasket
