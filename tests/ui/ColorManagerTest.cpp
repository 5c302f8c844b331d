/*
 * Checks the table of 32 interface colours and the XML importer that overrides its entries. Each
 * import test writes small files into the test home, runs them into a local ColorManager and
 * compares slots with expected components. A failed import can still have changed the table,
 * because colours read before the error stay. Only one test touches the shared table, and it
 * restores the defaults when done.
 */
#include <gtest/gtest.h>

#include <QColor>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/TempHome.h"
#include "ui/ColorManager.h"

using namespace prasket;

namespace {

// Replaces a file of the same name, so the import cases can reuse colors.xml one after another.
std::string writeFile(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = test::TempHome::path() / name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before an importer opens the path.
    std::ofstream(path) << text;
    return path.string();
}

// Components as 0..255 (QColor keeps 16 bits; a file's value lands within half a step).
void expectColor(const std::optional<QColor>& color, double r, double g, double b, double a, const std::string& what)
{
    // Has to come first, since the lines below dereference the optional. It leaves only this
    // helper on failure; the calling test runs on, and the text in what tells which case failed.
    ASSERT_TRUE(color.has_value()) << what;
    EXPECT_NEAR(color->redF(), r, 1e-4) << what;
    EXPECT_NEAR(color->greenF(), g, 1e-4) << what;
    EXPECT_NEAR(color->blueF(), b, 1e-4) << what;
    EXPECT_NEAR(color->alphaF(), a, 1e-4) << what;
}

// Adds the declaration and the root element around the given color elements. The damaged files
// below are written by hand instead, so that the broken tag is easy to see.
std::string colorsFile(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<colors>" + body + "</colors>\n";
}

}  // namespace

TEST(ColorManager, BuiltInDefaultsAndLookups)
{
    const ColorManager colors;
    expectColor(colors.colorForID(0), 42.0 / 255, 42.0 / 255, 42.0 / 255, 1, "Background");
    expectColor(colors.colorForID(8), 0.0, 0.5, 1.0, 1, "ControlBackgroundHighlight");
    expectColor(colors.colorForID(19), 139.0 / 255, 139.0 / 255, 139.0 / 255, 1, "ControlKnob");
    expectColor(colors.colorForID(29), 0.75, 0.0, 0.0, 1, "Unavailable");
    expectColor(colors.colorForID(31), 1, 1, 1, 1, "PreviewBackground");
    EXPECT_FALSE(colors.colorForID(32).has_value());

    EXPECT_EQ(ColorManager::getColorIDForName("ControlInner"), 15u);
    EXPECT_EQ(ColorManager::getColorIDForName("PreviewBackground"), 31u);
    EXPECT_EQ(ColorManager::getColorIDForName("controlinner"), kNoColorID);  // case matters
    EXPECT_EQ(ColorManager::getColorIDForName(""), kNoColorID);

    ColorManager changed;
    changed.setColor(QColor(1, 2, 3), 32);  // ignored
    changed.clearColor(4);
    EXPECT_FALSE(changed.colorForID(4).has_value());
}

// Unlike colorForID, which returns an empty optional, the static getColor always hands back a
// colour, with opaque red for an index past the end as well as for a cleared slot.
TEST(ColorManager, SharedTableAnswersRedForAMissingColour)
{
    // No colour file exists in the test's home or in the application's resources.
    expectColor(ColorManager::getColor(8), 0.0, 0.5, 1.0, 1, "index 8");
    expectColor(ColorManager::getColor(32), 1, 0, 0, 1, "index 32");
    ColorManager::sharedColorManager().clearColor(4);
    expectColor(ColorManager::getColor(4), 1, 0, 0, 1, "empty slot");
    // The shared table outlives this test; without the reset, slot 4 would stay empty and later
    // readers in the same process would get red.
    ColorManager::sharedColorManager().setDefaultColors();
}

TEST(ColorManagerImporter, ReadsElementsInAnyOrder)
{
    // The cases show the starting values of a colour element: red alone leaves green and blue at 0
    // and alpha at 1. white sets all three components at once, so 0.1 after a red of 0.9 gives
    // 0.1, 0.1, 0.1.
    const struct {
        const char* what;
        std::string body;
        ColorID index;
        double r, g, b, a;
    } cases[] = {
        {"grey with alpha", "<color><name>ControlInner</name><white>0.5</white><alpha>0.8</alpha></color>", 15, 0.5,
         0.5, 0.5, 0.8},
        {"red alone is pure red", "<color><name>Background</name><red>1.0</red></color>", 0, 1, 0, 0, 1},
        {"alpha before name", "<color><alpha>0.25</alpha><name>TitleBar</name><white>0.2</white></color>", 2, 0.2, 0.2,
         0.2, 0.25},
        {"white after red resets all three", "<color><name>ControlFrame</name><red>0.9</red><white>0.1</white></color>",
         11, 0.1, 0.1, 0.1, 1},
        {"later colour of the same name wins",
         "<color><name>MappingLine</name><white>0.3</white></color>"
         "<color><name>MappingLine</name><red>0.2</red><green>0.4</green><blue>0.6</blue></color>",
         21, 0.2, 0.4, 0.6, 1},
        {"leading space and text after the number", "<color><name>MappingKnob</name><white>  0.5abc</white></color>",
         22, 0.5, 0.5, 0.5, 1},
        {"text that is not a number reads 0", "<color><name>MappingGrid</name><white>grey</white></color>", 20, 0, 0, 0,
         1},
        {"components are not clamped", "<color><name>ControlKnob</name><white>1.5</white></color>", 19, 1.5, 1.5, 1.5,
         1},
        {"alpha above 1 is held as 1", "<color><name>ControlKnob</name><white>0.5</white><alpha>2</alpha></color>", 19,
         0.5, 0.5, 0.5, 1},
    };
    for (const auto& c : cases) {
        // A new table for each case, so that a slot set by an earlier case, such as 19, cannot
        // make a later one pass.
        ColorManager colors;
        EXPECT_TRUE(ColorManagerImporter::importColorDefinitions(writeFile("colors.xml", colorsFile(c.body)), colors))
            << c.what;
        expectColor(colors.colorForID(c.index), c.r, c.g, c.b, c.a, c.what);
    }
}

