/*
 * Loads an XML file into a pugixml document, with a second and more forgiving attempt, and writes
 * documents to a file or to a string.
 */
#include "fxauto/SettingsXML.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/XMLFiles.h"

namespace prasket {

std::unique_ptr<pugi::xml_document> openXML(const std::string& path, std::string* whyUnreadable)
{
    if (whyUnreadable) whyUnreadable->clear();
    if (path.empty()) {
        std::cerr << "Can't create an URL from file " << path << "." << std::endl;
        return nullptr;
    }
    std::error_code error;
    // The error_code form does not throw; a path whose check fails counts as missing and gives no
    // reason.
    if (!std::filesystem::exists(path, error)) return nullptr;
    auto document = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result parsed = document->load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    // Only parse failures are tried again, since other parse options cannot help with a file that
    // will not open or memory that ran out.
    if (!parsed && parsed.status != pugi::status_file_not_found && parsed.status != pugi::status_io_error &&
        parsed.status != pugi::status_out_of_memory)
        parsed = document->load_file(path.c_str(), pugi::parse_minimal | pugi::parse_cdata | pugi::parse_ws_pcdata);
    if (parsed) return document;
    // After a retry, the description and byte offset are those of the second attempt.
    if (whyUnreadable) {
        *whyUnreadable = parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error
                             ? std::string(std::strerror(EACCES))
                             : std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    }
    return nullptr;
}

bool writeXMLDocument(const pugi::xml_document& document, const std::string& path)
{
    return writeXMLFileAtomically(document, path);  // a failure is reported there
}

std::string xmlDocumentText(const pugi::xml_document& document)
{
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

}  // namespace prasket
