#include "control/XMLSettingsDocument.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "core/XMLFiles.h"

namespace prasket {

pugi::xml_document newSettingsDocument()
{
    pugi::xml_document document;
    addXMLDeclaration(document);
    return document;
}

bool writeSettingsDocument(const std::string& path, const pugi::xml_document& document)
{
    if (!writeXMLFileAtomically(document, path)) {
        const int cause = errno;
        std::cerr << "Can't write the settings file " << path << ": " << std::strerror(cause) << std::endl;
        return false;
    }
    return true;
}

}  // namespace prasket
