// The plug-in loader over real bundle folders made by the build: which bundles it accepts under
// which tags, what it logs for the ones it refuses, the folders it scans, and the output
// plug-in's acceptance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effects/BuiltInEffects.h"
#include "effects/EffectUtils.h"
#include "effects/PluginLoader.h"
#include "platform/StandardPaths.h"
#include "render/TransitionUtils.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

std::string testBundle(const std::string& name)
{
    return std::string(PRASKET_TEST_BUNDLES) + "/" + name + ".plugin";
}

class PluginLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
        registerBuiltInEffectTitles();
    }
    void TearDown() override
    {
        EffectUtils::cleanEffectUtils();
        TransitionUtils::cleanTransitionUtils();
    }

    // Messages logged since the last call.
    std::vector<std::string> takeLog() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    LoadedPluginClasses classes;
    PluginLoader loader{[this](const std::string& line) { log.push_back(line); }, &classes};
};

TEST_F(PluginLoaderTest, AcceptsOrRefusesEachBundleWithItsMessage)
{
    auto error = [](const std::string& bundle, const std::string& text) {
        return "Plug-In Error [" + testBundle(bundle) + "]: " + text;
    };
    const std::string notConforming = "The plug-in does not conform to the Prasket plug-in protocol.";
    const std::string notAnObject = "The plug-in is not a sub-class of NSObject.";
    struct Case {
        std::string bundle;
        std::vector<std::string> messages;
    };
    // In this order: later bundles meet the classes and titles of the earlier ones.
    const std::vector<Case> cases = {
        // Its executable names another bundle's library: not loaded, so that class stays free.
        {"Escaping", {error("Escaping", notConforming), error("Escaping", notAnObject)}},
        {"LoaderEffect", {}},
        {"LoaderTransition", {}},
        {"NewerSDK", {error("NewerSDK", "The plug-in uses an unsupported version of the plug-in SDK (0x121).")}},
        {"NoEntry", {error("NoEntry", notConforming), error("NoEntry", notAnObject)}},
        {"NoPrincipalClass",
         {error("NoPrincipalClass", "Unable to get principal class string from bundle (NSPrincipalClass).")}},
        {"DuplicateClass",
         {error("DuplicateClass",
                "Unable to get class from principal class string (NSPrincipalClass, NSClassFromString).")}},
        {"SameTitle", {error("SameTitle", "An effect plug-in with the name Loader Effect already exists.")}},
        // Conforms to both: its title is taken among effects but free among transitions.
        {"BothProtocols", {}},
        {"Neither",
         {error("Neither", "The plug-in does not conform to either the effect or transition plug-in protocol.")}},
        {"WrongClass", {error("WrongClass", notConforming), error("WrongClass", notAnObject)}},
        {"NotAnObject", {error("NotAnObject", notConforming), error("NotAnObject", notAnObject)}},
        // Claims the protocol but lacks an operation the host would call.
        {"NoName", {error("NoName", notConforming)}},
        {"OutputValid", {error("OutputValid", notConforming)}},
        {"Missing", {}},  // no such folder: nothing to open, nothing logged
    };
    for (const Case& c : cases) {
        loader.activatePlugin(testBundle(c.bundle));
        EXPECT_EQ(takeLog(), c.messages) << c.bundle;
    }

    const PluginGroup& effects = *loader.pluginGroupFX();
    ASSERT_EQ(effects.count(), 1u);
    EXPECT_STREQ(effects.pluginClassAtIndex(0)->className, "LoaderEffectPlugin");
    EXPECT_EQ(effects.tagAtIndex(0), 30u);
    EXPECT_EQ(EffectUtils::sharedEffectUtils().getTagForTitle("Loader Effect"), 30u);
    EXPECT_EQ(EffectUtils::sharedEffectUtils().classForTag(30), effects.pluginClassAtIndex(0));

    const PluginGroup& transitions = *loader.pluginGroupTransitions();
    ASSERT_EQ(transitions.count(), 2u);
    EXPECT_STREQ(transitions.pluginClassAtIndex(0)->className, "LoaderTransitionPlugin");
    EXPECT_EQ(transitions.tagAtIndex(0), 31u);
    EXPECT_STREQ(transitions.pluginClassAtIndex(1)->className, "BothProtocolsPlugin");
    EXPECT_EQ(transitions.tagAtIndex(1), 32u);
    EXPECT_EQ(TransitionUtils::sharedTransitionUtils().getTitleForTag(32), "Loader Effect");
}

