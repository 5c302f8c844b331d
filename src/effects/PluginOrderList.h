// The user's order of the effect and transition menus: which registered titles are listed and
// in which order, stored in EffectList.xml and TransitionList.xml of the settings folder with
// defaults in the resources. Rows are matched by title, because the tags of plug-ins and
// compositions change from one launch to the next.
//
// File: <pluginlist> with one <plugin id="title" enabled="true|false"/> per row, in row order.
//
// Main thread only; the menus built from enabledTagArray are handed to the frame loop by the
// caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace prasket {

class PluginDataObject {
public:
    PluginDataObject(std::string title, uint32_t tag, bool enabled)
        : _title(std::move(title)), _tag(tag), _enabled(enabled)
    {
    }
    // "[Title: %@, Tag: %d, Enabled: %d]"
    std::string description() const;
    const std::string& title() const { return _title; }
    uint32_t tag() const { return _tag; }
    void setTag(uint32_t tag) { _tag = tag; }
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    bool operator==(const PluginDataObject&) const = default;

private:
    std::string _title;
    uint32_t _tag;
    bool _enabled;
};

class PluginOrderList {
public:
    using LogFunction = std::function<void(const std::string&)>;
    // Messages go to the program's log unless another function is given.
    explicit PluginOrderList(LogFunction log = {});

    void setChangeAction(std::function<void()> action) { _changeAction = std::move(action); }

    // The saved rows of the user's file, else of the default file, else none; a file whose root
    // is not <pluginlist> gives none. A user file that exists but cannot be parsed is reported
    // and kept aside, so that the next write does not destroy it.
    std::vector<PluginDataObject> loadPlugins(const std::string& userPath, const std::string& defaultPath) const;
    // Merges the saved rows with the registry's titles: saved rows in their order with their
    // current tags (rows of titles no longer registered dropped), then the new titles sorted
    // case-insensitively, enabled. Writes nothing.
    void readPlugins(const std::string& userPath, const std::string& defaultPath,
                     const std::vector<std::string>& allTitles, const std::vector<uint32_t>& allTags);

    const std::vector<PluginDataObject>& rows() const { return _data; }
    // Tags of the enabled rows, in row order.
    std::vector<uint32_t> enabledTagArray() const;
    static int indexOfTitle(const std::string& title, const std::vector<PluginDataObject>& rows);

    // The user's edits; each writes the file and runs the change action. A row outside the list
    // changes nothing.
    void toggleEnabled(size_t row);
    // Moves the rows, in the order given, to stand before the drop row (counted before they are
    // taken out); rows outside the list are ignored.
    void moveRows(const std::vector<size_t>& rows, size_t dropRow);

    // Saves the rows to the user's file; nothing before readPlugins. False when writing failed
    // (logged); the rows in memory stay in effect.
    bool writePlugins() const;

private:
    void changed();
    void log(const std::string& message) const;

    LogFunction _log;
    std::vector<PluginDataObject> _data;
    std::optional<std::string> _path;
    std::function<void()> _changeAction;
};

}  // namespace prasket
