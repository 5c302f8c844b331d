// The song-to-video link library: lookups by song, linking and unlinking, and the LinkLibrary
// file, read from an archive laid out as the platform's archiver writes it and kept aside when
// it cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/PlatformArchive.h"
#include "core/DebugLogger.h"
#include "media/MediaLinkLibrary.h"
#include "platform/StandardPaths.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;
using Field = NSMediaLinkLibrary::Field;

TEST(MediaLinkLibraryTest, LookupTable)
{
    NSMediaLinkLibrary library;
    // The first two links share song, artist and album and differ only in genre, yet both are
    // kept, so genre is part of what identifies a song.
    ASSERT_TRUE(library.link("/v/first.mov", "Night Drive", "Ann", "Roads", "House"));
    ASSERT_TRUE(library.link("/v/techno.mov", "Night Drive", "Ann", "Roads", "Techno"));
    ASSERT_TRUE(library.link("/v/noalbum.mov", "Solo", std::nullopt, std::nullopt, std::nullopt));

    // An absent field in a lookup matches any stored value, and the earliest link wins: without a
    // genre, Night Drive gives /v/first.mov, not /v/techno.mov. An empty string is a value to be
    // matched, which is why Solo, linked with absent fields, is found by empty ones. Letter case
    // counts, so "ann" does not find "Ann".
    const struct {
        const char* name;
        Field song, artist, album, genre;
        std::optional<std::string> expected;
    } cases[] = {
        {"exact", "Night Drive", "Ann", "Roads", "House", "/v/first.mov"},
        {"differs only in genre", "Night Drive", "Ann", "Roads", "Techno", "/v/techno.mov"},
        {"artist in other letter case", "Night Drive", "ann", "Roads", "House", std::nullopt},
        {"absent genre matches the first", "Night Drive", "Ann", "Roads", std::nullopt, "/v/first.mov"},
        {"only the song name", "Night Drive", std::nullopt, std::nullopt, std::nullopt, "/v/first.mov"},
        {"absent fields were stored empty", "Solo", "", "", "", "/v/noalbum.mov"},
        {"unknown song", "Day Drive", "Ann", "Roads", "House", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.getExactLink(c.song, c.artist, c.album, c.genre), c.expected) << c.name;
}

TEST(MediaLinkLibraryTest, LinkingAgainRepointsAndUnlinkingRemovesOnlyThatSong)
{
    NSMediaLinkLibrary library;
    // A link needs both a song name and a video path; if either is empty, the call answers false
    // and stores nothing.
    EXPECT_FALSE(library.link("/v/a.mov", "", "Ann", "", ""));  // no song name: the button goes off
    EXPECT_FALSE(library.link("", "Song", "Ann", "", ""));
    ASSERT_TRUE(library.link("/v/a.mov", "Song", "Ann", "", ""));
    ASSERT_TRUE(library.link("/v/b.mov", "Song", "Ann", "", ""));
    ASSERT_TRUE(library.link("/v/c.mov", "Other", "Ann", "", ""));
    // Three successful calls leave two links, because the second call for Song changed the path of
    // the existing link instead of adding another.
    ASSERT_EQ(library.libraryLinks().size(), 2u);
    EXPECT_EQ(library.getExactLink("Song", "Ann", "", ""), "/v/b.mov");

    // The video path is right but the artist is not, so nothing is removed.
    EXPECT_FALSE(library.unlink("/v/b.mov", "Song", "Bob", "", ""));
    EXPECT_EQ(library.libraryLinks().size(), 2u);
    // Here the path matches no link and the removal still succeeds: the song's fields alone select
    // the link.
    EXPECT_TRUE(library.unlink("/unused", "Song", "Ann", "", ""));
    EXPECT_FALSE(library.getExactLink("Song", "Ann", "", ""));
    EXPECT_EQ(library.getExactLink("Other", "Ann", "", ""), "/v/c.mov");
}

TEST(MediaLinkLibraryTest, ReadsAFileWrittenByThePlatformsArchiver)
{
    test::PlatformArchive archive;
    // The archive is built from the inside out: each call returns a number that stands for the
    // object made, and the enclosing object refers to it by that number. The strings must
    // therefore exist before the dictionary, and the dictionary before the link.
    const uint64_t properties = archive.dictionary({{"Path", archive.string("/Movies/loop.mov")},
                                                    {"SongName", archive.string("Night Drive")},
                                                    {"Artist", archive.string("Ann")},
                                                    {"Album", archive.string("Roads")},
                                                    {"Genre", archive.string("House")}});
    const uint64_t link = archive.object("NSMediaLink", {{"link", properties}});
    const uint64_t empty = archive.object("NSMediaLinkLibrary", {});
    const uint64_t library = archive.object("NSMediaLinkLibrary", {{"Links", archive.array({link})}});
    const std::string path = (test::TempHome::path() / "LinkLibrary").string();
    // The chosen library becomes the value of "Link Library" in the root dictionary, the key under
    // which the reader looks for it. The stream closes with the statement, so the file is complete
    // when readFile opens it.
    const auto write = [&](uint64_t value) {
        std::ofstream(path, std::ios::binary)
            << archive.bytes(archive.dictionary({{"Link Library", value}}, "NSDictionary"));
    };

    write(library);
    const NSMediaLinkLibrary read = NSMediaLinkLibrary::readFile(path);
    EXPECT_EQ(read.getExactLink("Night Drive", "Ann", "Roads", "House"), "/Movies/loop.mov");
    ASSERT_EQ(read.libraryLinks().size(), 1u);

    // A library without its "Links" entry is simply empty.
    write(empty);
    EXPECT_TRUE(NSMediaLinkLibrary::readFile(path).libraryLinks().empty());
    // The file still being in place shows that an empty library is not taken for an unreadable
    // one, which would have been moved aside.
    EXPECT_TRUE(fs::exists(path));

    // Our own file reads back with the same links.
    ASSERT_TRUE(read.writeFile(path));
    // The path held the empty library just before, so finding one link proves that writeFile
    // replaced the content.
    const NSMediaLinkLibrary again = NSMediaLinkLibrary::readFile(path);
    ASSERT_EQ(again.libraryLinks().size(), 1u);
    EXPECT_TRUE(again.libraryLinks()[0].properties() == read.libraryLinks()[0].properties());
}

TEST(MediaLinkLibraryTest, AnUnreadableFileIsKeptAsideAndTheLibraryStartsEmpty)
{
    test::PlatformArchive other;
    // This archive is well formed but its root has "Media Library" in place of "Link Library", so
    // it must be refused for its content rather than its format.
    const std::string wrongRoot = other.bytes(other.dictionary({{"Media Library", other.string("x")}}, "NSDictionary"));
    std::string truncated = wrongRoot.substr(0, wrongRoot.size() / 2);
    // The three cases fail at different points: no archive at all, an archive cut off halfway, and
    // a complete one with the wrong root key.
    const std::string cases[] = {"not an archive at all", truncated, wrongRoot};
    for (const std::string& content : cases) {
        const std::string path = (test::TempHome::path() / "LinkLibrary").string();
        // The copy kept by the previous round is removed first, so the one found below belongs to
        // this round.
        fs::remove(path + ".unreadable");
        std::ofstream(path, std::ios::binary) << content;
        EXPECT_TRUE(NSMediaLinkLibrary::readFile(path).libraryLinks().empty());
        EXPECT_FALSE(fs::exists(path));
        std::ifstream kept(path + ".unreadable", std::ios::binary);
        // Writing and reading are both binary, so the kept copy is compared byte for byte,
        // including the truncated archive.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), content);
    }

    // A later unreadable file takes the place of an earlier kept copy, and the log says so.
    const std::string path = (test::TempHome::path() / "LinkLibrary").string();
    DebugLogger::cleanUpDebugLogger();  // the log of this test's home
    // No kept copy is removed this time: the last round left the wrong-root archive under the
    // .unreadable name, and "second" has to replace it.
    std::ofstream(path) << "second";
    EXPECT_TRUE(NSMediaLinkLibrary::readFile(path).libraryLinks().empty());
    std::ifstream kept(path + ".unreadable", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "second");
    std::ifstream log(platform::settingsFolder() + "/Prasket.log");
    const std::string logged(std::istreambuf_iterator<char>(log), {});
    // Only the end of the message is checked, so the wording of the cause before it is free to
    // change, while the path of the kept copy must be given in full.
    EXPECT_NE(logged.find("; kept it as " + path + ".unreadable. Starting empty."), std::string::npos) << logged;
    // A missing file is no error either and gives an empty library.
    EXPECT_TRUE(NSMediaLinkLibrary::readFile((test::TempHome::path() / "missing").string()).libraryLinks().empty());
}

}  // namespace
}  // namespace prasket
