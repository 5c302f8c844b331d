#include "control/XMLSettingsDocument.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "platform/FileWriting.h"

namespace prasket {

pugi::xml_document newSettingsDocument()
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    return document;
}

bool writeSettingsDocument(const std::string& path, const pugi::xml_document& document)
{
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf8);
    if (!platform::writeFileAtomically(path, text.str())) {
        const int cause = errno;
        std::cerr << "Can't write the settings file " << path << ": " << std::strerror(cause) << std::endl;
        return false;
    }
    return true;
}

}  // namespace prasket
