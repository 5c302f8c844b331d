#include "media/MediaXML.h"

#include <sstream>

#include "platform/FileWriting.h"

namespace prasket {

void startXMLDocument(pugi::xml_document& document)
{
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

pugi::xml_parse_result loadXMLFile(pugi::xml_document& document, const std::string& path)
{
    return document.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_cdata);
}

bool saveXMLDocumentAtomically(const pugi::xml_document& document, const std::string& path)
{
    std::ostringstream text;
    document.save(text, "    ", pugi::format_default, pugi::encoding_utf8);
    return platform::writeFileAtomically(path, text.str());
}

std::optional<std::string> lastChildText(const pugi::xml_node& element, const char* name)
{
    std::optional<std::string> text;
    for (pugi::xml_node child : element.children(name))
        text = child.text().get();
    return text;
}

}  // namespace prasket
