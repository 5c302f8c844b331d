/*
 * Moves a flat map of names and texts to and from an XML file with one element per value, and
 * parses single values strictly. Reading passes three gates in order, XML syntax, the root element
 * and the caller's accept test, and a file failing one of them is handed to
 * keepUnreadableFileAside. The number helpers tell the caller nothing about why a value was
 * refused: absent, malformed and out of range all give none.
 */
#include "recording/CompressionSettingsFile.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "core/XMLFiles.h"
#include "platform/CLocaleNumber.h"

namespace prasket {

std::optional<CompressionSettingValues> readCompressionSettings(
    const std::string& path, const char* root, const std::function<bool(const CompressionSettingValues&)>& accept)
{
    std::error_code error;
    // A failed file_size returns a huge number rather than 0, so the error code must be tested as
    // well, and after the call that sets it.
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0 || error)
        return std::nullopt;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    if (!parsed) {
        keepUnreadableFileAside(path, parsed.description());
        return std::nullopt;
    }
    const pugi::xml_node settings = document.child(root);
    if (!settings) {
        keepUnreadableFileAside(path, std::string("no ") + root);
        return std::nullopt;
    }
    CompressionSettingValues values;
    // Comments and stray text between elements are skipped; when a name occurs twice, the last one
    // wins.
    for (const pugi::xml_node& item : settings.children())
        if (item.type() == pugi::node_element) values[item.name()] = item.text().get();
    if (!accept(values)) {
        keepUnreadableFileAside(path, "settings out of range");
        return std::nullopt;
    }
    return values;
}

bool writeCompressionSettings(const std::string& path, const char* root, const CompressionSettingValues& values)
{
    pugi::xml_document document;
    addXMLDeclaration(document);
    pugi::xml_node settings = document.append_child(root);
    // The reader does not look at this attribute; it collects child elements only.
    settings.append_attribute("version") = 1;
    for (const auto& [key, value] : values)
        settings.append_child(key.c_str()).text().set(value.c_str());
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return writeXMLFileAtomically(document, path);  // a failure is reported there
}

std::optional<int> settingInteger(const CompressionSettingValues& values, const std::string& key, int minimum,
                                  int maximum)
{
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    const std::string& text = found->second;
    int value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "24 bit", "+24" and an empty text are refused, and a
    // number too large for int comes back as an error status.
    if (status != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

std::optional<double> settingReal(const CompressionSettingValues& values, const std::string& key, double minimum,
                                  double maximum)
{
    const auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    const char* text = found->second.c_str();
    char* end = nullptr;
    const double value = platform::strtodC(text, &end);
    // The negated form matters for NaN, which fails both comparisons and is therefore refused.
    if (end == text || *end != '\0' || !(value >= minimum && value <= maximum)) return std::nullopt;
    return value;
}

}  // namespace prasket
