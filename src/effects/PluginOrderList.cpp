/*
 * Keeps an ordered list of titles with tags and on/off flags, and stores it as XML. readPlugins
 * loads the saved rows, matches them by title against the registered ones and remembers the user's
 * path, which writePlugins needs before it can save. Each edit changes the rows in memory and then
 * goes through changed, which writes the file and tells the owner. Tags are never saved; they are
 * filled in anew at each merge.
 */
#include "effects/PluginOrderList.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/DebugLogger.h"
#include "core/UnreadableFile.h"
#include "core/XMLFiles.h"

namespace prasket {

namespace {

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    // The casts matter because tolower is undefined for negative values, which bytes of non-ASCII
    // titles have where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string PluginDataObject::description() const
{
    return "[Title: " + _title + ", Tag: " + std::to_string(int32_t(_tag)) + ", Enabled: " + (_enabled ? "1" : "0") +
           "]";
}

PluginOrderList::PluginOrderList(LogFunction log) : _log(std::move(log)) {}

std::vector<PluginDataObject> PluginOrderList::loadPlugins(const std::string& userPath,
                                                           const std::string& defaultPath) const
{
    pugi::xml_document document;
    bool opened = false;
    if (!userPath.empty()) {
        std::error_code error;
        const bool exists = std::filesystem::exists(userPath, error);
        // A default parse result counts as failure, so a missing file leads to the defaults; the
        // test on exists below keeps it from being reported as damaged.
        const pugi::xml_parse_result result = exists ? document.load_file(userPath.c_str()) : pugi::xml_parse_result();
        opened = exists && result;
        if (exists && !result) {
            log("Damaged plug-in list " + userPath + " (" + result.description() + "); using the default order.");
            keepUnreadableFileAside(userPath, result.description());
        }
    }
    if (!opened && !defaultPath.empty()) {
        document.reset();
        opened = bool(document.load_file(defaultPath.c_str()));
    }
    std::vector<PluginDataObject> rows;
    if (!opened) return rows;
    const pugi::xml_node root = document.document_element();
    if (std::string(root.name()) != "pluginlist") return rows;
    for (const pugi::xml_node plugin : root.children("plugin")) {
        const pugi::xml_attribute id = plugin.attribute("id");
        if (!id) continue;
        const pugi::xml_attribute enabled = plugin.attribute("enabled");
        // Tag 0 is a placeholder until readPlugins sets the current one. A missing attribute means
        // enabled, but any value other than "true", such as "1", means disabled.
        rows.emplace_back(id.value(), 0, !enabled || std::string(enabled.value()) == "true");
    }
    return rows;
}

void PluginOrderList::readPlugins(const std::string& userPath, const std::string& defaultPath,
                                  const std::vector<std::string>& allTitles, const std::vector<uint32_t>& allTags)
{
    // Later edits are saved here even when the rows came from the default file.
    _path = userPath;
    const std::vector<PluginDataObject> saved = loadPlugins(userPath, defaultPath);

    std::vector<PluginDataObject> available;
    for (size_t i = 0; i < allTitles.size() && i < allTags.size(); ++i)
        available.emplace_back(allTitles[i], allTags[i], true);
    // The stable sort leaves titles that differ only in case in the registry's order.
    std::stable_sort(available.begin(), available.end(), [](const PluginDataObject& a, const PluginDataObject& b) {
        return lessIgnoringCase(a.title(), b.title());
    });

    std::vector<PluginDataObject> rows;
    for (PluginDataObject row : saved) {
        const int index = indexOfTitle(row.title(), available);
        if (index < 0) continue;
        row.setTag(available[size_t(index)].tag());
        rows.push_back(row);
        // Removing each match leaves only new titles in available, and makes a title saved twice
        // but registered once appear once. Saved C, A, X with registered A, B, C gives C, A, B.
        available.erase(available.begin() + index);
    }
    rows.insert(rows.end(), available.begin(), available.end());
    _data = std::move(rows);
}

std::vector<uint32_t> PluginOrderList::enabledTagArray() const
{
    std::vector<uint32_t> tags;
    for (const PluginDataObject& row : _data)
        if (row.enabled()) tags.push_back(row.tag());
    return tags;
}

int PluginOrderList::indexOfTitle(const std::string& title, const std::vector<PluginDataObject>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].title() == title) return int(i);
    return -1;
}

void PluginOrderList::toggleEnabled(size_t row)
{
    if (row >= _data.size()) return;
    _data[row].setEnabled(!_data[row].enabled());
    changed();
}

void PluginOrderList::moveRows(const std::vector<size_t>& rows, size_t dropRow)
{
    // Emptied slots stay in place so that the remaining row numbers and dropRow keep their
    // meaning. Moving rows 0 and 2 of A B C D before row 3 leaves _ B _ D, then _ B _ A C D, and
    // so B A C D.
    std::vector<std::optional<PluginDataObject>> slots(_data.begin(), _data.end());
    std::vector<PluginDataObject> taken;
    for (size_t row : rows) {
        // A row listed twice finds its slot already empty and is taken once.
        if (row >= slots.size() || !slots[row]) continue;
        taken.push_back(*slots[row]);
        slots[row].reset();  // a placeholder until the taken rows are in
    }
    if (taken.empty()) return;
    // Any drop row past the end means the end of the list.
    dropRow = std::min(dropRow, slots.size());
    slots.insert(slots.begin() + ptrdiff_t(dropRow), taken.begin(), taken.end());
    _data.clear();
    for (const auto& slot : slots)
        if (slot) _data.push_back(*slot);
    changed();
}

bool PluginOrderList::writePlugins() const
{
    // Without a path there is nothing to save to, which counts as success.
    if (!_path) return true;
    pugi::xml_document document;
    addXMLDeclaration(document);
    pugi::xml_node root = document.append_child("pluginlist");
    for (const PluginDataObject& row : _data) {
        pugi::xml_node plugin = root.append_child("plugin");
        plugin.append_attribute("id") = row.title().c_str();
        plugin.append_attribute("enabled") = row.enabled() ? "true" : "false";
    }
    if (writeXMLFileAtomically(document, *_path)) return true;  // a failure is reported there too
    log("Error writing preset XML document...");
    return false;
}

void PluginOrderList::changed()
{
    // The result is not used: the edit holds in memory even if saving fails, so the action runs
    // either way.
    writePlugins();
    if (_changeAction) _changeAction();
}

void PluginOrderList::log(const std::string& message) const
{
    if (_log)
        _log(message);
    else
        DebugLogger::logMessage(message);
}

}  // namespace prasket
