// The application core's settings files: the mapping-set list and operations, the media bank
// loaded from its file or imported from the old library, and the link library that the
// song-load follower asks (its test with the simulated DJ software is with the follower's).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/PlatformArchive.h"
#include "app/AppSettingsFiles.h"
#include "control/ControlManager.h"
#include "control/MappingSetFolder.h"
#include "platform/StandardPaths.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

TEST(AppSettingsFilesTest, PathsLieInTheSettingsFolder)
{
    const std::string folder = platform::settingsFolder();
    EXPECT_EQ(AppSettingsFiles::prasketHomePath(), folder + "/");
    EXPECT_EQ(AppSettingsFiles::MIDIDeviceSettingsPath(), folder + "/MIDIDeviceSettings.xml");
    EXPECT_FALSE(fs::exists(folder));  // those two create nothing
    EXPECT_EQ(AppSettingsFiles::pathForLinksLibrary(), folder + "/LinkLibrary");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(AppSettingsFiles::pathForMediaBank(), folder + "/MediaBank.xml");
    EXPECT_EQ(AppSettingsFiles::pathForOldMediaLibrary(), folder + "/MediaLibrary");
    EXPECT_EQ(AppSettingsFiles::pathForFXSequencer(), folder + "/FXSequencerSettings.xml");
    EXPECT_EQ(AppSettingsFiles::pathForMixerFX(), folder + "/MixerFXSettings.xml");
    EXPECT_EQ(AppSettingsFiles::pathForSamplerManager(), folder + "/MediaSamplePlayerSettings.xml");
}

TEST(AppSettingsFilesTest, MappingSetsAreListedSavedAndDeleted)
{
    ControlManager manager;
    AppSettingsFiles files(&manager);
    std::vector<std::string> shown;
    files.setMappingListReceiver([&](const std::vector<std::string>& names) { shown = names; });
    const fs::path folder = mappingsFolder();
    for (const char* name : {"_AUTOSAVE.xml", "notes.txt", "UPPER.XML"})
        std::ofstream(folder / name) << "x";

    files.onMappingSave("Club");
    files.onMappingSave("Club");
    EXPECT_EQ(shown, std::vector<std::string>{"Club"});
    EXPECT_TRUE(fs::exists(folder / "Club.xml"));
    files.onMappingSave("../outside");  // a name that would leave the folder is refused
    EXPECT_FALSE(fs::exists(folder.parent_path() / "outside.xml"));
    files.onMappingDelete("Club");
    files.onMappingDelete("Gone");  // silently
    EXPECT_TRUE(shown.empty());
    files.onMappingLoad("Gone");  // nothing to load: the current set is still saved
    EXPECT_EQ(files.updateControlMappingsList(), std::vector<std::string>{});
}

class MediaBankLaunchTest : public testing::Test {
protected:
    // An old library whose first bank holds "/old/a.mov".
    static void writeOldLibrary()
    {
        PlatformArchive archive;
        const uint64_t properties =
            archive.dictionary({{"ID", archive.number(5)}, {"Path", archive.string("/old/a.mov")}});
        const uint64_t media = archive.object("NSMediaData", {{"properties", properties}});
        const uint64_t bank = archive.object("NSMediaBankData", {{"mediaIDs", archive.array({archive.number(5)})}});
        const uint64_t library = archive.object(
            "NSMediaLibraryData", {{"MediaArray", archive.array({media})}, {"Banks", archive.array({bank})}});
        std::ofstream(AppSettingsFiles::pathForOldMediaLibrary(), std::ios::binary)
            << archive.bytes(archive.dictionary({{"Media Library", library}}, "NSDictionary"));
    }

    static std::string loadedFirstPath()
    {
        AppSettingsFiles files;
        files.loadMediaBank();
        auto item = files.mediaBank()->nthItem(0);
        return item ? item->path() : "-";
    }
};

TEST_F(MediaBankLaunchTest, BankComesFromItsFileOrTheOldLibrary)
{
    EXPECT_EQ(loadedFirstPath(), "-");  // neither file
    writeOldLibrary();
    EXPECT_EQ(loadedFirstPath(), "/old/a.mov");

    const std::string bankFile = AppSettingsFiles::pathForMediaBank();
    std::ofstream(bankFile) << "<presets/>";  // read, though no bank: no import
    EXPECT_EQ(loadedFirstPath(), "-");

    std::ofstream(bankFile) << "<mediabank><mediaitem position=\"4\"><path>/b.mov</path></mediaitem></mediabank>";
    EXPECT_EQ(loadedFirstPath(), "/b.mov");

    // An unreadable bank file is kept aside; the old library fills in, and saving it at quit
    // writes a fresh file without touching the kept copy or the old archive.
    std::ofstream(bankFile) << "<mediabank><mediaitem";
    AppSettingsFiles files;
    files.loadMediaBank();
    EXPECT_EQ(files.mediaBank()->nthItem(0)->path(), "/old/a.mov");
    ASSERT_TRUE(files.saveMediaBank());
    EXPECT_TRUE(fs::exists(bankFile + ".unreadable"));
    EXPECT_TRUE(fs::exists(AppSettingsFiles::pathForOldMediaLibrary()));
    EXPECT_EQ(loadedFirstPath(), "/old/a.mov");
}

}  // namespace
}  // namespace prasket::test
