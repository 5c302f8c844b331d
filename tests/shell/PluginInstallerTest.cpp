// Installing an opened plug-in bundle into the user's plug-in folder, with real folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/PluginInstaller.h"
#include "support/TempHome.h"

namespace prasket::shell {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing copy shows up as a failed
// comparison.
std::string readText(const fs::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class PluginInstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::TempHome::path() / "install";
        // The tests share this tree, so it is emptied first. The plug-in folder is deliberately
        // not created: the first install has to make it.
        fs::remove_all(root);
        folder = root / "Plug-Ins";
        downloads = root / "Downloads";
        fs::create_directories(downloads);
        // The callbacks read the fixture's members when they are called, so a test can change the
        // answer between two installs.
        answers.replaceExisting = [this] {
            ++questions;
            return replace;
        };
        answers.alert = [this](const std::string& title, const std::string&) { alerts.push_back(title); };
    }
    // A bundle folder with one file whose text tells the copies apart.
    fs::path makeBundle(const std::string& name, const std::string& text, const fs::path& where)
    {
        const fs::path bundle = where / name;
        fs::create_directories(bundle / "Contents");
        std::ofstream(bundle / "Contents" / "Info.plist") << text;
        return bundle;
    }
    PluginInstallResult install(const fs::path& path) { return installPluginBundle(path, folder, answers); }

    fs::path root, folder, downloads;
    PluginInstallAnswers answers;
    bool replace = false;
    int questions = 0;
    std::vector<std::string> alerts;
};

TEST_F(PluginInstallerTest, ABundleIsCopiedIntoTheFolderAndOtherFilesAreRefused)
{
    const PluginInstallResult result = install(makeBundle("Glow.PLUGIN", "new", downloads));
    EXPECT_TRUE(result.installed) << "the extension is compared without regard to case";
    EXPECT_EQ(readText(folder / "Glow.PLUGIN" / "Contents" / "Info.plist"), "new");
    EXPECT_NE(result.message.find("Glow.PLUGIN has been installed"), std::string::npos);

    std::ofstream(downloads / "Wave.fs") << "composition";
    EXPECT_FALSE(install(downloads / "Wave.fs").installed);
    // The source is already where it would be copied to. That is refused quietly, with neither a
    // question nor an alert.
    EXPECT_FALSE(install(folder / "Glow.PLUGIN").installed) << "already in the plug-in folder";
    EXPECT_EQ(questions, 0);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(PluginInstallerTest, AnInstalledBundleIsReplacedOnlyWhenTheUserSaysSo)
{
    makeBundle("Glow.plugin", "old", folder);
    const fs::path incoming = makeBundle("Glow.plugin", "new", downloads);
    // A refusal must leave both sides untouched: the old copy stays installed, and the same
    // incoming bundle is used again for the second try.
    replace = false;
    EXPECT_FALSE(install(incoming).installed);
    EXPECT_EQ(readText(folder / "Glow.plugin" / "Contents" / "Info.plist"), "old");
    replace = true;
    EXPECT_TRUE(install(incoming).installed);
    EXPECT_EQ(readText(folder / "Glow.plugin" / "Contents" / "Info.plist"), "new");
    // One question for each install, since a bundle of that name was in place both times.
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(alerts.empty());
    // Only Glow.plugin may remain. A temporary or set-aside copy left beside it would make the
    // count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no leftovers";
}

TEST_F(PluginInstallerTest, ADamagedBundleKeepsTheInstalledOne)
{
    makeBundle("Glow.plugin", "old", folder);
    const fs::path damaged = makeBundle("Glow.plugin", "new", downloads);
    // Its library points at a file that is gone: the copy cannot be completed.
    fs::create_directories(damaged / "Contents" / "Linux");
    fs::create_symlink(downloads / "missing.so", damaged / "Contents" / "Linux" / "Glow.so");
    // The user agrees to the replacement, so only the failed copy stands between the old bundle
    // and its loss. The old one must not be given up before the new one is complete.
    replace = true;
    EXPECT_FALSE(install(damaged).installed);
    ASSERT_EQ(alerts, std::vector<std::string>{"Error Installing Plug-In"});
    EXPECT_EQ(readText(folder / "Glow.plugin" / "Contents" / "Info.plist"), "old");
}

TEST_F(PluginInstallerTest, APlainFileNamedLikeABundleIsNotInstalled)
{
    // The extension alone does not make a bundle, which has to be a folder. Unlike the .fs file
    // above, this one is answered with an alert.
    std::ofstream(downloads / "Fake.plugin") << "not a bundle";
    EXPECT_FALSE(install(downloads / "Fake.plugin").installed);
    EXPECT_EQ(alerts, std::vector<std::string>{"Error Installing Plug-In"});
    EXPECT_FALSE(fs::exists(folder / "Fake.plugin"));
}

}  // namespace
}  // namespace prasket::shell
