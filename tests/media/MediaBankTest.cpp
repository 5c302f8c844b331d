// The media bank: its 16 stable slots, the operations that fill and rearrange them, and
// MediaBank.xml read from files laid out as users' files are, written back in the same form.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "media/MediaBank.h"
#include "platform/StandardPaths.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

// The temporary stream is destroyed at the end of its statement, so the text is flushed and closed
// before the path is returned and a loader can open it at once. A file already there under the
// same name is truncated, which lets tests reuse MediaBank.xml.
std::string writeFile(const std::string& name, const std::string& text)
{
    const fs::path path = test::TempHome::path() / name;
    std::ofstream(path) << text;
    return path.string();
}

// Streaming the buffer keeps spaces and line ends, so results can be compared with the exact text
// written. A file that cannot be opened gives an empty string rather than an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The slots as "index:path" for the filled ones.
std::vector<std::string> filledSlots(const MediaBank& bank)
{
    // Indexes are walked upwards, so the list is in slot order and a whole bank can be compared in
    // one go: a bank with only /a in slot 2 gives {"2:/a"}. Empty slots yield no item and leave no
    // entry.
    std::vector<std::string> filled;
    for (int i = 0; i < MediaBank::kSlotCount; ++i)
        if (auto item = bank.itemAtIndex(i)) filled.push_back(std::to_string(i) + ":" + item->path());
    return filled;
}

// This text is both the input and the expected output, so the declaration, the four-space indent,
// the escaped ampersand and the final newline all take part in the comparison.
const char* const kTwoItems =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mediabank>\n"
    "    <mediaitem position=\"3\">\n"
    "        <path>/Movies/three &amp; more.mov</path>\n"
    "    </mediaitem>\n"
    "    <mediaitem position=\"12\">\n"
    "        <path>/Movies/twelve.mp4</path>\n"
    "    </mediaitem>\n"
    "</mediabank>\n";

TEST(MediaBankTest, FileReadsIntoItsSlotsAndWritesBackInTheSameForm)
{
    MediaBank bank;
    ASSERT_TRUE(bank.loadBankFromPath(writeFile("MediaBank.xml", kTwoItems)));
    // The entity &amp; must arrive in memory as a plain ampersand; saving has to escape it again
    // for the comparison below to hold.
    EXPECT_EQ(filledSlots(bank), (std::vector<std::string>{"3:/Movies/three & more.mov", "12:/Movies/twelve.mp4"}));
    const std::string out = (test::TempHome::path() / "out.xml").string();
    // Saving goes to a second file, so the input left on disk cannot pass for the output.
    ASSERT_TRUE(bank.saveBankToPath(out));
    EXPECT_EQ(readFile(out), kTwoItems);
}

TEST(MediaBankTest, ItemsWithBadPositionsOrNoPathAreSkippedAndTheLaterOfTwoWins)
{
    MediaBank bank;
    // Positions 16 and -1 lie just outside the slots 0 to 15, the item at 5 has no path, and the
    // element at 7 is not a mediaitem, so none of them fills a slot. Both items at 9 are
    // acceptable, and document order decides: /new replaces /old.
    ASSERT_TRUE(bank.loadBankFromPath(writeFile("MediaBank.xml",
                                                "<mediabank>"
                                                "<mediaitem position=\"16\"><path>/a</path></mediaitem>"
                                                "<mediaitem position=\"-1\"><path>/b</path></mediaitem>"
                                                "<mediaitem position=\"5\"></mediaitem>"
                                                "<mediaitem><path>/first</path><path>/zero</path></mediaitem>"
                                                "<other position=\"7\"><path>/other</path></other>"
                                                "<mediaitem position=\"9\"><path>/old</path></mediaitem>"
                                                "<mediaitem position=\"9\"><path>/new</path></mediaitem>"
                                                "</mediabank>")));
    // A missing position reads as 0 and the last path child counts.
    EXPECT_EQ(filledSlots(bank), (std::vector<std::string>{"0:/zero", "9:/new"}));
}

TEST(MediaBankTest, WhatIsReadWhenTheFileIsNoMediaBank)
{
    MediaBank bank;
    // A missing file answers false, unlike a readable document with the wrong root, which answers
    // true.
    EXPECT_FALSE(bank.loadBankFromPath((test::TempHome::path() / "missing.xml").string()));
    // Another document is read (so the old library is not consulted) but fills nothing.
    EXPECT_TRUE(bank.loadBankFromPath(writeFile("other.xml", "<mapping><mediaitem position=\"1\"/></mapping>")));
    EXPECT_EQ(bank.mediaCount(), 0u);

    // A file that is not XML is kept aside for the user before anything can replace it.
    const std::string broken = writeFile("MediaBank.xml", "<mediabank><mediaitem position=\"1\"><path>/a");
    // The elements are never closed, so parsing fails. The load then answers false and also moves
    // the file, so the original name is free afterwards and the same bytes sit under the name with
    // .unreadable appended.
    EXPECT_FALSE(bank.loadBankFromPath(broken));
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_EQ(readFile(broken + ".unreadable"), "<mediabank><mediaitem position=\"1\"><path>/a");
}

