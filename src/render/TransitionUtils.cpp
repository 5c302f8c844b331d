/*
 * Keeps the tag-to-title map behind one shared instance and computes the transition curves, which
 * use none of that state. The constructor fills in the built-in titles and addTitle extends them
 * upwards from the largest tag. Lookups by tag use the map's key, while lookups by title scan it
 * in ascending tag order.
 */
#include "render/TransitionUtils.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace prasket {

namespace {

// The position in this array is the tag: "Dissolve" is 1 and "Stay Reverse" 30. Inserting or
// reordering an entry would shift the tags after it.
const char* const kBuiltInTitles[] = {
    "None",         "Dissolve", "Difference", "Multiply",        "Minimum",          "Maximum",
    "Slide",        "Hold",     "Cut",        "Wipe H",          "Wipe V",           "Stay",
    "Flip H",       "Flip V",   "RGB",        "Luma Key Black",  "Luma Key White",   "Fade To Black",
    "Cube",         "Grid",     "Grid 2",     "Grid 3",          "Switch",           "Squeeze H",
    "Squeeze V",    "Strobe",   "Iris",       "Background Left", "Background Right", "Background",
    "Stay Reverse",
};

// The shared registry: made under the lock, then read through the published pointer without it.
std::mutex sharedLock;
std::unique_ptr<TransitionUtils> sharedInstance;  // guarded by sharedLock
std::atomic<TransitionUtils*> sharedPublished{nullptr};

}  // namespace

float TransitionCurveValue(float x, uint32_t curveType)
{
    float value;
    switch (curveType) {
        case 0:
            value = 1.0f - x;
            break;
        case 1:
            value = x;
            break;
        case 2:
            value = (0.5f - x) * 2.0f;
            break;
        case 3:
            // Both halves meet at 1: 0.25 gives 0.5, 0.5 gives 1 and 0.75 gives 0.5.
            value = x < 0.5f ? 2.0f * x : (0.5f - (x - 0.5f)) * 2.0f;
            break;
        case 4:
            value = (x - 0.5f) * 2.0f;
            break;
        default:
            value = 0.5f;
            break;
    }
    // The clamp makes the flat half of types 2 and 4: type 2 at 0.75 computes -0.5 and answers 0.
    return std::max(0.0f, std::min(1.0f, value));
}

TransitionUtils& TransitionUtils::sharedTransitionUtils()
{
    if (TransitionUtils* shared = sharedPublished.load(std::memory_order_acquire)) return *shared;
    std::lock_guard guard(sharedLock);
    // Checked again under the lock, since another thread may have made the instance after the
    // first load. The release store comes after construction, so a thread that sees the pointer
    // also sees the filled map.
    if (!sharedInstance) {
        sharedInstance = std::make_unique<TransitionUtils>();
        sharedPublished.store(sharedInstance.get(), std::memory_order_release);
    }
    return *sharedInstance;
}

bool TransitionUtils::sharedTransitionUtilsExists()
{
    return sharedPublished.load(std::memory_order_acquire) != nullptr;
}

void TransitionUtils::cleanTransitionUtils()
{
    std::lock_guard guard(sharedLock);
    // Unpublished before it is freed, so that new callers go to the lock. References handed out
    // earlier dangle after the reset.
    sharedPublished.store(nullptr, std::memory_order_release);
    sharedInstance.reset();
}

TransitionUtils::TransitionUtils()
{
    uint32_t tag = 0;
    for (const char* title : kBuiltInTitles)
        _transitionMap.emplace(tag++, title);
    _transitionMap.emplace(kRandomTransitionTag, "Random");
}

std::optional<std::string> TransitionUtils::getTitleForTag(uint32_t tag) const
{
    const auto entry = _transitionMap.find(tag);
    if (entry == _transitionMap.end()) return std::nullopt;
    return entry->second;
}

uint32_t TransitionUtils::getTagForTitle(const std::string& title) const
{
    for (const auto& [tag, entryTitle] : _transitionMap)
        if (entryTitle == title) return tag;
    // The same answer as for "None" itself; titleExists tells the two apart.
    return 0;
}

bool TransitionUtils::titleExists(const std::string& title) const
{
    return std::any_of(_transitionMap.begin(), _transitionMap.end(),
                       [&](const auto& entry) { return entry.second == title; });
}

uint32_t TransitionUtils::addTitle(const std::string& title)
{
    const uint32_t tag = getMaxTag() + 1;
    _transitionMap[tag] = title;
    return tag;
}

uint32_t TransitionUtils::getMaxTag() const
{
    uint32_t maxTag = 0;
    // Counting "Random" would make the next added tag 65536; without it the first title added to
    // the built-ins gets 31.
    for (const auto& entry : _transitionMap)
        if (entry.first != kRandomTransitionTag) maxTag = std::max(maxTag, entry.first);
    return maxTag;
}

std::vector<std::string> TransitionUtils::allTitles() const
{
    std::vector<std::string> titles;
    for (const auto& entry : _transitionMap)
        titles.push_back(entry.second);
    return titles;
}

// Runs in the same ascending order as allTitles, so equal indexes match while no title is added
// between the calls.
std::vector<uint32_t> TransitionUtils::allTags() const
{
    std::vector<uint32_t> tags;
    for (const auto& entry : _transitionMap)
        tags.push_back(entry.first);
    return tags;
}

}  // namespace prasket
