// The mapping list, its file and the editor's operations of the advanced output controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "advout/AdvancedOutputController.h"
#include "support/TempHome.h"

namespace prasket {
namespace {

namespace fs = std::filesystem;

// Every controller a test makes gets the same path, so a second make() loads what the first one
// saved. Tests that need a particular starting file write it before loading; the others begin
// without writing one.
class AdvancedOutputControllerTest : public ::testing::Test {
protected:
    std::string path() const { return (test::TempHome::path() / "Videos/Prasket/AdvancedOutput.xml").string(); }
    std::unique_ptr<AdvancedOutputController> make() const
    {
        // The 4096 is the largest side a mapping may have; the size test below relies on it.
        return std::make_unique<AdvancedOutputController>(displayLock, path(), 4096.0f, nullptr);
    }
    void write(const std::string& text) const
    {
        fs::create_directories(fs::path(path()).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // controller loads it.
        std::ofstream(path()) << text;
    }
    static std::string read(const std::string& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Mutable because make() is const yet hands the lock to the controller. As a fixture member it
    // outlives the controllers, which are locals of the test bodies.
    mutable platform::DisplayLock displayLock;

    static std::vector<std::string> titles(const AdvancedOutputController& controller)
    {
        std::vector<std::string> result;
        for (size_t row = 0; row < controller.numberOfMappings(); ++row)
            result.push_back(controller.mappingAt(row).title());
        return result;
    }
};

// No file is written first, so loading has to supply the default mapping itself, and saving then
// has to create the file.
TEST_F(AdvancedOutputControllerTest, FirstStartHasOneDefaultMappingAndSavesIt)
{
    auto controller = make();
    controller->loadMappings();
    ASSERT_EQ(controller->numberOfMappings(), 1u);
    EXPECT_EQ(controller->selectedMapping().title(), "New Mapping");
    EXPECT_EQ(controller->selectedDimensions().width, 640.0);
    ASSERT_TRUE(controller->saveMappings());
    const std::string text = read(path());
    EXPECT_NE(text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), std::string::npos);
    EXPECT_NE(text.find("<mappings selectedindex=\"0\">"), std::string::npos);
    // Corner 3 is the bottom right. A corner's y spans plus or minus height / width, and the
    // default 640 x 480 gives 480 / 640 = 0.75.
    EXPECT_NE(text.find("<point index=\"3\" x=\"1\" y=\"-0.75\""), std::string::npos);
}

// The first controller lives in an inner scope and is gone before the second loads, so the values
// checked can only have come through the file.
TEST_F(AdvancedOutputControllerTest, TheFileRoundTripsMappingsAndSelection)
{
    {
        auto controller = make();
        controller->loadMappings();
        controller->renameSelectedMapping("Wall");
        controller->onAddPresetButton();
        controller->renameSelectedMapping("Ceiling");
        ProjectionMapping copy = controller->workingCopy();
        copy.setPoint({-0.5f, 0.25f}, 1);
        // The view edits a copy; handing it back is what puts the moved corner into the selected
        // mapping, here \"Ceiling\".
        controller->onMappingViewChange(copy);
        controller->setDimensions(1280.0f, 720.0f);
        controller->onAddPresetButton();
        // Adding selected row 2, so row 1 is chosen again. It is neither the fallback row 0 nor
        // the last row, which makes a lost selection show up.
        controller->selectTableIndex(1);
        ASSERT_TRUE(controller->saveMappings());
    }
    auto controller = make();
    controller->loadMappings();
    EXPECT_EQ(titles(*controller), (std::vector<std::string>{"Wall", "Ceiling", "New Mapping"}));
    EXPECT_EQ(controller->indexForSelectedMapping(), 1u);
    EXPECT_EQ(controller->selectedMapping().pointAtIndex(1), (CornerPoint{-0.5f, 0.25f}));
    EXPECT_EQ(controller->selectedMapping().dimensions(), (MappingDimensions{1280.0f, 720.0f}));
}

// Two outcomes are told apart: well-formed XML with a bad index keeps its mappings and selects row
// 0, while a file without usable mappings yields one default. Only XML that cannot be parsed is
// also moved aside.
TEST_F(AdvancedOutputControllerTest, UnusableFilesStartWithOneDefaultMapping)
{
    struct Case {
        const char* name;
        const char* text;
        size_t count;
        size_t selected;
        bool keptAside;
    };
    const char* const two = R"(<mapping title="A"/><mapping title="B"/>)";
    const Case cases[] = {
        {"index past the end", "<mappings selectedindex=\"5\">%s</mappings>", 2, 0, false},
        {"negative index", "<mappings selectedindex=\"-1\">%s</mappings>", 2, 0, false},
        {"no index", "<mappings>%s</mappings>", 2, 0, false},
        {"another root", "<presets selectedindex=\"1\">%s</presets>", 1, 0, false},
        {"no mappings", "<mappings selectedindex=\"0\"><other/></mappings>", 1, 0, false},
        {"damaged", "<mappings selectedindex=\"1\">%s<mapping title=", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case may have left, so the existence check below speaks for this
        // case alone.
        fs::remove(path() + ".unreadable");
        std::string text = c.text;
        // The case without a placeholder is written as it stands.
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, two);
        write(text);
        auto controller = make();
        controller->loadMappings();
        EXPECT_EQ(controller->numberOfMappings(), c.count);
        EXPECT_EQ(controller->indexForSelectedMapping(), c.selected);
        EXPECT_EQ(fs::exists(path() + ".unreadable"), c.keptAside);
        if (c.keptAside) {
            // The damaged file is renamed rather than copied, so a later save cannot overwrite the
            // user's data.
            EXPECT_FALSE(fs::exists(path()));
            EXPECT_EQ(read(path() + ".unreadable"), text);  // nothing of it lost
        }
    }
}

// Each side is limited on its own to 8 through 4096: 0, -3 and nan become 8, and 100000 becomes
// 4096. The nan matters because ordinary comparisons with it are false and could let it slip
// through a range check.
TEST_F(AdvancedOutputControllerTest, HandEditedSizesAreBroughtWithinWhatCanBeRendered)
{
    write(R"(<mappings><mapping width="0" height="-3"/><mapping width="100000" height="nan"/></mappings>)");
    auto controller = make();
    controller->loadMappings();
    EXPECT_EQ(controller->mappingAt(0).dimensions(), (MappingDimensions{8.0f, 8.0f}));
    EXPECT_EQ(controller->mappingAt(1).dimensions(), (MappingDimensions{4096.0f, 8.0f}));
    // The editor's path obeys the same limits as the file: 2 becomes 8 and 50000 becomes 4096.
    controller->setDimensions(2.0f, 50000.0f);
    EXPECT_EQ(controller->selectedMapping().dimensions(), (MappingDimensions{8.0f, 4096.0f}));
}

// The selection keeps its row number unless that row is gone. Removing row 1 of A, B, C leaves C
// in row 1, while removing row 2 steps back to B in row 1.
TEST_F(AdvancedOutputControllerTest, RemovingSelectsTheNeighbourAndNeverEmptiesTheList)
{
    struct Case {
        const char* name;
        size_t removeRow;
        std::vector<std::string> remaining;
        std::string selected;
    };
    const Case cases[] = {
        {"the last of three", 2, {"A", "B"}, "B"},
        {"the first of three", 0, {"B", "C"}, "B"},
        {"the middle", 1, {"A", "C"}, "C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(R"(<mappings><mapping title="A"/><mapping title="B"/><mapping title="C"/></mappings>)");
        auto controller = make();
        controller->loadMappings();
        controller->selectTableIndex(c.removeRow);
        controller->onRemovePresetButton();
        EXPECT_EQ(titles(*controller), c.remaining);
        EXPECT_EQ(controller->selectedMapping().title(), c.selected);
        // The working copy must follow the selection, or the next edit would write the removed
        // mapping's corners into its neighbour.
        EXPECT_EQ(controller->workingCopy().title(), c.selected);
    }
    // Without the file the controller starts with one default mapping. Renaming it first shows
    // that removal replaces the only entry with a fresh one instead of leaving it in place.
    fs::remove(path());
    auto controller = make();
    controller->loadMappings();
    controller->renameSelectedMapping("Only");
    controller->onRemovePresetButton();
    EXPECT_EQ(titles(*controller), (std::vector<std::string>{"New Mapping"}));
}

// The selected mapping gets a moved corner and another size first, so a new entry copied from it
// would differ from the defaults checked below.
TEST_F(AdvancedOutputControllerTest, AddingGivesADefaultMappingNotACopy)
{
    auto controller = make();
    controller->loadMappings();
    ProjectionMapping moved = controller->workingCopy();
    moved.setPoint({0.25f, 0.25f}, 0);
    controller->onMappingViewChange(moved);
    controller->setDimensions(800.0f, 600.0f);
    controller->onAddPresetButton();
    EXPECT_EQ(controller->numberOfMappings(), 2u);
    EXPECT_EQ(controller->indexForSelectedMapping(), 1u);
    EXPECT_EQ(controller->selectedMapping().pointAtIndex(0), (CornerPoint{-1.0f, -0.75f}));
    EXPECT_EQ(controller->selectedMapping().dimensions(), ProjectionMapping::kDefaultDimensions);
    // With two mappings, row 2 is one past the end: the call is refused and the selection stays.
    EXPECT_FALSE(controller->selectTableIndex(2));
    EXPECT_EQ(controller->indexForSelectedMapping(), 1u);
}

TEST_F(AdvancedOutputControllerTest, EditsReachTheSelectedMappingButKeepItsTitle)
{
    auto controller = make();
    controller->loadMappings();
    ProjectionMapping copy = controller->workingCopy();
    // The copy's title is changed on purpose: a view change carries the corners over, while the
    // title changes only through renaming or saving.
    copy.setTitle("typed elsewhere");
    copy.setPoint({0.5f, 0.5f}, 2);
    controller->onMappingViewChange(copy);
    EXPECT_EQ(controller->selectedMapping().title(), "New Mapping");
    EXPECT_EQ(controller->selectedMapping().pointAtIndex(2), (CornerPoint{0.5f, 0.5f}));

    controller->setDimensions(1280.0f, 480.0f);  // corners keep their values
    EXPECT_EQ(controller->selectedMapping().pointAtIndex(2), (CornerPoint{0.5f, 0.5f}));
    EXPECT_EQ(controller->selectedDimensions().width, 1280.0);
    controller->onResetPointsButton();
    // The reset uses the current size, not the default one: 480 / 1280 = 0.375, so the corner is
    // not put back to 0.75.
    EXPECT_EQ(controller->selectedMapping().pointAtIndex(2), (CornerPoint{1.0f, 0.375f}));
    EXPECT_EQ(controller->workingCopy().pointAtIndex(2), (CornerPoint{1.0f, 0.375f}));

    // A title of nothing but white space is refused and the old one stays; otherwise white space
    // is trimmed from both ends.
    EXPECT_FALSE(controller->renameSelectedMapping("  \t\n "));
    EXPECT_EQ(controller->selectedMapping().title(), "New Mapping");
    EXPECT_TRUE(controller->renameSelectedMapping("\n  Back wall \r\n"));
    EXPECT_EQ(controller->selectedMapping().title(), "Back wall");
    // Saving takes the title field's text through the same trimming.
    EXPECT_TRUE(controller->onSaveButton(" Stage "));
    EXPECT_EQ(controller->workingCopy().title(), "Stage");
}

}  // namespace
}  // namespace prasket
