// Titles of the output-screen list, from screen descriptions as Qt reports them.
#include <gtest/gtest.h>

#include "platform/Screens.h"

namespace prasket::platform {
namespace {

TEST(ScreenTitles, ProductNameElseUnknownDisplayWithItsNumber)
{
    struct Case {
        ScreenDescription screen;
        std::string title;
    };
    const Case cases[] = {
        {{"HDMI-1", "Dell Inc.", "DELL U2415", 0, 0}, "DELL U2415"},
        {{"DP-1", "Samsung", "SyncMaster", 0, 0}, "Samsung SyncMaster"},
        {{"DP-1", "", "SyncMaster", 0, 0}, "SyncMaster"},
        // No product name: the display number is the FNV-1a hash of the connector name...
        {{"DP-2", "", "", 0, 0}, "Unknown Display (1ebad90a)"},
        {{"DP-2", "Samsung", "  ", 0, 0}, "Unknown Display (1ebad90a)"},
        // ...or of the position when there is no connector name either.
        {{"", "", "", 0, 0}, "Unknown Display (d684a709)"},
        {{"", "", "", 1920, 0}, "Unknown Display (217a0697)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenTitle(c.screen), c.title) << c.screen.name;
}

TEST(ScreenTitles, TwoUnnamedScreensDifferByTheirNumbers)
{
    const ScreenDescription left{"VGA-1", "", "", 0, 0};
    const ScreenDescription right{"VGA-2", "", "", 1024, 0};
    EXPECT_NE(displayNumber(left), displayNumber(right));
    EXPECT_NE(screenTitle(left), screenTitle(right));
    // The number belongs to the connector: moving the screen keeps it.
    EXPECT_EQ(displayNumber(left), displayNumber(ScreenDescription{"VGA-1", "", "", 500, 300}));
}

TEST(ScreenTitles, NoScreenHasNoTitle)
{
    EXPECT_EQ(getScreenString(nullptr), "");
}

}  // namespace
}  // namespace prasket::platform