TEST_F(PluginLoaderTest, ScansOnlyFoldersOfTheExactExtension)
{
    const fs::path folder = fs::temp_directory_path() / ("prasket-plugins-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::create_directory_symlink(testBundle("LoaderEffect"), folder / "LoaderEffect.plugin");
    fs::create_directory_symlink(testBundle("LoaderTransition"), folder / "LoaderTransition.PLUGIN");
    fs::create_directory_symlink(testBundle("NewerSDK"), folder / "NewerSDK.plugin.off");

    loader.loadPluginsAtPath(std::nullopt);
    loader.loadPluginsAtPath((folder / "missing").string());
    loader.loadPluginsAtPath(folder.string());
    fs::remove_all(folder);

    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(loader.pluginGroupFX()->count(), 1u);
    EXPECT_EQ(loader.pluginGroupTransitions()->count(), 0u);
}

// The user's folders come before the build's own bundles; a bundle found twice is accepted from
// the first folder and refused from the later one.
TEST_F(PluginLoaderTest, UserFoldersComeFirstAndTheBuildsBundlesAreFound)
{
    const std::vector<std::string> folders = PluginLoader::pluginFolders();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], platform::settingsFolder() + "/Plug-Ins");
    EXPECT_EQ(folders[1], platform::applicationSupportFolder() + "/Plug-Ins");
    EXPECT_EQ(fs::canonical(folders[2]), fs::canonical(PRASKET_BUILD_PLUGINS));

    fs::create_directories(folders[1]);
    const std::string userCopy = folders[1] + "/Tolvenna.plugin";
    fs::create_directory_symlink(folders[2] + "/Tolvenna.plugin", userCopy);
    loader.loadPlugins();

    std::vector<std::string> titles;
    for (uint32_t tag : loader.pluginGroupFX()->pluginTags())
        titles.push_back(*EffectUtils::sharedEffectUtils().getTitleForTag(tag));
    std::sort(titles.begin(), titles.end());
    // Each of the build's effect bundles once, the user's copy standing for the build's.
    for (const char* title : {"Amberlune", "Calvorin", "Tolvenna", "Trontessa", "Ilvoreth", "Zadir"})
        EXPECT_EQ(std::count(titles.begin(), titles.end(), title), 1) << title;
    EXPECT_EQ(std::adjacent_find(titles.begin(), titles.end()), titles.end());
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"Plug-In Error [" + folders[2] +
                                                   "/Tolvenna.plugin]: Unable to get class from principal class "
                                                   "string (NSPrincipalClass, NSClassFromString)."}));
}

TEST_F(PluginLoaderTest, OutputPluginIsAcceptedUpToItsSDKVersionWithoutMessages)
{
    const PluginClass* output = loadOutputPluginClass(testBundle("OutputValid"), &classes);
    ASSERT_NE(output, nullptr);
    EXPECT_STREQ(output->className, "OutputValidPlugin");
    EXPECT_EQ(loadOutputPluginClass(testBundle("OutputValid"), &classes), nullptr);  // already loaded
    EXPECT_EQ(loadOutputPluginClass(testBundle("OutputNewer"), &classes), nullptr);
    EXPECT_EQ(loadOutputPluginClass(testBundle("LoaderEffect"), &classes), nullptr);
    EXPECT_EQ(loadOutputPluginClass(testBundle("NotAnObject"), &classes), nullptr);
    EXPECT_EQ(loadOutputPluginClass(testBundle("Missing"), &classes), nullptr);
}

}  // namespace
}  // namespace prasket::test
