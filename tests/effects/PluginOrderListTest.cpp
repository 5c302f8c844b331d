// The effect and transition order lists: reading the saved rows from hand-written files, the
// merge with the registry by title, the fall-backs for missing, damaged and foreign files, and
// the user's edits written back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/PluginOrderList.h"
#include "support/TempHome.h"

namespace prasket::test {
namespace {

namespace fs = std::filesystem;

// Each test writes its list files into the temporary home, reads them through `list` against a
// fixed registry of five titles, and compares the rows as text. Messages that the list reports
// collect in `log`.
class PluginOrderListTest : public ::testing::Test {
protected:
    // Writing truncates, so a test can reuse one name for successive contents. The temporary
    // stream closes at the end of its statement, so the text is on disk before the path is
    // returned.
    std::string file(const std::string& name, const std::string& content)
    {
        const fs::path path = TempHome::path() / name;
        std::ofstream(path) << content;
        return path.string();
    }
    // No test here creates this file, so passing it as the user or default path exercises the
    // branch for an absent list.
    std::string missing() const { return (TempHome::path() / "missing.xml").string(); }

    static std::string listFile(const std::string& rows)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pluginlist>\n" + rows + "</pluginlist>\n";
    }

    static std::vector<std::string> rowTexts(const PluginOrderList& list)
    {
        std::vector<std::string> texts;
        for (const PluginDataObject& row : list.rows())
            texts.push_back(row.description());
        return texts;
    }

    // Titles and tags pair up by index, so both need the same length and order: "blur" is 7,
    // "Calvorin" 31. The lower-case "blur" exposes a case-sensitive sort, which would put it after
    // "Zoom".
    const std::vector<std::string> titles{"None", "Zoom", "Amberlune", "blur", "Calvorin"};
    const std::vector<uint32_t> tags{0, 5, 30, 7, 31};
    // Declared before `list`, whose callback appends to it, so it is built first and destroyed
    // last.
    std::vector<std::string> log;
    PluginOrderList list{[this](const std::string& line) { log.push_back(line); }};
};

TEST_F(PluginOrderListTest, SavedRowsKeepTheirPlaceAndNewTitlesFollowSorted)
{
    // A removed plug-in and a second row of one title are dropped; new titles come sorted by
    // title whatever their case, enabled.
    const std::string user = file("EffectList.xml", listFile("  <plugin id=\"Zoom\" enabled=\"false\"/>\n"
                                                             "  <!-- kept by hand -->\n"
                                                             "  <plugin id=\"Gone\" enabled=\"true\"/>\n"
                                                             "  <plugin id=\"None\" enabled=\"true\"/>\n"
                                                             "  <plugin id=\"Zoom\" enabled=\"true\"/>\n"));
    list.readPlugins(user, missing(), titles, tags);
    // Zoom's first row wins over its later duplicate, so it stays disabled. Gone has no registry
    // title and disappears.
    EXPECT_EQ(rowTexts(list),
              (std::vector<std::string>{"[Title: Zoom, Tag: 5, Enabled: 0]", "[Title: None, Tag: 0, Enabled: 1]",
                                        "[Title: Amberlune, Tag: 30, Enabled: 1]", "[Title: blur, Tag: 7, Enabled: 1]",
                                        "[Title: Calvorin, Tag: 31, Enabled: 1]"}));
    // Zoom's tag 5 is left out because its row is disabled; the other tags keep row order, not
    // numeric order.
    EXPECT_EQ(list.enabledTagArray(), (std::vector<uint32_t>{0, 30, 7, 31}));
    EXPECT_TRUE(log.empty());
}

TEST_F(PluginOrderListTest, RowsReadFromAFile)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<PluginDataObject> rows;
    };
    // A missing enabled attribute means enabled; otherwise only the exact text "true" does, so
    // "TRUE" and "yes" both disable. Tags are 0 because loadPlugins is given no registry to look
    // them up in.
    const std::vector<Case> cases = {
        {"enabled attribute",
         listFile("<plugin id=\"A\"/><plugin id=\"B\" enabled=\"TRUE\"/><plugin id=\"C\" enabled=\"true\"/>"
                  "<plugin id=\"D\" enabled=\"yes\"/>"),
         {{"A", 0, true}, {"B", 0, false}, {"C", 0, true}, {"D", 0, false}}},
        {"rows without id and other elements",
         listFile("<plugin enabled=\"true\"/><effect id=\"X\"/><plugin id=\"Y\">text</plugin>"),
         {{"Y", 0, true}}},
        {"another root", "<?xml version=\"1.0\"?><plist><plugin id=\"A\"/></plist>", {}},
    };
    // A wrong fall-back would show up as a FromDefault row, notably in the case with another root,
    // which must give no rows.
    const std::string defaults = file("Default.xml", listFile("<plugin id=\"FromDefault\"/>"));
    for (const Case& c : cases)
        EXPECT_EQ(list.loadPlugins(file("List.xml", c.content), defaults), c.rows) << c.name;
}

