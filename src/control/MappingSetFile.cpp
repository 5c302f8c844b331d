/*
 * Turns mapping-set files into lists of sets and back. Reading goes from an existence check
 * through parsing and a check of the root name to an optional backup, and then builds one set per
 * `midi` child. The backup comes before the list is returned, so the old file is copied before a
 * caller can save over it. Writing builds a fresh document in list order and hands it on for
 * atomic replacement.
 */
#include "control/MappingSetFile.h"

#include "control/XMLSettingsDocument.h"
#include "platform/FileWriting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace prasket {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMappingFileVersion = "1.1";

// Keeps the older file before it is rewritten in the current format. The version text comes
// from the file itself, so it only becomes part of the name when it is a plain version string.
void backUpOlderFile(const fs::path& file, const pugi::xml_attribute& version)
{
    std::error_code error;
    const fs::path backupFolder = file.parent_path() / "Backup";
    fs::create_directories(backupFolder, error);
    std::string prefix;
    // A file of version "1.0" named House.xml is kept as "1.0House.xml"; without a usable version
    // the prefix stays empty and the name is unchanged.
    if (version && isPlainVersionText(version.value())) prefix = version.value();
    const fs::path copy = backupFolder / (prefix + file.filename().string());
    // The first backup of a given name wins; later reads leave it alone.
    if (fs::exists(copy, error)) return;
    // Written through a temporary: a kill mid-copy must not leave a partial backup that,
    // since it exists, would never be made again while the original is saved over.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in || !platform::writeFileAtomically(copy.string(), content.str()))
        std::cerr << "Can't back up mapping file " << file << " to " << copy << std::endl;
}

}  // namespace

bool isPlainVersionText(const std::string& version)
{
    if (version.empty() || version.size() > 16) return false;
    // The unsigned type matters: isalnum is undefined for negative values, which plain char can
    // give for non-ASCII bytes.
    for (unsigned char c : version) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

std::optional<MappingSetList> readMappingSetFile(const std::string& path, std::string* whyUnreadable)
{
    if (whyUnreadable) whyUnreadable->clear();
    if (path.empty()) {
        std::cerr << "Can't create an URL from file " << path << "." << std::endl;
        return std::nullopt;
    }
    std::error_code error;
    // Leaves `whyUnreadable` empty, which is how a caller tells a missing file from a damaged one.
    if (!fs::exists(path, error)) return std::nullopt;
    pugi::xml_document document;
    // The extra flag keeps text nodes made of whitespace alone, which the default parse drops.
    const pugi::xml_parse_result parsed = document.load_file(path.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        if (whyUnreadable) {
            *whyUnreadable = parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error
                                 ? std::strerror(EACCES)
                                 : std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
        }
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "mapping") != 0) {
        if (whyUnreadable) *whyUnreadable = "not a mapping-set document";
        return std::nullopt;
    }
    const pugi::xml_attribute version = root.attribute("version");
    if (!version || std::strcmp(version.value(), kMappingFileVersion) != 0) backUpOlderFile(path, version);
    MappingSetList sets;
    // A document without `midi` children gives an empty list, not a missing result.
    for (pugi::xml_node midi : root.children("midi")) {
        auto set = std::make_shared<MapControlMapping>();
        set->eatXML(midi);
        sets.push_back(std::move(set));
    }
    return sets;
}

bool writeMappingSetFile(const std::string& path, const MappingSetList& sets)
{
    pugi::xml_document document = newSettingsDocument();
    pugi::xml_node root = document.append_child("mapping");
    root.append_attribute("version") = kMappingFileVersion;
    // Every pointer in the list must be non-null, as it is followed unchecked.
    for (const auto& set : sets)
        set->spitXML(root);
    return writeSettingsDocument(path, document);
}

std::string setAsideUnreadableFile(const std::string& path)
{
    const std::string aside = path + ".unreadable";
    std::error_code error;
    fs::rename(path, aside, error);
    return error ? std::string() : aside;
}

}  // namespace prasket
