/*
 * Creates settings documents with their declaration already in place, so callers add just the
 * root, and passes finished ones to the atomic XML writer.
 */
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
    return writeXMLFileAtomically(document, path);  // a failure is reported there
}

}  // namespace prasket