TEST_F(PluginOrderListTest, MissingOrDamagedListsFallBack)
{
    const std::string defaults =
        file("DefaultEffectList.xml", listFile("<plugin id=\"Calvorin\"/><plugin id=\"None\" enabled=\"false\"/>"));
    // The two default rows keep their place and None stays disabled; the three titles that file
    // lacks follow in title order.
    const std::vector<std::string> fromDefaults{
        "[Title: Calvorin, Tag: 31, Enabled: 1]", "[Title: None, Tag: 0, Enabled: 0]",
        "[Title: Amberlune, Tag: 30, Enabled: 1]", "[Title: blur, Tag: 7, Enabled: 1]",
        "[Title: Zoom, Tag: 5, Enabled: 1]"};
    const std::vector<std::string> registryOrder{
        "[Title: Amberlune, Tag: 30, Enabled: 1]", "[Title: blur, Tag: 7, Enabled: 1]",
        "[Title: Calvorin, Tag: 31, Enabled: 1]", "[Title: None, Tag: 0, Enabled: 1]",
        "[Title: Zoom, Tag: 5, Enabled: 1]"};

    // First launch: the default file's order.
    list.readPlugins(missing(), defaults, titles, tags);
    EXPECT_EQ(rowTexts(list), fromDefaults);
    EXPECT_TRUE(log.empty());

    // A damaged user file is reported and kept aside; the default order is used.
    const std::string damaged = file("EffectList.xml", listFile("<plugin id=\"Zoom\"").substr(0, 60));
    list.readPlugins(damaged, defaults, titles, tags);
    EXPECT_EQ(rowTexts(list), fromDefaults);
    // Fatal on failure because the next check reads log[0]. The count also shows that the missing
    // user file above logged nothing.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Damaged plug-in list " + damaged), std::string::npos) << log[0];
    EXPECT_TRUE(fs::exists(damaged + ".unreadable"));
    EXPECT_FALSE(fs::exists(damaged));

    // Neither file readable: the registry in title order.
    list.readPlugins(file("EffectList.xml", "<pluginlist><plugin"), missing(), titles, tags);
    EXPECT_EQ(rowTexts(list), registryOrder);

    // A readable file of another kind does not fall back to the default file.
    list.readPlugins(file("EffectList.xml", "<?xml version=\"1.0\"?><other/>"), defaults, titles, tags);
    EXPECT_EQ(rowTexts(list), registryOrder);
}

TEST_F(PluginOrderListTest, EditsAreWrittenAndAnnounced)
{
    const std::string user = (TempHome::path() / "TransitionList.xml").string();
    int changes = 0;
    list.setChangeAction([&] { ++changes; });
    list.readPlugins(user, missing(), titles, tags);  // Amberlune blur Calvorin None Zoom
    EXPECT_FALSE(fs::exists(user));                   // reading writes nothing

    // Row 3 is None in the sorted order, so its tag 0 drops out of the enabled tags below.
    list.toggleEnabled(3);
    // An index past the five rows must neither change anything nor announce a change, hence two
    // changes for three calls.
    list.toggleEnabled(99);
    // The moved rows land before row 1 in the order their indices are given: Zoom (4), then
    // Calvorin (2), giving Amberlune, Zoom, Calvorin, blur, None.
    list.moveRows({4, 2}, 1);  // Zoom and Calvorin dragged above blur
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(list.enabledTagArray(), (std::vector<uint32_t>{30, 5, 31, 7}));

    // Nothing here calls writePlugins, so the edits themselves must have saved the file.
    std::ifstream written(user);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // The comparison is exact, so the tab indent, the space before "/>" and the final line break
    // are all part of the expected format.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pluginlist>\n"
              "\t<plugin id=\"Amberlune\" enabled=\"true\" />\n\t<plugin id=\"Zoom\" enabled=\"true\" />\n"
              "\t<plugin id=\"Calvorin\" enabled=\"true\" />\n\t<plugin id=\"blur\" enabled=\"true\" />\n"
              "\t<plugin id=\"None\" enabled=\"false\" />\n</pluginlist>\n");

    PluginOrderList again;
    // The file stores no tags, so equal rows also show that they are filled in again from the
    // registry by title.
    again.readPlugins(user, missing(), titles, tags);
    EXPECT_EQ(again.rows(), list.rows());

    // A list that cannot be written keeps its rows and says so.
    PluginOrderList unwritable([this](const std::string& line) { log.push_back(line); });
    // The parent folder does not exist, so reading finds no list and writing cannot create one.
    unwritable.readPlugins((TempHome::path() / "no-folder" / "EffectList.xml").string(), missing(), titles, tags);
    EXPECT_FALSE(unwritable.writePlugins());
    // Comparing the whole log also proves that the successful edits above reported nothing.
    EXPECT_EQ(log, std::vector<std::string>{"Error writing preset XML document..."});
    EXPECT_EQ(unwritable.rows().size(), 5u);
}

}  // namespace
}  // namespace prasket::test
