// The transition title registry and the transition curves.
//
// TransitionUtils maps transition tags to titles: the 31 built-in titles under tags 0 to 30 and
// "Random" under 0xFFFF, then every plug-in and composition transition after them. Menus,
// presets, recordings and the plug-in loaders name transitions through it. The application and
// the loaders add titles on the main thread during start-up, before the display link starts;
// afterwards every thread only reads it, so it takes no lock. The shared instance is made at
// launch on the main thread (its creation is guarded all the same) and cleaned at quit, after
// the display link has stopped.
//
// TransitionCurveValue turns the crossfader position into the weights the transitions draw with.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace prasket {

constexpr uint32_t kRandomTransitionTag = 0xFFFF;

// Curve types: 0 falls from 1 to 0, 1 rises, 2 falls to 0 at the middle, 3 peaks at the middle,
// 4 rises from the middle; any other type is 0.5. The result is clamped to 0..1.
float TransitionCurveValue(float position, uint32_t curveType);

class TransitionUtils {
public:
    static TransitionUtils& sharedTransitionUtils();
    // Whether the shared instance exists now.
    static bool sharedTransitionUtilsExists();
    // Forgets the registry (at quit); the next sharedTransitionUtils makes a fresh one.
    static void cleanTransitionUtils();

    // The built-in entries.
    TransitionUtils();

    std::optional<std::string> getTitleForTag(uint32_t tag) const;
    // 0 ("None") for a title that is not registered.
    uint32_t getTagForTitle(const std::string& title) const;
    bool titleExists(const std::string& title) const;
    // Registers the title under getMaxTag() + 1 without looking for it first; answers the tag.
    uint32_t addTitle(const std::string& title);
    // The largest tag other than 0xFFFF, 0 when there is none.
    uint32_t getMaxTag() const;
    std::vector<std::string> allTitles() const;
    std::vector<uint32_t> allTags() const;

private:
    std::map<uint32_t, std::string> _transitionMap;
};

}  // namespace prasket
