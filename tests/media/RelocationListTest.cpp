// The relocation list beside a recording: pairs written and read back, incomplete pairs and
// other documents read as no relocations.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "media/RelocationList.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

// The suffix is added to the whole file name, so "set.rec" keeps its extension and becomes
// "set.rec.relocatedFiles.xml". The tests here share this one path within a home.
std::string listPath()
{
    return relocationListPathForRecording((test::TempHome::path() / "set.rec").string());
}

TEST(RelocationListTest, PairsReadBackInOrder)
{
    EXPECT_EQ(listPath(), (test::TempHome::path() / "set.rec.relocatedFiles.xml").string());
    // The two lists are parallel: entry i of the first was moved to entry i of the second. The
    // second pair holds <, > and &, which have to be escaped in the file and come back unescaped.
    ASSERT_TRUE(writeRelocatedFiles(listPath(), {"/old/a.mov", "/old/<b>.mov"}, {"/new/a.mov", "/new/b & c.mov"}));
    std::ifstream in(listPath());
    std::stringstream text;
    text << in.rdbuf();
    // The whole text is compared, so indentation, element order and the final line break are part
    // of the format that this test holds fixed.
    EXPECT_EQ(text.str(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<relocations>\n"
              "    <relocation>\n"
              "        <original>/old/a.mov</original>\n"
              "        <relocated>/new/a.mov</relocated>\n"
              "    </relocation>\n"
              "    <relocation>\n"
              "        <original>/old/&lt;b&gt;.mov</original>\n"
              "        <relocated>/new/b &amp; c.mov</relocated>\n"
              "    </relocation>\n"
              "</relocations>\n");
    const auto read = readRelocatedFiles(listPath());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->original, (std::vector<std::string>{"/old/a.mov", "/old/<b>.mov"}));
    EXPECT_EQ(read->relocated, (std::vector<std::string>{"/new/a.mov", "/new/b & c.mov"}));
}

TEST(RelocationListTest, IncompletePairsAndOtherDocumentsReadAsNoRelocations)
{
    // An empty `original` list stands for a read that gives no result at all, not for a result
    // with no pairs. The reader treats a document without one complete pair like one it cannot
    // parse.
    const struct {
        const char* name;
        std::string content;
        // The originals expected to survive. In the first case /a has an empty relocated text and
        // is dropped, while /b after it is still read, so one incomplete pair does not spoil the
        // others.
        std::vector<std::string> original;
    } cases[] = {
        {"empty relocated text",
         "<relocations><relocation><original>/a</original><relocated></relocated></relocation>"
         "<relocation><original>/b</original><relocated>/nb</relocated></relocation></relocations>",
         {"/b"}},
        {"the last of two texts counts",
         "<relocations><relocation><original>/x</original><original>/a</original>"
         "<relocated>/na</relocated></relocation><other/></relocations>",
         {"/a"}},
        {"no complete pair", "<relocations><relocation><original>/a</original></relocation></relocations>", {}},
        {"another root",
         "<relocated><relocation><original>/a</original><relocated>/b</relocated></relocation></relocated>",
         {}},
        {"not XML", "<relocations><relocation>", {}},
    };
    for (const auto& c : cases) {
        // Opening the stream truncates the previous case's content, and the temporary closes at
        // the end of the statement, so the read below sees exactly this case.
        std::ofstream(listPath()) << c.content;
        const auto read = readRelocatedFiles(listPath());
        if (c.original.empty()) {
            EXPECT_FALSE(read) << c.name;
        } else {
            ASSERT_TRUE(read) << c.name;
            EXPECT_EQ(read->original, c.original) << c.name;
        }
    }
    // A file that does not exist gives the same empty answer as a document without pairs.
    EXPECT_FALSE(readRelocatedFiles((test::TempHome::path() / "none.xml").string()));
}

}  // namespace
}  // namespace prasket
