// RandomTransitionTable: the model of the preferences table that lists every transition the
// Random transition may pick, each with a check box kept as a boolean user default (one key per
// transition). It also keeps the allowed transitions not yet picked in the current cycle, so
// that Random shows every allowed transition once before it repeats one. The preferences window
// shows it as a table (a view over rows(), with setEnabled for the check boxes).
//
// Threads: the rows and check boxes change on the main thread; the frame loop picks from it on
// the display-link thread (enabledTagArray, selectedTag). _lock guards every field; it is held
// only for a copy or a scan of at most a few dozen tags and never around anything that blocks.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace prasket {

namespace platform {
class UserDefaults;
}

class RandomTransitionTable {
public:
    struct Row {
        bool enabled;
        std::string title;
        std::string userDefaultKey;
        uint32_t tag;
    };

    // The built-in rows in table order: title, user-default key, tag. Stay, Stay Reverse and
    // the Background transitions have no row and are never picked.
    struct BuiltInRow {
        const char* title;
        const char* key;
        uint32_t tag;
    };
    static const std::vector<BuiltInRow>& builtInRows();

    // The check boxes are read from and written to `defaults` (the standard store unless given).
    explicit RandomTransitionTable(platform::UserDefaults* defaults = nullptr);

    // Appends a row whose check box is the key's current user default and starts a new cycle;
    // ignored when the title or the key is empty.
    void addTransition(const std::string& title, const std::string& userDefaultKey, uint32_t tag);
    // The built-in rows.
    void addBuiltInTransitions();
    // The allowed tags not yet picked in this cycle; an exhausted cycle is first refilled with
    // every ticked row, in row order. Empty when no row is ticked.
    std::vector<uint32_t> enabledTagArray();
    // Takes the tag (every entry of it) out of the current cycle; an unknown tag changes nothing.
    void selectedTag(uint32_t tag);
    // Starts a new cycle at the next pick.
    void refreshRemaining();

    // The table's rows and its one editable column.
    std::vector<Row> rows() const;
    size_t numberOfRows() const;
    // Ticks or unticks a row: the user default follows and a new cycle starts.
    void setEnabled(size_t row, bool enabled);

private:
    platform::UserDefaults& defaults() const;

    platform::UserDefaults* _defaults;
    mutable std::mutex _lock;
    std::vector<Row> _rows;
    std::vector<uint32_t> remainingTagArray;
};

}  // namespace prasket
