#include "fxauto/SettingsXML.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "platform/FileWriting.h"

namespace prasket {

std::unique_ptr<pugi::xml_document> openXML(const std::string& path, std::string* whyUnreadable)
{
    if (whyUnreadable) whyUnreadable->clear();
    if (path.empty()) {
        std::cerr << "Can't create an URL from file " << path << "." << std::endl;
        return nullptr;
    }
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return nullptr;
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result parsed = document->load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed && parsed.status != pugi::status_file_not_found && parsed.status != pugi::status_io_error &&
        parsed.status != pugi::status_out_of_memory)
        parsed = document->load_file(path.c_str(), pugi::parse_minimal | pugi::parse_cdata | pugi::parse_ws_pcdata);
    if (parsed) return document;
    if (whyUnreadable) {
        *whyUnreadable = parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error
                             ? std::string(std::strerror(EACCES))
                             : std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    }
    return nullptr;
}

void addXMLDeclaration(pugi::xml_document& document)
{
    pugi::xml_node declaration = document.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
}

bool writeXMLDocument(const pugi::xml_document& document, const std::string& path)
{
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    if (platform::writeFileAtomically(path, text.str())) return true;
    const int cause = errno;
    std::cerr << "Error writing preset XML document... " << path << ": " << std::strerror(cause) << std::endl;
    return false;
}

}  // namespace prasket
