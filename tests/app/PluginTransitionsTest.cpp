// Plug-in transitions at launch: their default value goes into the transition store and each
// gets a random-transition row under its title with a user default that starts ticked.
#include <gtest/gtest.h>

#include "app/EffectsServices.h"
#include "effects/EffectUtils.h"
#include "effects/TransitionVariableManager.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

// Builds plug-in classes from plain callables and checks what constructing EffectsServices makes
// of a group of them. Titles are added first, since the tag each one gets files its class in the
// group; the services object then fills the shared transition store and the random-transition
// rows, which the test reads back by tag and by preference key.
PluginClass transitionClass(const char* className, uint32_t (*numParameters)())
{
    PluginClass c;
    c.className = className;
    c.conformsToPrasketPlugin = true;
    c.conformsToTransitionPlugin = true;
    c.name = [] { return std::string("unused"); };
    c.numParameters = numParameters;
    // Index 0 answers 0.7 even for a class that reports no parameters, so only the parameter count
    // can keep its value out of the store.
    c.defaultParameter = [](uint32_t index) { return index == 0 ? 0.7 : 0.0; };
    c.SDKVersion = [] { return uint32_t(0x110); };
    return c;
}

TEST(PluginTransitionsTest, DefaultValuesAndRandomRows)
{
    // Titles left over from an earlier test could shift the tags, and the checks below use 31 and
    // 32 literally.
    TransitionUtils::cleanTransitionUtils();
    EffectUtils::cleanEffectUtils();
    PluginClass withValue = transitionClass("WithValuePlugin", [] { return uint32_t(1); });
    withValue.name = [] { return std::string("With Value"); };
    PluginClass withoutValue = transitionClass("WithoutValuePlugin", [] { return uint32_t(0); });
    withoutValue.name = [] { return std::string("Without Value"); };
    PluginGroup group;
    TransitionUtils& titles = TransitionUtils::sharedTransitionUtils();
    // The group is handed addresses, so the classes are declared before it and outlive it.
    group.addPluginClass(&withValue, titles.addTitle("With Value"));
    group.addPluginClass(&withoutValue, titles.addTitle("Without Value"));
    ASSERT_EQ(group.tagAtIndex(0), 31u);

    platform::UserDefaults defaults((test::TempHome::path() / "prefs.conf").string());
    {
        // Scoped so that the services are gone before the shared titles are cleaned up at the end.
        EffectsServices effects(test::TempHome::path().string(), defaults, &group);
        const TransitionVariableManager* store = TransitionVariableManager::defaultManager();
        EXPECT_TRUE(store->getTransitionValueEnabled(31, 0));
        EXPECT_EQ(store->getTransitionValue(31, 0), 178u);  // 0.7 x 255, truncated
        EXPECT_FALSE(store->getTransitionValueEnabled(32, 0));

        std::vector<RandomTransitionTable::Row> plugins;
        // The table can hold other rows too; a match at position 0 keeps just the keys that start
        // with this prefix, in table order.
        for (const auto& row : effects.randomTransitionTable().rows())
            if (row.userDefaultKey.rfind("randomTransitionClass", 0) == 0) plugins.push_back(row);
        ASSERT_EQ(plugins.size(), 2u);
        EXPECT_EQ(plugins[0].title, "With Value");
        EXPECT_EQ(plugins[0].userDefaultKey, "randomTransitionClassWithValuePlugin");
        EXPECT_TRUE(plugins[0].enabled);
        EXPECT_EQ(plugins[1].userDefaultKey, "randomTransitionClassWithoutValuePlugin");
        EXPECT_TRUE(defaults.boolForKey("randomTransitionClassWithoutValuePlugin"));
    }
    TransitionUtils::cleanTransitionUtils();
}

}  // namespace
}  // namespace prasket
