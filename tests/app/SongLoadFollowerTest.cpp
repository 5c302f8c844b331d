// The song-load follower with the simulator as the DJ software: a song loaded there reaches
// the follower with its title, artist and paths, and the follower picks what each deck shows
// from the DJ software's paths, the link library and the choice for songs without a video.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "DeckFixture.h"
#include "PumpEvents.h"
#include "app/AppSettingsFiles.h"
#include "app/DeckManager.h"
#include "app/DJLinkController.h"
#include "app/FrameMixer.h"
#include "app/SongLoadFollower.h"
#include "app/SongLoadWiring.h"
#include "djlink/ExternalControl.h"
#include "djlink/PlatraExternalControl.h"
#include "media/VideoSource.h"
#include "platform/DisplayLock.h"
#include "support/PlatraDatabase.h"
#include "support/PlatraSimulator.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// Audio files for the follower's choices: a source class that takes ".taudio" as audio only.
struct AudioOnlyClass {
    static std::vector<std::string> supportedFileExtensions() { return {"taudio"}; }
    static std::shared_ptr<PixelBuffer> createPreviewImageForFile(const std::string&) { return nullptr; }
    static bool isAudioOnly() { return true; }
    static bool loadsInDisplayThread() { return false; }
    static std::vector<std::string> supportedInputKeys() { return {}; }
    static bool isDirectorySource() { return false; }
    static std::shared_ptr<MediaSource> create(const std::string& path, RenderContext* context, Size size,
                                               uint32_t memory)
    {
        return std::make_shared<TestSource>(TestSource::Kind::Ready, path, context, size, memory);
    }
};

class FakeLinkLibrary : public MediaLinkLibrary {
public:
    std::optional<std::string> getExactLink(const std::string& name, const std::string&, const std::string&,
                                            const std::string&) override
    {
        ++asked;
        askedFor = name;
        return link;
    }
    std::optional<std::string> link;
    int asked = 0;
    std::string askedFor;
};

class SongLoadFollowerTest : public DeckFixture {
protected:
    void SetUp() override
    {
        DeckFixture::SetUp();
        static const MediaSourceClassFor<AudioOnlyClass> audio("TestAudioOnlySource");
        MediaSource::registerMediaSourceClass(&audio);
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

        SongLoadFollowerParts parts;
        parts.externalControl = front.get();
        parts.deckManager = &manager;
        parts.linksLibrary = &library;
        parts.randomMediaPath = [] { return std::optional<std::string>("/bank/random.tready"); };
        parts.linkButton = [this](unsigned deck, bool enabled, bool on) { button[deck] = {enabled, on}; };
        follower = std::make_unique<SongLoadFollower>(parts);
    }

    void send(const std::string& command) { ASSERT_EQ(peer->send(command), "ok") << command; }
    void behaviour(long value)
    {
        platform::UserDefaults::standardUserDefaults().setInteger(value, "unlinkedAudioBehaviour");
    }
    std::optional<std::string> path(unsigned deck) { return manager.deck(deck)->mediaPath(); }

    DeckManager manager;
    FakeLinkLibrary library;
    std::unique_ptr<PlatraSimulator> peer;
    std::unique_ptr<djlink::ExternalControl> front;
    std::unique_ptr<SongLoadFollower> follower;
    std::pair<bool, bool> button[2] = {{false, false}, {false, false}};
};

TEST_F(SongLoadFollowerTest, ASongLoadedInTheDJSoftwareReachesItsDeck)
{
    send("song 1 name Night Drive");
    send("song 1 artist Ann Artist");
    send("song 1 album Roads");
    send("song 1 video /media/night.tready");
    send("load 1");
    follower->pollLoadTimer(false);  // the DJ software does not drive the decks: nothing
    EXPECT_FALSE(path(1));
    follower->pollLoadTimer(true);
    EXPECT_EQ(follower->songFields(1).name, "Night Drive");
    EXPECT_EQ(follower->songFields(1).artist, "Ann Artist");
    EXPECT_EQ(follower->songFields(1).album, "Roads");
    EXPECT_EQ(path(1), "/media/night.tready");
    EXPECT_EQ(library.asked, 0);  // the DJ software's own video wins over a link
    EXPECT_EQ(button[1], std::make_pair(true, false));
    EXPECT_FALSE(path(0));  // deck A untouched
    EXPECT_EQ(follower->lastSongsLoaded(0), 0);

    // The counter going down (the DJ software restarted) is a new song too.
    send("song 1 video /media/other.tready");
    send("counter 1 0");
    follower->pollLoadTimer(true);
    EXPECT_EQ(path(1), "/media/other.tready");
}

