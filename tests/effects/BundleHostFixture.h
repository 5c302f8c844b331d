// The GL fixture of the bundle tests: every bundle of the build loaded through the plug-in
// loader, as the application loads them at launch, with each class and tag known by its name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "effects/BuiltInEffects.h"
#include "effects/EffectUtils.h"
#include "effects/PluginLoader.h"
#include "render/TransitionUtils.h"

namespace prasket::test {

class BundleHostTest : public EffectGLTest {
protected:
    void SetUp() override
    {
        EffectGLTest::SetUp();
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        registerBuiltInEffectTitles();
        loader.loadPluginsAtPath(std::string(PRASKET_BUILD_PLUGINS));
        ASSERT_TRUE(log.empty()) << log.front();
        for (const PluginGroup* group : {loader.pluginGroupFX().get(), loader.pluginGroupTransitions().get()})
            for (size_t i = 0; i < group->count(); ++i) {
                tags[group->pluginClassAtIndex(i)->name()] = group->tagAtIndex(i);
                pluginClasses[group->pluginClassAtIndex(i)->name()] = group->pluginClassAtIndex(i);
            }
    }
    // Subclasses free their unit controllers first.
    void TearDown() override
    {
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        EffectGLTest::TearDown();
    }

    std::vector<std::string> log;
    LoadedPluginClasses classes;
    PluginLoader loader{[this](const std::string& line) { log.push_back(line); }, &classes};
    std::map<std::string, uint32_t> tags;
    std::map<std::string, const PluginClass*> pluginClasses;
};

}  // namespace prasket::test
