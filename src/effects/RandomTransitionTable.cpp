/*
 * Keeps the list of transitions that may be drawn at random and hands them out in cycles.
 * addBuiltInTransitions fills the rows through addTransition, which reads each check box from the
 * user defaults. A pick takes two calls: enabledTagArray gives the candidates and selectedTag
 * strikes out the one chosen. Adding a row or changing a check box clears remainingTagArray, and
 * an empty array is the signal to refill it from the ticked rows.
 */
#include "effects/RandomTransitionTable.h"

#include <algorithm>

#include "platform/UserDefaults.h"

namespace prasket {

const std::vector<RandomTransitionTable::BuiltInRow>& RandomTransitionTable::builtInRows()
{
    // Tags are not positions: Slide is at index 9 but carries tag 6. The key strings name stored
    // preferences, so renaming one loses the user's tick.
    static const std::vector<BuiltInRow> rows = {
        {"Dissolve", "randomDissolve", 1},
        {"Difference", "randomDifference", 2},
        {"Multiply", "randomMultiply", 3},
        {"Minimum", "randomMinimum", 4},
        {"Maximum", "randomMaximum", 5},
        {"Fade To Black", "randomFadeInOut", 17},
        {"RGB", "randomRGB", 14},
        {"Luma Key Black", "randomLumaKeyBlack", 15},
        {"Luma Key White", "randomLumaKeyWhite", 16},
        {"Slide", "randomSlide", 6},
        {"Wipe H", "randomWipeH", 9},
        {"Wipe V", "randomWipeV", 10},
        {"Iris", "randomIris", 26},
        {"Squeeze H", "randomSqueezeH", 23},
        {"Squeeze V", "randomSqueezeV", 24},
        {"Cube", "randomCubeH", 18},
        {"Flip H", "randomFlipH", 12},
        {"Flip V", "randomFlipV", 13},
        {"Grid", "randomGrid", 19},
        {"Grid 2", "randomGrid2", 20},
        {"Grid 3", "randomGrid3", 21},
        {"Strobe", "randomStrobe", 25},
        {"Switch", "randomSwitch", 22},
        {"Cut", "randomCut", 8},
        {"Hold", "randomHold", 7},
    };
    return rows;
}

RandomTransitionTable::RandomTransitionTable(platform::UserDefaults* defaults) : _defaults(defaults) {}

platform::UserDefaults& RandomTransitionTable::defaults() const
{
    return _defaults ? *_defaults : platform::UserDefaults::standardUserDefaults();
}

void RandomTransitionTable::addTransition(const std::string& title, const std::string& userDefaultKey, uint32_t tag)
{
    if (title.empty() || userDefaultKey.empty()) return;
    // The preference is read before _lock is taken, so the store cannot hold up the frame loop.
    const bool enabled = defaults().boolForKey(userDefaultKey);
    std::lock_guard lock(_lock);
    _rows.push_back(Row{enabled, title, userDefaultKey, tag});
    remainingTagArray.clear();
}

void RandomTransitionTable::addBuiltInTransitions()
{
    for (const BuiltInRow& row : builtInRows())
        addTransition(row.title, row.key, row.tag);
}

std::vector<uint32_t> RandomTransitionTable::enabledTagArray()
{
    std::lock_guard lock(_lock);
    // With tags 1, 2 and 3 ticked, picking 2 leaves 1 and 3; once these are struck out the next
    // call refills all three, so the last pick of one cycle may come first in the next.
    if (remainingTagArray.empty())
        for (const Row& row : _rows)
            if (row.enabled) remainingTagArray.push_back(row.tag);
    return remainingTagArray;
}

void RandomTransitionTable::selectedTag(uint32_t tag)
{
    std::lock_guard lock(_lock);
    std::erase(remainingTagArray, tag);
}

void RandomTransitionTable::refreshRemaining()
{
    std::lock_guard lock(_lock);
    remainingTagArray.clear();
}

std::vector<RandomTransitionTable::Row> RandomTransitionTable::rows() const
{
    std::lock_guard lock(_lock);
    return _rows;
}

size_t RandomTransitionTable::numberOfRows() const
{
    std::lock_guard lock(_lock);
    return _rows.size();
}

void RandomTransitionTable::setEnabled(size_t row, bool enabled)
{
    std::string key;
    {
        std::lock_guard lock(_lock);
        if (row >= _rows.size()) return;
        _rows[row].enabled = enabled;
        // The key is copied so that setBool can run after _lock is released.
        key = _rows[row].userDefaultKey;
        remainingTagArray.clear();
    }
    defaults().setBool(enabled, key);
}

}  // namespace prasket
