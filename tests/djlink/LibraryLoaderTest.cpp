/*
 * Checks how song databases on mounted volumes and in the home folder become a lookup from title,
 * artist and album to a file path. The fixture writes a made-up mount table and the tests write
 * database files, whole or damaged, under a temporary home; the loader is pointed at both through
 * its settings. Loading finishes in the background, so waitForLoads has to come between starting a
 * load and asking for matches or counts. The last test drives the parser directly, without a
 * loader, to pin the length limit of a text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "djlink/PlatraLibraryLoader.h"
#include "support/PlatraDatabase.h"
#include "support/TempHome.h"

namespace prasket::djlink {
namespace {

namespace fs = std::filesystem;
using test::DatabaseWriter;

// The version record has to come first for the tracks to be read. The default text is accepted,
// while a 2.1 version or a missing record yields no tracks.
DatabaseWriter versioned(const std::string& version = "2.0/1234")
{
    DatabaseWriter writer;
    writer.record("vrsn", DatabaseWriter::utf16(version));
    return writer;
}

class LibraryLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        volume = test::TempHome::path() / "media" / "Gig";
        fs::create_directories(volume);
        mountVolume(true);
    }
    // Rewrites the whole table in the layout of Linux's mountinfo. Only the line for the volume
    // comes and goes; its folder and database stay on disk, so a test can tell that the loader
    // follows the table. The stream closes on return, so the text is complete before a loader
    // reads it.
    void mountVolume(bool mounted)
    {
        std::ofstream table(mountInfo());
        table << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
              << "23 22 0:5 / /proc rw - proc proc rw\n";
        if (mounted) table << "40 22 8:17 / " << volume.string() << " rw shared:7 - vfat /dev/sdb1 rw\n";
    }
    fs::path mountInfo() const { return test::TempHome::path() / "mountinfo"; }
    LibraryLoaderSettings settings() const { return {mountInfo().string(), test::TempHome::path().string()}; }
    fs::path volumeDatabase() const { return volume / "_PlatraLIVE_" / "database V2"; }
    fs::path homeDatabase() const { return test::TempHome::path() / "Music" / "PlatraLIVE" / "database V2"; }

    fs::path volume;
};

// Four associations remain: the volume gives three (the merged a files, b.m4a and d.mov) and the
// home library one. The type field decides what is loaded, not the extension: b.m4a is stored as
// mp3 and kept, c.mp3 is stored as m4a and left out.
TEST_F(LibraryLoaderTest, LoadsTheTracksOfEveryVolumeAndMatchesThem)
{
    versioned()
        .track({"Music/a.m4a", "mp3", "Song", "Artist", "Album"})
        .track({"Music/a.mp3", "mp3", "Song", "Artist", "Album"})
        .track({"Music/b.m4a", "mp3", "Same", "Artist", "Album"})
        .track({"Music/c.mp3", "m4a", "Other", "Artist", "Album"})  // not a stored type
        .track({"", "mp3", "No Path", "Artist", "Album"})           // no path
        .track({"Videos/d.mov", "quicktime", "Twenty Characters!!", "Artist", ""})
        .record("junk", "skipped")
        .write(volumeDatabase());
    versioned().track({"/Music/a.mp3", "mp3", "Song", "Artist", "Album"}).write(homeDatabase());

    PlatraLibraryLoader loader(settings());
    loader.run();
    loader.waitForLoads();
    EXPECT_TRUE(loader.running());
    // a.m4a and a.mp3 collapse into one (the mp3 wins); the home library adds its own copy.
    EXPECT_EQ(loader.associationCount(), 4u);

    const std::string onVolume = (volume / "Music/a.mp3").string();
    const std::string match = loader.getLibraryMatchForSong("Song", "Artist", "Album");
    // Volume and home library both hold this song, and the test does not fix which of them
    // answers.
    EXPECT_TRUE(match == onVolume || match == "/Music/a.mp3") << match;
    EXPECT_EQ(loader.getLibraryMatchForSong("Same", "Artist", "Album"), (volume / "Music/b.m4a").string());
    EXPECT_EQ(loader.getLibraryMatchForSong("Other", "Artist", "Album"), "");
    EXPECT_EQ(loader.getLibraryMatchForSong("Song", "Artist", "Other"), "");
    // An empty album matches an absent one; a longer title matches its 16-character cut only
    // when its full text sums to the same hash.
    EXPECT_EQ(loader.getLibraryMatchForSong("Twenty Characters!!", "Artist", ""), (volume / "Videos/d.mov").string());
    // Both titles share their first 16 characters, "Twenty Character", and differ only after the
    // cut, so the hash of the full text has to tell them apart.
    EXPECT_EQ(loader.getLibraryMatchForSong("Twenty Characters?!", "Artist", ""), "");
}

// All four tracks have the type mp3, so here the extension decides. An m4a does not displace an
// earlier mp3; between two mp3 files the later one wins, which is why y/two.mp3 is expected.
TEST_F(LibraryLoaderTest, DuplicatesKeepTheMP3WhicheverCameFirst)
{
    versioned()
        .track({"x/first.mp3", "mp3", "S", "A", "B"})
        .track({"x/second.m4a", "mp3", "S", "A", "B"})
        .track({"y/one.mp3", "mp3", "T", "A", "B"})
        .track({"y/two.mp3", "mp3", "T", "A", "B"})
        .write(volumeDatabase());
    PlatraLibraryLoader loader(settings());
    // Loads this one volume without run(), so the mount table and the home library play no part.
    loader.loadVolume(volume.string());
    loader.waitForLoads();
    EXPECT_EQ(loader.getLibraryMatchForSong("S", "A", "B"), (volume / "x/first.mp3").string());
    EXPECT_EQ(loader.getLibraryMatchForSong("T", "A", "B"), (volume / "y/two.mp3").string());
}

TEST_F(LibraryLoaderTest, UnmountRemovesExactlyThatVolume)
{
    versioned().track({"v.mp3", "mp3", "Song", "Artist", "Album"}).write(volumeDatabase());
    versioned().track({"h.mp3", "mp3", "Home", "Artist", "Album"}).write(homeDatabase());
    PlatraLibraryLoader loader(settings());
    loader.run();
    loader.waitForLoads();
    ASSERT_EQ(loader.associationCount(), 2u);
    mountVolume(false);
    loader.refreshVolumes();
    // No waitForLoads before this count: the removal must be complete when refreshVolumes returns.
    // Only the loading after the remount below needs the wait.
    EXPECT_EQ(loader.associationCount(), 1u);
    EXPECT_EQ(loader.getLibraryMatchForSong("Song", "Artist", "Album"), "");
    EXPECT_NE(loader.getLibraryMatchForSong("Home", "Artist", "Album"), "");
    mountVolume(true);
    loader.refreshVolumes();
    loader.waitForLoads();
    EXPECT_EQ(loader.getLibraryMatchForSong("Song", "Artist", "Album"), (volume / "v.mp3").string());
}

// Each case puts its damage after one good track or spoils the version record. Tracks read before
// the damage must survive, and a false length must not carry the reader past the end of the data.
TEST_F(LibraryLoaderTest, DamagedDatabasesLoadWhatComesBeforeTheDamage)
{
    const DatabaseWriter good = versioned().track({"a.mp3", "mp3", "A", "X", "Y"});
    std::string lyingTrack = good.bytes() + "otrk";
    // Lengths are four bytes, highest first, so this claims 2147483647 bytes. The explicit count
    // of 4 is vital for lengths such as the one two lines down, whose leading zero byte would
    // otherwise end the string at once.
    lyingTrack += std::string("\x7F\xFF\xFF\xFF", 4);  // a track far longer than the file
    lyingTrack += "pfil";
    lyingTrack += std::string("\x00\x00\x00\x04", 4) + DatabaseWriter::utf16("b/");
    // The track claims 16 bytes, and its field claims 4294967040, which would be -256 if taken as
    // a signed 32-bit number. The field must therefore be checked against its track without the
    // sum overflowing.
    std::string lyingField =
        good.bytes() + "otrk" + std::string("\x00\x00\x00\x10", 4) + "pfil" + std::string("\xFF\xFF\xFF\x00", 4) + "xx";
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t tracks;
    } cases[] = {
        {"wrong version", versioned("2.1/1").track({"a.mp3", "mp3", "A", "X", "Y"}).bytes(), 0},
        {"no version record", DatabaseWriter().track({"a.mp3", "mp3", "A", "X", "Y"}).bytes(), 0},
        {"empty file", "", 0},
        {"truncated in a track", good.bytes() + good.bytes().substr(20, 30), 1},
        {"track longer than the file", lyingTrack, 1},
        {"field longer than its track", lyingField, 1},
        {"top-level record past the end", good.bytes() + "junk" + std::string("\xFF\xFF\xFF\xFF", 4), 1},
    };
    for (const Case& c : cases) {
        fs::create_directories(volumeDatabase().parent_path());
        std::ofstream(volumeDatabase(), std::ios::binary | std::ios::trunc) << c.bytes;
        // A new loader for each case, so the count holds nothing from the one before.
        PlatraLibraryLoader loader(settings());
        testing::internal::CaptureStderr();
        loader.loadVolume(volume.string());
        // The load must be over before the captured text is fetched, or its closing message could
        // be missed. That message is expected even when no track was imported.
        loader.waitForLoads();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loader.associationCount(), c.tracks) << c.name;
        EXPECT_NE(said.find("Imported " + std::to_string(c.tracks) + " songs in "), std::string::npos) << said;
    }
}

TEST(PlatraDatabaseParser, TextsOf4092BytesOrMoreAreSkipped)
{
    const fs::path file = test::TempHome::path() / "db";
    // Two bytes per character make 4090 the largest possible size below the limit: 2045 characters
    // are kept and 2046, or 4092 bytes, are skipped.
    for (const auto& [bytes, present] : {std::pair{4090u, true}, std::pair{4092u, false}}) {
        std::string song = DatabaseWriter::utf16(std::string(bytes / 2, 's'));
        DatabaseWriter writer = versioned();
        std::string fields = "pfil";
        // The lengths count bytes, not characters: 2 for "a" and 6 for "mp3". They are written by
        // hand and must change with the texts.
        fields += std::string("\x00\x00\x00\x02", 4) + DatabaseWriter::utf16("a");
        fields += "ttyp" + std::string("\x00\x00\x00\x06", 4) + DatabaseWriter::utf16("mp3");
        fields += "tsng";
        for (int shift = 24; shift >= 0; shift -= 8)
            fields.push_back(static_cast<char>((song.size() >> shift) & 0xFF));
        // The length bytes just added run from highest to lowest, so 4092 is stored as 00 00 0F
        // FC.
        fields += song;
        writer.record("otrk", fields).write(file);
        PlatraDatabaseParser parser(file.string());
        ASSERT_TRUE(parser.beginParsing());
        const auto info = parser.nextDatabaseAssociationInfo();
        ASSERT_TRUE(info) << bytes;
        // An overlong title costs only that field: the track itself is still returned, with its
        // song unset. A title that is kept comes back cut to 16 characters.
        EXPECT_EQ(info->song.has_value(), present) << bytes;
        if (present) {
            EXPECT_EQ(info->song->size(), 16u);
        }
        EXPECT_FALSE(parser.nextDatabaseAssociationInfo());
    }
}

}  // namespace
}  // namespace prasket::djlink
