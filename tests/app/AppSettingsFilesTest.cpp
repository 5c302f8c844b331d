// The application core's settings files: the mapping-set list and operations, the media bank
// loaded from its file or imported from the old library, and the link library that the
// song-load follower asks when the DJ software loads a song.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/PlatformArchive.h"
#include "DeckFixture.h"
#include "app/AppSettingsFiles.h"
#include "app/DeckManager.h"
#include "control/ControlManager.h"
#include "control/MappingSetFolder.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"
#include "platform/StandardPaths.h"
#include "support/PlatraSimulator.h"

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

// The follower with the simulator as the DJ software and the real link library, kept in its
// file between "launches".
class LinkedSongTest : public DeckFixture {
protected:
    void SetUp() override
    {
        DeckFixture::SetUp();
        for (unsigned index = 0; index < 2; ++index) {
            auto made = std::make_shared<Deck>();
            attachActions(*made);
            manager.setDeck(made, index);
        }
        const djlink::PlatraLinkSettings link = PlatraSimulator::linkSettings();
        peer = std::make_unique<PlatraSimulator>(false, link.platraDJIdentifier, "1.8",
                                                 PlatraSimulator::keyFolder() / "pllv_shar1");
        peer->start();
        front = std::make_unique<djlink::ExternalControl>(std::make_unique<djlink::PlatraExternalControl>(link));
        ASSERT_TRUE(front->connect());
        platform::UserDefaults::standardUserDefaults().setInteger(0, "unlinkedAudioBehaviour");
    }

    std::unique_ptr<SongLoadFollower> followerWith(AppSettingsFiles& files)
    {
        SongLoadFollowerParts parts;
        parts.externalControl = front.get();
        parts.deckManager = &manager;
        parts.linksLibrary = &files;
        parts.linkButton = [this](unsigned deck, bool enabled, bool on) { button[deck] = {enabled, on}; };
        return std::make_unique<SongLoadFollower>(parts);
    }
    void send(const std::string& command) { ASSERT_EQ(peer->send(command), "ok") << command; }

    DeckManager manager;
    std::unique_ptr<PlatraSimulator> peer;
    std::unique_ptr<djlink::ExternalControl> front;
    std::pair<bool, bool> button[2] = {{false, false}, {false, false}};
};

TEST_F(LinkedSongTest, LoadingALinkedSongLoadsItsVideoOnTheDeck)
{
    {
        // A link made at an earlier run, written at once.
        AppSettingsFiles earlier;
        earlier.loadLinksLibrary();
        ASSERT_TRUE(earlier.setDeckLink(true, "/media/linked.tready", {"Night Drive", "Ann", "Roads", "House"}));
        EXPECT_FALSE(earlier.setDeckLink(true, "/media/x.tready", {"", "Ann", "", ""}));  // no song name
    }
    AppSettingsFiles files;
    files.loadLinksLibrary();
    auto follower = followerWith(files);

    send("song 0 name Night Drive");
    send("song 0 artist Ann");
    send("song 0 album Roads");
    send("song 0 genre House");
    send("load 0");
    follower->pollLoadTimer(true);
    EXPECT_EQ(manager.deck(0)->mediaPath(), "/media/linked.tready");
    EXPECT_EQ(button[0], std::make_pair(true, true));

    // Unlinked, the same song loads nothing the next time.
    files.setDeckLink(false, "/media/linked.tready", follower->songFields(0));
    manager.ejectMedia(0);
    AppSettingsFiles later;
    later.loadLinksLibrary();
    EXPECT_FALSE(later.getExactLink("Night Drive", "Ann", "Roads", "House"));
    auto next = followerWith(later);
    send("load 0");
    next->pollLoadTimer(true);
    EXPECT_FALSE(manager.deck(0)->mediaPath());
    EXPECT_EQ(button[0], std::make_pair(true, false));
}

}  // namespace
}  // namespace prasket::test
