/*
 * Reads and writes pairs of paths as XML, one relocation element for each pair. Reading checks the
 * file and its root element, then passes each child to eatRelocationXML, which fills two lists in
 * step; writing builds the same layout and leaves the replacement of the file to
 * saveXMLDocumentAtomically.
 */
#include "media/RelocationList.h"

#include <cstring>
#include <filesystem>
#include <iostream>

#include "media/MediaXML.h"

namespace prasket {

std::string relocationListPathForRecording(const std::string& recordingPath)
{
    return recordingPath + ".relocatedFiles.xml";
}

void eatRelocationXML(const pugi::xml_node& element, std::vector<std::string>& originalFiles,
                      std::vector<std::string>& relocatedFiles)
{
    if (std::strcmp(element.name(), "relocation") != 0) return;
    const auto original = lastChildText(element, "original");
    const auto relocated = lastChildText(element, "relocated");
    // Both texts are checked before either is appended, so that entry i of one list keeps matching
    // entry i of the other.
    if (!original || !relocated || original->empty() || relocated->empty()) return;
    originalFiles.push_back(*original);
    relocatedFiles.push_back(*relocated);
}

std::optional<RelocatedFiles> readRelocatedFiles(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes a failing file system query answer false instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;
    pugi::xml_document document;
    if (!loadXMLFile(document, path)) return std::nullopt;
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "relocations") != 0) return std::nullopt;
    RelocatedFiles files;
    for (pugi::xml_node child : root.children())
        eatRelocationXML(child, files.original, files.relocated);
    if (files.original.empty()) return std::nullopt;
    return files;
}

bool writeRelocatedFiles(const std::string& path, const std::vector<std::string>& original,
                         const std::vector<std::string>& relocated)
{
    pugi::xml_document document;
    startXMLDocument(document);
    pugi::xml_node root = document.append_child("relocations");
    for (size_t i = 0; i < original.size(); ++i) {
        pugi::xml_node relocation = root.append_child("relocation");
        relocation.append_child("original").text().set(original[i].c_str());
        // A missing partner is written as empty text, which eatRelocationXML skips: 3 originals
        // with 2 replacements read back as 2 pairs.
        relocation.append_child("relocated").text().set(i < relocated.size() ? relocated[i].c_str() : "");
    }
    if (!saveXMLDocumentAtomically(document, path)) {
        std::cerr << "Error writing preset XML document..." << std::endl;
        return false;
    }
    return true;
}

}  // namespace prasket
