/*
 * Thin wrappers over pugixml that settle the parse flags and the four-space indent in one place.
 */
#include "media/MediaXML.h"

#include "core/XMLFiles.h"

namespace prasket {

void startXMLDocument(pugi::xml_document& document)
{
    addXMLDeclaration(document);
}

pugi::xml_parse_result loadXMLFile(pugi::xml_document& document, const std::string& path)
{
    return document.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_cdata);
}

bool saveXMLDocumentAtomically(const pugi::xml_document& document, const std::string& path)
{
    return writeXMLFileAtomically(document, path, "    ");
}

std::optional<std::string> lastChildText(const pugi::xml_node& element, const char* name)
{
    std::optional<std::string> text;
    // Each match overwrites the one before: texts "1" and "2" give "2". An empty last child gives
    // an empty string, not none.
    for (pugi::xml_node child : element.children(name))
        text = child.text().get();
    return text;
}

}  // namespace prasket
