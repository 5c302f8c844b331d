// The import of the old media library: its first bank becomes the media bank, read from
// archives laid out as the platform's archiver writes them.
#include <gtest/gtest.h>

#include <fstream>

#include "support/PlatformArchive.h"
#include "media/OldMediaLibrary.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

// An old library file of `itemCount` media items numbered 1000 + i ("/old/i.mov") and the banks
// given as lists of item numbers.
std::string writeOldLibrary(unsigned itemCount, const std::vector<std::vector<uint64_t>>& banks)
{
    // The archive is built from the leaves up: each call returns the number of the object it
    // added, and a parent is made from the numbers of its children. Properties therefore come
    // before the item that holds them, and items before the library.
    test::PlatformArchive archive;
    std::vector<uint64_t> media, bankObjects;
    for (unsigned i = 0; i < itemCount; ++i) {
        const uint64_t properties = archive.dictionary(
            {{"ID", archive.number(1000 + i)}, {"Path", archive.string("/old/" + std::to_string(i) + ".mov")}});
        media.push_back(archive.object("NSMediaData", {{"properties", properties}}));
    }
    // The numbers of a bank are written as given, without a check that an item carries them, so a
    // test can include a number that leads nowhere.
    for (size_t b = 0; b < banks.size(); ++b) {
        std::vector<uint64_t> ids;
        for (uint64_t id : banks[b])
            ids.push_back(archive.number(id));
        const uint64_t properties = archive.dictionary({{"Title", archive.string("Bank " + std::to_string(b))}});
        bankObjects.push_back(
            archive.object("NSMediaBankData", {{"properties", properties}, {"mediaIDs", archive.array(ids)}}));
    }
    const uint64_t library = archive.object(
        "NSMediaLibraryData", {{"MediaArray", archive.array(media)}, {"Banks", archive.array(bankObjects)}});
    // The file name is fixed, so a second call in the same home replaces the earlier library.
    const std::string path = (test::TempHome::path() / "MediaLibrary").string();
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        << archive.bytes(archive.dictionary({{"Media Library", library}}, "NSDictionary"));
    return path;
}

// Gives one entry for each slot, with "-" for an empty one, so a comparison checks positions as
// well as contents.
std::vector<std::string> paths(const MediaBank& bank)
{
    std::vector<std::string> result;
    for (int i = 0; i < MediaBank::kSlotCount; ++i)
        result.push_back(bank.itemAtIndex(i) ? bank.itemAtIndex(i)->path() : "-");
    return result;
}

TEST(OldMediaLibraryTest, FirstBankImportsItsFirstSixteenExistingItemsInOrder)
{
    // Bank 0 lists 20 numbers, one of which (77) no item carries; bank 1 is not imported.
    std::vector<uint64_t> first{1019, 77};
    for (uint64_t i = 0; i < 18; ++i)
        first.push_back(1000 + i);
    const auto library = NSMediaLibraryData::readFile(writeOldLibrary(20, {first, {1005}}));
    ASSERT_TRUE(library);
    ASSERT_EQ(library->banks().size(), 2u);
    EXPECT_EQ(library->banks()[1].title(), "Bank 1");
    EXPECT_EQ(library->getMediaPath(platform::ArchiveValue::number(1003)), "/old/3.mov");
    EXPECT_FALSE(library->getMediaPath(platform::ArchiveValue::number(77)));

    std::vector<std::string> expected{"/old/19.mov"};
    for (int i = 0; i < 15; ++i)
        expected.push_back("/old/" + std::to_string(i) + ".mov");
    EXPECT_EQ(paths(library->convertToMediaBank()), expected);
}

TEST(OldMediaLibraryTest, NothingToImportGivesAnEmptyBank)
{
    // A readable library without banks is not a failure: it converts to a bank with no media. Only
    // a file that is missing or cannot be decoded gives no library.
    const auto noBanks = NSMediaLibraryData::readFile(writeOldLibrary(3, {}));
    ASSERT_TRUE(noBanks);
    EXPECT_EQ(noBanks->convertToMediaBank().mediaCount(), 0u);
    EXPECT_FALSE(NSMediaLibraryData::readFile((test::TempHome::path() / "missing").string()));
    const std::string garbage = (test::TempHome::path() / "garbage").string();
    // The text starts with the signature of a binary property list, so the reader has to reject it
    // for what follows and not for its first bytes.
    std::ofstream(garbage) << "bplist00 but nothing else";
    EXPECT_FALSE(NSMediaLibraryData::readFile(garbage));
}

TEST(OldMediaLibraryTest, OurEncodingOfTheOldClassesReadsBack)
{
    NSMediaLibraryData library;
    platform::ArchiveValue properties = platform::ArchiveValue::dictionary("NSMutableDictionary");
    properties.set("ID", platform::ArchiveValue::number(42));
    properties.set("Path", platform::ArchiveValue::string("/a.mov"));
    // The second item has no properties at all. After the round trip its identifier reads as the
    // string "-1", not as a number.
    library.setMedia({NSMediaData(properties), NSMediaData()});
    // The bank gets identifiers but no title, which is why "Undefined" is expected once it has
    // been read back.
    NSMediaBankData bank;
    bank.setMediaIDs({platform::ArchiveValue::number(42)});
    library.setBanks({bank});
    // Goes through the archive's bytes and not just the value tree, so the class names and
    // references written by the encoder have to satisfy the decoder as well.
    const auto decoded = platform::decodeKeyedArchive(platform::encodeKeyedArchive(library.encode()));
    ASSERT_TRUE(decoded);
    const auto read = NSMediaLibraryData::decode(*decoded);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->banks()[0].title(), "Undefined");
    EXPECT_TRUE(read->media()[1].getUniqueID() == platform::ArchiveValue::string("-1"));
    EXPECT_EQ(paths(read->convertToMediaBank())[0], "/a.mov");
}

}  // namespace
}  // namespace prasket