TEST(MediaBankTest, AddingFillsTheFirstEmptySlotUntilTheBankIsFull)
{
    MediaBank bank;
    bank.insertMediaPath("/seven", 7);
    // With slot 7 taken, 15 slots are free for 20 additions. /p0 to /p6 go to slots 0 to 6, /p7
    // skips to slot 8, and /p14 lands in slot 15. From /p15 on nothing is stored, and no earlier
    // item is pushed out.
    for (int i = 0; i < 20; ++i)
        bank.addMediaPath("/p" + std::to_string(i));
    EXPECT_EQ(bank.mediaCount(), 16u);
    EXPECT_EQ(bank.itemAtIndex(6)->path(), "/p6");
    EXPECT_EQ(bank.itemAtIndex(7)->path(), "/seven");
    EXPECT_EQ(bank.itemAtIndex(8)->path(), "/p7");
    EXPECT_FALSE(bank.containsMediaPath("/p15"));
    EXPECT_FALSE(bank.addMedia(std::make_shared<MediaBankItem>("/late")));
}

TEST(MediaBankTest, MovingShiftsTheItemsBetweenAndLosesNone)
{
    // Each case starts with slots 0 to 5 and 9 filled. Moving 2 to 5 shifts /s3, /s4 and /s5 down
    // by one; moving 5 to 1 shifts /s1 to /s4 up by one. An empty target such as 12 takes the item
    // without shifting anything, so slot 2 is left empty. A move onto itself or to 16, outside the
    // bank, changes nothing.
    const struct {
        int from, to;
        std::vector<std::string> expected;
    } cases[] = {
        {2, 5, {"0:/s0", "1:/s1", "2:/s3", "3:/s4", "4:/s5", "5:/s2", "9:/s9"}},
        {5, 1, {"0:/s0", "1:/s5", "2:/s1", "3:/s2", "4:/s3", "5:/s4", "9:/s9"}},
        {2, 12, {"0:/s0", "1:/s1", "3:/s3", "4:/s4", "5:/s5", "9:/s9", "12:/s2"}},
        {2, 2, {"0:/s0", "1:/s1", "2:/s2", "3:/s3", "4:/s4", "5:/s5", "9:/s9"}},
        {2, 16, {"0:/s0", "1:/s1", "2:/s2", "3:/s3", "4:/s4", "5:/s5", "9:/s9"}},
        // Moving onto a slot beyond an empty one carries the gap along.
        {4, 9, {"0:/s0", "1:/s1", "2:/s2", "3:/s3", "4:/s5", "8:/s9", "9:/s4"}},
    };
    for (const auto& c : cases) {
        MediaBank bank;
        for (int i : {0, 1, 2, 3, 4, 5, 9})
            bank.insertMediaPath("/s" + std::to_string(i), i);
        // The item to move is named by its path, not its slot; the setup gives /s2 to slot 2, so
        // one number serves for both.
        bank.moveMediaPath("/s" + std::to_string(c.from), c.to);
        EXPECT_EQ(filledSlots(bank), c.expected) << c.from << " to " << c.to;
    }
}