// The songs already on the DJ software's decks when the link comes up are followed at once, even
// when a deck's counter is the one last seen (a DJ application restarted meanwhile); a deck
// without a song gets a disabled link button.
TEST_F(SongLoadFollowerTest, TheSongAlreadyLoadedWhenTheLinkComesUpIsFollowed)
{
    send("song 0 name Morning Set");
    send("song 0 video /media/morning.tready");
    button[1] = {true, true};
    follower->pollLoadTimer(true);  // counter 0 as last seen, but a song is there
    EXPECT_EQ(path(0), "/media/morning.tready");
    EXPECT_EQ(follower->songFields(0).name, "Morning Set");
    EXPECT_EQ(button[0], std::make_pair(true, false));
    EXPECT_FALSE(path(1));
    EXPECT_EQ(button[1], std::make_pair(false, false)) << "deck B has no song: nothing to link";

    // The DJ application restarts with another song whose counter equals the last one seen.
    follower->pollLoadTimer(false);
    send("song 0 name Evening Set");
    send("song 0 video /media/evening.tready");
    follower->pollLoadTimer(true);
    EXPECT_EQ(path(0), "/media/evening.tready");
    EXPECT_EQ(follower->songFields(0).name, "Evening Set");

    // While the link stays up, an unchanged counter is no new song.
    send("song 0 video /media/later.tready");
    follower->pollLoadTimer(true);
    EXPECT_EQ(path(0), "/media/evening.tready");
}

