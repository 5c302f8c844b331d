// The default values the transitions get at launch, before any preset file is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/EffectsServices.h"
#include "composition/CompositionPlugins.h"
#include "effects/TransitionVariableManager.h"
#include "platform/UserDefaults.h"
#include "render/TransitionUtils.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

// A composition used as a transition gets its value enabled (and its default) like a plug-in
// transition, so that its knob works the first time it is chosen.
TEST(TransitionDefaults, ACompositionUsedAsATransitionGetsItsDefaultValue)
{
    TransitionUtils::cleanTransitionUtils();
    const fs::path folder = test::TempHome::path() / "QCTransitions";
    fs::create_directories(folder);
    std::ofstream(folder / "Wipe.fs") << "/*{\"INPUTS\":[{\"NAME\":\"progress\",\"TYPE\":\"float\"}]}*/\n"
                                         "void main() { gl_FragColor = vec4(progress); }\n";
    QCPluginLoader loader;
    loader.loadPlugins({}, {folder.string()});
    const QCPluginGroup& compositions = *loader.pluginGroupTransitions();
    ASSERT_EQ(compositions.count(), 1u);
    const uint32_t tag = compositions.qcPluginTags()[0];

    platform::UserDefaults defaults((test::TempHome::path() / "prefs.conf").string());
    EffectsServices effects(test::TempHome::path().string(), defaults, nullptr, &compositions);
    const TransitionVariableManager* store = TransitionVariableManager::defaultManager();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->getTransitionValueEnabled(tag, 0));
    TransitionUtils::cleanTransitionUtils();
}

}  // namespace
}  // namespace prasket