TEST(MediaBankTest, LookupsAndRemovals)
{
    MediaBank bank;
    EXPECT_TRUE(bank.insertMediaPath("/seven", 7));
    EXPECT_FALSE(bank.insertMediaPath("/seven", 7));  // the same path again
    EXPECT_FALSE(bank.insertMediaPath("/x", 16));
    EXPECT_FALSE(bank.insertMediaPath("/x", -1));
    EXPECT_TRUE(bank.insertMediaPath("/nine", 9));
    // The argument counts filled slots in ascending order, so 0 means slot 7 here and 1 means slot
    // 9. Counting past the last filled slot gives no item.
    EXPECT_EQ(bank.nthItem(0)->path(), "/seven");
    EXPECT_EQ(bank.nthItem(1)->path(), "/nine");
    EXPECT_FALSE(bank.nthItem(2));
    EXPECT_EQ(bank.indexOfMediaPath("/nine"), 9);
    EXPECT_EQ(bank.indexOfMediaPath("/NINE"), -1);
    EXPECT_FALSE(bank.itemAtIndex(16));

    auto item = bank.itemAtIndex(7);
    EXPECT_FALSE(bank.insertMedia(item, 7));  // that very item is already there
    // The same item may occupy two slots: inserting it at 3 leaves it in slot 7 as well, which the
    // removals below depend on.
    EXPECT_TRUE(bank.insertMedia(item, 3));
    // Removal compares paths, not object identity, so a freshly made item is enough to clear a
    // slot. It clears just one, and the copy in slot 7 stays.
    EXPECT_TRUE(bank.removeMedia(std::make_shared<MediaBankItem>("/seven")));  // first slot with the path: 3
    EXPECT_EQ(bank.indexOfMediaPath("/seven"), 7);
    EXPECT_TRUE(bank.removeMediaAtIndex(7));
    // Removing from a slot that is already empty answers false, as does an index outside the bank.
    EXPECT_FALSE(bank.removeMediaAtIndex(7));
    EXPECT_FALSE(bank.removeMediaAtIndex(16));

    MediaBank copy;
    copy.insertMediaPath("/gone", 0);
    // Copying replaces the whole content: /gone in slot 0 disappears although the source has
    // nothing there.
    copy.copyFromMediaBank(&bank);
    EXPECT_EQ(filledSlots(copy), filledSlots(bank));
    EXPECT_NE(copy.itemAtIndex(9), bank.itemAtIndex(9));  // new items, not shared ones
    // A null source empties the bank instead of leaving it as it was.
    copy.copyFromMediaBank(nullptr);
    EXPECT_EQ(copy.mediaCount(), 0u);
}

TEST(MediaBankTest, ThumbnailIsReadFromTheDigestNamedFile)
{
    MediaBankItem item("/Movies/clip.mov");
    const auto relative = item.stringImageFile();
    ASSERT_TRUE(relative);
    // Two folder levels of two characters with their slashes make 6, then come 30 characters of
    // name and 4 of extension: 40 in all.
    EXPECT_EQ(relative->size(), std::string("01/01/").size() + 30 + 4);
    item.loadImage();
    EXPECT_TRUE(item.image().isNull());  // no thumbnail yet
    QImage thumbnail(8, 6, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    // QImage does not create folders when saving, so the folders of the relative path must exist
    // by this point.
    ASSERT_TRUE(thumbnail.save(QString::fromStdString(MediaBankItem::pathForPreviewImages() + "/" + *relative), "JPG"));
    item.loadImage();
    // The second load must pick up the new file despite the earlier empty result. Only the size is
    // compared, because JPEG does not keep exact colours.
    EXPECT_EQ(item.image().size(), QSize(8, 6));
    EXPECT_EQ(MediaBankItem::pathForPreviewImages(), platform::settingsFolder() + "/Images");
    // A path that tries to leave the folder still names a file inside it.
    const auto hostile = MediaBankItem::previewImagePathForPath("../../../../etc/passwd");
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->find(".."), std::string::npos);
}

TEST(MediaBankTest, PresetKeepsItsNameAndBank)
{
    PresetMediaBank preset;
    EXPECT_EQ(preset.displayName(), "Empty");
    MediaBank live;
    live.insertMediaPath("/a", 2);
    preset.setMediaBank(&live);
    preset.setDisplayName("Club night");
    pugi::xml_document document;
    preset.spitXML(document);
    std::ostringstream text;
    // Raw format drops indentation and line breaks, so the expected text is one line; pugixml
    // still adds the declaration by itself.
    document.save(text, "", pugi::format_raw);
    EXPECT_EQ(text.str(),
              "<?xml version=\"1.0\"?><mediabankpreset><displayname>Club night</displayname>"
              "<mediabank><mediaitem position=\"2\"><path>/a</path></mediaitem></mediabank></mediabankpreset>");

    PresetMediaBank recalled;
    recalled.mediaBank().insertMediaPath("/kept", 5);
    // Reading a preset replaces the name but merges the bank: /a is put into slot 2, and /kept
    // stays in slot 5 because the XML does not mention that slot. A caller wanting just the
    // preset's items has to empty the bank first.
    recalled.eatXML(document.document_element());
    EXPECT_EQ(recalled.displayName(), "Club night");
    EXPECT_EQ(filledSlots(recalled.mediaBank()), (std::vector<std::string>{"2:/a", "5:/kept"}));
    recalled.reset();
    EXPECT_EQ(recalled.displayName(), "Empty");
    EXPECT_EQ(recalled.mediaBank().mediaCount(), 0u);
}

}  // namespace
}  // namespace prasket