// A clip deleted while it plays, loaded again by the DJ software: the deck keeps its picture and
// says that the file is missing.
TEST_F(SongLoadFollowerTest, AClipDeletedWhileItPlaysLoadedAgainSaysTheFileIsMissing)
{
    VideoSource::load();
    const auto made = mediaFixture("follower-clip.mp4", {"-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=2", "-c:v",
                                                         "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(made.empty());
    const std::filesystem::path clip = TempHome::path() / "set.mp4";
    std::filesystem::copy_file(made, clip);
    send("song 1 name Night Drive");
    send("song 1 video " + clip.string());
    send("load 1");
    follower->pollLoadTimer(true);
    Deck* deck = manager.deck(1);
    ASSERT_TRUE(pumpUntil([&] { return path(1) == clip.string(); }, 30s));
    const std::shared_ptr<MediaSource> playing = deck->mediaSource();

    std::filesystem::remove(clip);
    send("load 1");
    follower->pollLoadTimer(true);
    std::optional<std::string> failure;
    ASSERT_TRUE(pumpUntil([&] { return bool(failure = deck->takeLoadFailure()); }, 30s)) << "no word";
    EXPECT_EQ(*failure, "Cannot load " + clip.string() + ": the file is missing");
    EXPECT_EQ(deck->mediaSource(), playing);
    EXPECT_EQ(path(1), clip.string());
    deck->ejectMedia();
}

TEST_F(SongLoadFollowerTest, ALinkedSongLoadsItsVideoFromTheLinkLibraryFile)
{
    behaviour(0);
    {
        // A link made at an earlier run, written at once.
        AppSettingsFiles earlier;
        earlier.loadLinksLibrary();
        ASSERT_TRUE(earlier.setDeckLink(true, "/media/linked.tready", {"Night Drive", "Ann", "Roads", "House"}));
        EXPECT_FALSE(earlier.setDeckLink(true, "/media/x.tready", {"", "Ann", "", ""}));  // no song name
    }
    AppSettingsFiles files;
    files.loadLinksLibrary();
    const auto followerWith = [this](MediaLinkLibrary& links) {
        SongLoadFollowerParts parts;
        parts.externalControl = front.get();
        parts.deckManager = &manager;
        parts.linksLibrary = &links;
        parts.linkButton = [this](unsigned deck, bool enabled, bool on) { button[deck] = {enabled, on}; };
        return std::make_unique<SongLoadFollower>(parts);
    };
    auto linked = followerWith(files);
    send("song 0 name Night Drive");
    send("song 0 artist Ann");
    send("song 0 album Roads");
    send("song 0 genre House");
    send("load 0");
    linked->pollLoadTimer(true);
    EXPECT_EQ(path(0), "/media/linked.tready");
    EXPECT_EQ(button[0], std::make_pair(true, true));

    // Unlinked, the same song loads nothing the next time, also after a restart.
    files.setDeckLink(false, "/media/linked.tready", linked->songFields(0));
    manager.ejectMedia(0);
    AppSettingsFiles later;
    later.loadLinksLibrary();
    auto unlinked = followerWith(later);
    send("load 0");
    unlinked->pollLoadTimer(true);
    EXPECT_FALSE(path(0));
    EXPECT_EQ(button[0], std::make_pair(true, false));
}

TEST_F(SongLoadFollowerTest, AnAudioFileWithoutVideoFollowsTheUnlinkedChoice)
{
    struct Case {
        long behaviour;
        std::optional<std::string> link;
        std::optional<std::string> shown;  // deck A afterwards
        int libraryAsked;
        bool linkedButton;
    };
    const Case cases[] = {
        {0, std::nullopt, "/media/before.tready", 1, false},           // nothing: the deck keeps its media
        {0, "/media/linked.tready", "/media/linked.tready", 1, true},  // the link library's link
        {1, std::nullopt, std::nullopt, 1, false},                     // ejected
        {1, "/media/linked.tready", "/media/linked.tready", 1, true},  // ejected, then the link
        {2, "/media/linked.tready", "/bank/random.tready", 0, false},  // a media-bank item
        {3, "/media/linked.tready", "/m/track.taudio", 0, false},      // the audio file itself
    };
    int counter = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        manager.loadMedia(std::string("/media/before.tready"), 0);
        behaviour(c.behaviour);
        library.link = c.link;
        library.asked = 0;
        send("song 0 name Track");
        send("song 0 audio /m/track.taudio");
        send("counter 0 " + std::to_string(++counter));
        follower->pollLoadTimer(true);
        EXPECT_EQ(path(0), c.shown);
        EXPECT_EQ(library.asked, c.libraryAsked);
        EXPECT_EQ(button[0].second, c.linkedButton);
    }
}

// The follower as the application wires it: the live media bank gives the random item, the
// link library file the links, the DJ software's library the matches, and a change of the
// choice while the program runs applies from the next song on. The newer layout of the DJ
// software gives a song's audio path; the older one gives none, and its library is what finds
// the song's file.
TEST_F(SongLoadFollowerTest, TheLaunchWiringFollowsEachChoiceForSongsWithoutAVideo)
{
    behaviour(0);
    const std::string found = (TempHome::path() / "Music/found.tready").string();
    test::DatabaseWriter library;  // the home folder's library stores whole paths
    library.record("vrsn", test::DatabaseWriter::utf16("2.0/1234"))
        .track({found, "mp3", "Known", "Artist", "Album"})
        .write(TempHome::path() / "Music" / "PlatraLIVE" / "database V2");
    AppSettingsFiles files;
    files.loadMediaBank();
    files.mediaBank()->addMediaPath("/bank/clip.tready");
    files.loadLinksLibrary();
    ASSERT_TRUE(files.setDeckLink(true, "/media/linked.tready", {"Linked", "Artist", "Album", ""}));
    platform::UserDefaults::standardUserDefaults().setInteger(1, "externalControllerSelect");

    struct Song {
        const char* name;
        const char* video;
        const char* audio;
    };
    const Song ownVideo{"Own", "/media/own.tready", ""};
    const Song linked{"Linked", "", "/m/linked.taudio"};
    const Song audioOnly{"Plain", "", "/m/plain.taudio"};
    const Song known{"Known", "", ""};  // only the library knows its file
    const std::string before = "/media/before.tready";
    struct Case {
        long behaviour;
        Song song;
        std::optional<std::string> shown;  // deck A afterwards
    };
    const Case newer[] = {
        {0, ownVideo, "/media/own.tready"}, {0, linked, "/media/linked.tready"}, {0, audioOnly, before},
        {1, ownVideo, "/media/own.tready"}, {1, linked, "/media/linked.tready"}, {1, audioOnly, std::nullopt},
        {2, ownVideo, "/media/own.tready"}, {2, linked, "/bank/clip.tready"},    {2, audioOnly, "/bank/clip.tready"},
        {3, ownVideo, "/media/own.tready"}, {3, linked, "/m/linked.taudio"},     {3, audioOnly, "/m/plain.taudio"},
    };
    const Case older[] = {
        {0, known, before},
        {1, known, std::nullopt},
        {2, known, "/bank/clip.tready"},
        {3, known, found},
        {3, linked, "/media/linked.tready"},
        {0, known, before},  // the library no longer asked
    };

    double clock = 100.0;
    int counter = 0;
    const auto play = [&](bool olderLayout, const auto& cases) {
        djlink::PlatraLinkSettings link = PlatraSimulator::linkSettings();
        link.clock = [&] { return clock; };
        if (olderLayout) {  // the fixture's peer shows the newer layout
            peer.reset();
            peer = std::make_unique<PlatraSimulator>(true, link.platraLiveIdentifier, "1.8", link.olderKeyFile);
            peer->start();
        }
        platform::DisplayLock displayLock;
        FrameSettings frame;
        DJLinkController controller(
            &displayLock, frame, songLoadFollowerParts(&manager, nullptr, &files),
            std::make_unique<djlink::ExternalControl>(std::make_unique<djlink::PlatraExternalControl>(link)));
        behaviour(0);  // so the library is wanted only once the choice changes while running
        controller.launch();
        ASSERT_TRUE(controller.useExternalControl());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(olderLayout ? "older " : "newer ") + std::to_string(c.behaviour) + " " +
                         c.song.name);
            manager.loadMedia(before, 0);
            behaviour(c.behaviour);  // as the preferences window changes it
            send(std::string("song 0 name ") + c.song.name);
            send("song 0 artist Artist");
            send("song 0 album Album");
            send(std::string("song 0 video ") + c.song.video);
            send(std::string("song 0 audio ") + c.song.audio);
            // The library is read once the link's next running-program check sees the choice.
            clock += 5.0;
            for (int tick = 0; tick < 49; ++tick)
                controller.pollTick();
            // A library still loading answers nothing yet: the DJ loads the song again.
            for (int attempt = 0; attempt < 200; ++attempt) {
                send("counter 0 " + std::to_string(++counter));
                controller.pollLoadTimer();
                if (path(0) == c.shown) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_EQ(path(0), c.shown);
        }
    };
    play(false, newer);
    play(true, older);
}

TEST_F(SongLoadFollowerTest, PathsAreLookedUpUnderTheMountedVolumes)
{
    const auto first = TempHome::path() / "volumes" / "one";
    const auto second = TempHome::path() / "volumes" / "two";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second / "Videos");
    std::ofstream(second / "Videos" / "clip.mov") << "x";
    SongLoadFollowerParts parts;
    parts.volumePaths = [&] { return std::vector<std::string>{first.string(), second.string() + "/"}; };
    SongLoadFollower lookup(parts);
    const std::string existing = (second / "Videos" / "clip.mov").string();
    struct Case {
        std::string path, answer;
    };
    const Case cases[] = {
        {"/Videos/clip.mov", existing},
        {"Videos/clip.mov", existing},  // found under the second volume
        {existing, existing},           // a path that exists is kept
        {"/Videos/missing.mov", "/Videos/missing.mov"},
        {"x", "x"},
        {"//", "//"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup.checkVideoPath(c.path), c.answer) << c.path;
}

}  // namespace
}  // namespace prasket::test