TEST(ColorManagerImporter, ColoursThatNameNoSlotChangeNothing)
{
    const ColorManager defaults;
    ColorManager colors;
    const std::string body =
        "<color><name>NoSuchColour</name><white>0.7</white></color>"  // unknown name
        "<color><white>0.7</white></color>"                           // no name
        "<color><name></name><white>0.7</white></color>";             // empty name
    // An entry without a usable name is skipped and does not count as a failure: the import still
    // returns true.
    EXPECT_TRUE(ColorManagerImporter::importColorDefinitions(writeFile("colors.xml", colorsFile(body)), colors));
    // Compares the whole table with an untouched one, since a colour with a bad name could have
    // landed in some slot other than 0.
    for (ColorID index = 0; index < kColorCount; ++index)
        EXPECT_EQ(colors.colorForID(index), defaults.colorForID(index));
}

TEST(ColorManagerImporter, MissingAndDamagedFiles)
{
    ColorManager colors;
    EXPECT_FALSE(ColorManagerImporter::importColorDefinitions((test::TempHome::path() / "none.xml").string(), colors));
    EXPECT_FALSE(ColorManagerImporter::importColorDefinitions(test::TempHome::path().string(), colors));  // a folder

    // A syntax error after the second colour: the two colours read before it stay.
    const std::string damaged = writeFile("damaged.xml",
                                          "<colors>"
                                          "<color><name>Background</name><white>0.9</white></color>"
                                          "<color><name>TitleBar</name><white>0.8</white></color>"
                                          "<color><name>BoxBackground</white></color>");
    // The name element of the third colour is closed by the wrong tag, which makes the document
    // malformed. False here reports the stop, not an unchanged table.
    EXPECT_FALSE(ColorManagerImporter::importColorDefinitions(damaged, colors));
    expectColor(colors.colorForID(0), 0.9, 0.9, 0.9, 1, "first colour kept");
    expectColor(colors.colorForID(2), 0.8, 0.8, 0.8, 1, "second colour kept");
    expectColor(colors.colorForID(1), 88.0 / 255, 88.0 / 255, 88.0 / 255, 1, "colour after the error untouched");

    // An empty file has no root element, so it fails like a damaged one.
    EXPECT_FALSE(ColorManagerImporter::importColorDefinitions(writeFile("empty.xml", ""), colors));
}

// The user file is tried first and the application file is read only if that fails. The two set
// TitleBar to different greys, so the value in slot 2 tells which file was applied last.
TEST(ColorManagerImporter, TheApplicationFileIsReadOverADamagedOrMissingUserFile)
{
    const std::string application =
        writeFile("app.xml", colorsFile("<color><name>TitleBar</name><white>0.6</white></color>"));
    const std::string damagedUser = writeFile("user.xml",
                                              "<colors>"
                                              "<color><name>Background</name><white>0.9</white></color>"
                                              "<color><name>TitleBar</name><white>0.8</white></color>"
                                              "<color><oops></color>");
    ColorManager colors;
    ColorManagerImporter::importUserAndApplicationFiles(damagedUser, application, colors);
    // The application file does not mention Background, so the 0.9 read from the user file before
    // its error survives.
    expectColor(colors.colorForID(0), 0.9, 0.9, 0.9, 1, "user colour before the error");
    expectColor(colors.colorForID(2), 0.6, 0.6, 0.6, 1, "application file applied on top");

    ColorManager fromApplication;
    ColorManagerImporter::importUserAndApplicationFiles((test::TempHome::path() / "missing.xml").string(), application,
                                                        fromApplication);
    expectColor(fromApplication.colorForID(2), 0.6, 0.6, 0.6, 1, "missing user file");

    const std::string goodUser =
        writeFile("good.xml", colorsFile("<color><name>TitleBar</name><white>0.1</white></color>"));
    ColorManager fromUser;
    ColorManagerImporter::importUserAndApplicationFiles(goodUser, application, fromUser);
    // Had the application file been read as well, its 0.6 would have replaced this 0.1.
    expectColor(fromUser.colorForID(2), 0.1, 0.1, 0.1, 1, "a good user file is the only one read");
}
