// EffectUtils: the process-wide effect title registry. Every effect, built in or loaded, is
// named by its effect tag in the pop-ups, the effect stores and their files, the render records,
// presets, mappings and the FX sequencer; the registry hands out these tags and maps a tag to its
// title and to the unit class that draws it (none for tag 0, "None").
//
// Tags are handed out in registration order: the first title gets 0, every later one the
// largest tag so far + 1. The application registers the built-in effects first, so they keep
// tags 0 to 29 on every launch; plug-ins and compositions follow in loading order, so titles,
// not tags, identify them across launches.
//
// Filled on the main thread during launch, before the display link starts, and only read
// afterwards, so it takes no lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/PrasketPlugin.h"

namespace prasket {

class EffectUtils {
public:
    static constexpr uint32_t kNumBuiltInEffects = 30;
    // The built-in effect titles by tag, "None" first.
    static const std::array<const char*, kNumBuiltInEffects>& builtInTitles();

    static EffectUtils& sharedEffectUtils();
    // Releases the registry (at quit); the next sharedEffectUtils makes an empty one.
    static void cleanEffectUtils();

    // Registers the title (and the class when given) under the next tag and answers it. No
    // check for a title already present: loaders ask titleExists first.
    uint32_t addTitle(const std::string& title, const PluginClass* unitClass);
    std::optional<std::string> getTitleForTag(uint32_t tag) const;
    // 0 for a title that no tag has, the same as for "None".
    uint32_t getTagForTitle(const std::string& title) const;
    const PluginClass* classForTag(uint32_t tag) const;
    bool titleExists(const std::string& title) const;
    // The largest registered tag, 0 when empty.
    uint32_t getMaxTag() const;
    // Parallel lists: element i of one belongs to element i of the other.
    std::vector<std::string> allTitles() const;
    std::vector<uint32_t> allTags() const;

private:
    std::map<uint32_t, std::string> _effectMap;
    std::map<uint32_t, const PluginClass*> _effectClassMap;
};

}  // namespace prasket
