// The mapping record and its `mapping` element.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "advout/ProjectionMapping.h"

namespace prasket {
namespace {

// Checks that a mapping record starts with known defaults, survives a trip through its XML
// element, and ignores input it cannot use. Elements come either from the record's own writer or
// from literal text through parse, and are read into a newly built mapping, so a value that was
// not read shows up as a default. The node parse returns is only a handle into the caller's
// document, which must outlive it.
pugi::xml_node parse(pugi::xml_document& document, const char* text)
{
    EXPECT_TRUE(document.load_string(text));
    return document.document_element();
}

// Takes half extents and expects corners symmetric about the origin, in index order bottom left,
// top left, top right, bottom right.
void expectCorners(const ProjectionMapping& mapping, float x, float y)
{
    const CornerPoint expected[4] = {{-x, -y}, {-x, y}, {x, y}, {x, -y}};
    for (unsigned index = 0; index < 4; ++index) {
        EXPECT_FLOAT_EQ(mapping.pointAtIndex(index).x, expected[index].x) << "corner " << index;
        EXPECT_FLOAT_EQ(mapping.pointAtIndex(index).y, expected[index].y) << "corner " << index;
    }
}

TEST(ProjectionMapping, ADefaultMappingWritesItsElement)
{
    pugi::xml_document document;
    ProjectionMapping().spitXML(document);
    const pugi::xml_node element = document.child("mapping");
    EXPECT_STREQ(element.attribute("title").value(), "New Mapping");
    EXPECT_STREQ(element.attribute("width").value(), "640");
    EXPECT_STREQ(element.attribute("height").value(), "480");
    // Compared as text, so the number format counts too: a whole value is written "-1", not
    // "-1.0".
    const char* const expected[4][3] = {
        {"0", "-1", "-0.75"}, {"1", "-1", "0.75"}, {"2", "1", "0.75"}, {"3", "1", "-0.75"}};
    int index = 0;
    for (const pugi::xml_node point : element.child("quadmapping").children("point")) {
        // Stops the test at a fifth point, before it would index past the expected table.
        ASSERT_LT(index, 4);
        EXPECT_STREQ(point.attribute("index").value(), expected[index][0]);
        EXPECT_STREQ(point.attribute("x").value(), expected[index][1]);
        EXPECT_STREQ(point.attribute("y").value(), expected[index][2]);
        ++index;
    }
    // Without this count, a missing quadmapping would pass, as the loop would run zero times.
    EXPECT_EQ(index, 4);
}

TEST(ProjectionMapping, ReadsWhatItWritesAndKeepsDefaultsForWhatIsMissing)
{
    ProjectionMapping written;
    written.setTitle("Wall <left> & \"stage\"");
    written.setDimensions({1024.5f, 600.0f});
    // 0.3 has no exact float form, so the exact comparison below needs enough digits in the file
    // to restore the same float.
    written.setPoint({-0.8125f, 0.3f}, 1);
    pugi::xml_document document;
    written.spitXML(document);
    ProjectionMapping read;
    ASSERT_TRUE(read.eatXML(document.child("mapping")));
    EXPECT_EQ(read.title(), written.title());
    EXPECT_EQ(read.dimensions(), written.dimensions());
    for (unsigned index = 0; index < 4; ++index)
        EXPECT_EQ(read.pointAtIndex(index), written.pointAtIndex(index));

    // A size without points: the corners stay those of 640 x 480, until they are reset.
    pugi::xml_document sized;
    ProjectionMapping wide;
    wide.eatXML(parse(sized, R"(<mapping width="1280" height="720"/>)"));
    EXPECT_EQ(wide.title(), "New Mapping");
    expectCorners(wide, 1.0f, 0.75f);
    wide.resetPoints();
    // Resetting derives y from the size: 720 / 1280 = 0.5625, with x staying at 1.
    expectCorners(wide, 1.0f, 0.5625f);
}

TEST(ProjectionMapping, PointsOutsideTheFourCornersOrLackingACoordinateAreIgnored)
{
    struct Case {
        const char* point;
        bool setsCorner0;
    };
    const Case cases[] = {
        {R"(<point index="0" x="0.5" y="0.25"/>)", true},    {R"(<point index="7" x="0.5" y="0.25"/>)", false},
        {R"(<point index="-1" x="0.5" y="0.25"/>)", false},  {R"(<point index="0" x="0.5"/>)", false},
        {R"(<point index="junk" x="0.5" y="0.25"/>)", true},  // an unreadable index reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        pugi::xml_document document;
        const std::string text = std::string("<mapping><quadmapping>") + c.point + "</quadmapping></mapping>";
        ProjectionMapping mapping;
        mapping.eatXML(parse(document, text.c_str()));
        // A refused point leaves both defaults in place; x="0.5" without y must not move x alone.
        const CornerPoint expected = c.setsCorner0 ? CornerPoint{0.5f, 0.25f} : CornerPoint{-1.0f, -0.75f};
        EXPECT_EQ(mapping.pointAtIndex(0), expected);
    }
    // Numbers that are not finite read as 0, in any locale.
    pugi::xml_document document;
    ProjectionMapping mapping;
    mapping.eatXML(parse(document, R"(<mapping width="nan" height="inf"/>)"));
    // The defaults are 640 x 480, so zeros show that an unusable number replaces the default,
    // unlike a missing attribute.
    EXPECT_EQ(mapping.dimensions(), (MappingDimensions{0.0f, 0.0f}));
    // The root is named mappings, not mapping, so the element is refused.
    EXPECT_FALSE(mapping.eatXML(parse(document, R"(<mappings width="10"/>)")));
}

TEST(ProjectionMapping, IndexesBeyondTheCornersAndCopiesAreSafe)
{
    ProjectionMapping mapping;
    EXPECT_EQ(mapping.pointAtIndex(4), (CornerPoint{0.0f, 0.0f}));
    mapping.setPoint({9.0f, 9.0f}, 4);
    expectCorners(mapping, 1.0f, 0.75f);
    mapping.setDimensions({1280.0f, 480.0f});
    // Corners recomputed from the new size would have y = 480 / 1280 = 0.375.
    expectCorners(mapping, 1.0f, 0.75f);  // the corners keep their values

    ProjectionMapping copy = mapping;
    ProjectionMapping taken;
    taken.takeValuesFromProjectionMapping(mapping);
    // Changes the source only after both copies exist, so a copy sharing its state would show the
    // new title or corner.
    mapping.setTitle("Changed");
    mapping.setPoint({0.0f, 0.0f}, 2);
    for (const ProjectionMapping* other : {&copy, &taken}) {
        EXPECT_EQ(other->title(), "New Mapping");
        EXPECT_EQ(other->pointAtIndex(2), (CornerPoint{1.0f, 0.75f}));
        EXPECT_EQ(other->dimensions(), (MappingDimensions{1280.0f, 480.0f}));
    }
}

}  // namespace
}  // namespace prasket
