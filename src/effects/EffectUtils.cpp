/*
 * Keeps titles and unit classes in two maps under the same tags, behind one shared instance that
 * is made on first use. addTitle is the only method that writes; lookups by tag are map finds,
 * while lookups by title scan in tag order, so the lowest tag wins when a title was added twice.
 */
#include "effects/EffectUtils.h"

#include <memory>

namespace prasket {

namespace {

std::unique_ptr<EffectUtils>& sharedInstance()
{
    static std::unique_ptr<EffectUtils> instance;
    return instance;
}

}  // namespace

const std::array<const char*, EffectUtils::kNumBuiltInEffects>& EffectUtils::builtInTitles()
{
    // A title's position is the tag it gets when the list is registered first and in this order,
    // so a title inserted in the middle would shift all tags behind it.
    static const std::array<const char*, kNumBuiltInEffects> titles = {
        "None",        "Invert",      "Hue",           "Kaleidoscope", "Sepia Tone",  "Zoom Blur",  "Saturation",
        "Brightness",  "Contrast",    "Gamma",         "Posterize",    "Tile/Rotate", "Edges",      "Pixellate",
        "Motion Blur", "Bump",        "Circle Splash", "Zoom",         "LED",         "RGB Offset", "Film Projector",
        "Rotate",      "Colour Tone", "Zoom Feedback", "Strobe",       "RGB Delay",   "Crop",       "Strips",
        "Scale",       "Sharpen",
    };
    return titles;
}

EffectUtils& EffectUtils::sharedEffectUtils()
{
    auto& instance = sharedInstance();
    if (!instance) instance = std::make_unique<EffectUtils>();
    return *instance;
}

void EffectUtils::cleanEffectUtils()
{
    // References taken earlier from sharedEffectUtils dangle after this.
    sharedInstance().reset();
}

uint32_t EffectUtils::addTitle(const std::string& title, const PluginClass* unitClass)
{
    // getMaxTag answers 0 both for an empty registry and for one that holds only tag 0, so the
    // empty case is tested here; otherwise the first title would get 1.
    const uint32_t tag = _effectMap.empty() ? 0 : getMaxTag() + 1;
    _effectMap[tag] = title;
    // Without a class there is no entry, and classForTag answers null as for an unknown tag.
    if (unitClass) _effectClassMap[tag] = unitClass;
    return tag;
}

std::optional<std::string> EffectUtils::getTitleForTag(uint32_t tag) const
{
    const auto entry = _effectMap.find(tag);
    if (entry == _effectMap.end()) return std::nullopt;
    return entry->second;
}

uint32_t EffectUtils::getTagForTitle(const std::string& title) const
{
    for (const auto& [tag, entryTitle] : _effectMap)
        if (entryTitle == title) return tag;
    return 0;
}

const PluginClass* EffectUtils::classForTag(uint32_t tag) const
{
    const auto entry = _effectClassMap.find(tag);
    return entry == _effectClassMap.end() ? nullptr : entry->second;
}

bool EffectUtils::titleExists(const std::string& title) const
{
    for (const auto& entry : _effectMap)
        if (entry.second == title) return true;
    return false;
}

uint32_t EffectUtils::getMaxTag() const
{
    return _effectMap.empty() ? 0 : _effectMap.rbegin()->first;
}

std::vector<std::string> EffectUtils::allTitles() const
{
    std::vector<std::string> titles;
    for (const auto& entry : _effectMap)
        titles.push_back(entry.second);
    return titles;
}

std::vector<uint32_t> EffectUtils::allTags() const
{
    std::vector<uint32_t> tags;
    for (const auto& entry : _effectMap)
        tags.push_back(entry.first);
    return tags;
}

}  // namespace prasket
