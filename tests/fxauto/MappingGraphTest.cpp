// Mapping curves: evaluation, the XML point list, the number texts, and the held-flag lock.
#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <thread>

#include "FXAutomationTestSupport.h"
#include "fxauto/DecimalText.h"
#include "fxauto/LockPlus.h"
#include "fxauto/MappingGraph.h"

namespace prasket {
namespace {

using test::curveThrough;
using test::parse;
using test::textOf;

// Each row names a curve, an x and the y it must give. A tolerance of 0 marks answers that must
// come out exactly, such as those outside the curve's range; the small tolerances belong to x
// values that fall inside a segment, where y is solved numerically.
TEST(MappingGraphTest, EvaluatesCurvesAtPoints)
{
    MappingGraphData defaultCurve;
    initMappingGraphData(&defaultCurve);
    const MappingGraphData diagonal = curveThrough({{0, 0}, {1, 1}});
    const MappingGraphData inner = curveThrough({{0.25f, 0.2f}, {0.75f, 0.9f}});
    const MappingGraphData peak = curveThrough({{0.2f, 0}, {0.5f, 1}, {0.8f, 0}});
    // A vertical step at 0.5 from 0.2 up to 0.8.
    const MappingGraphData step = curveThrough({{0, 0.2f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 0.8f}});
    // Handles far outside the square overshoot the segment; the answer stays inside 0..1.
    MappingGraphData overshoot = curveThrough({{0, 0}, {1, 1}});
    overshoot._mappingPoints[0]._outVector = {0.3f, 5.0f};
    overshoot._mappingPoints[1]._inVector = {-0.3f, -5.0f};
    // Points out of order leave gaps that no segment covers.
    const MappingGraphData unordered = curveThrough({{0.1f, 0.3f}, {0.9f, 0.3f}, {0.4f, 0.7f}});

    struct Case {
        const char* name;
        const MappingGraphData* curve;
        float x, expected, tolerance;
    };
    // The rows fix what happens at shared x values. At the step two points lie at x = 0.5, with y
    // 0.2 and 0.8, and the earlier one wins. In the unordered curve 0.95 is past 0.4, the x of the
    // last point in the list, so that point's y, 0.7, is the answer although another point lies at
    // 0.9.
    const Case cases[] = {
        {"absent curve", nullptr, 0.3f, 0.5f, 0},
        {"default curve low", &defaultCurve, 0.0f, 0.5f, 0},
        {"default curve high", &defaultCurve, 1.0f, 0.5f, 0},
        {"diagonal middle", &diagonal, 0.5f, 0.5f, 1e-4f},
        {"diagonal quarter", &diagonal, 0.25f, 0.25f, 1e-4f},
        {"below the first point", &inner, 0.1f, 0.2f, 0},
        {"at the last point", &inner, 0.75f, 0.9f, 0},
        {"above the last point", &inner, 1.0f, 0.9f, 0},
        {"peak exactly", &peak, 0.5f, 1.0f, 0},
        {"just below the peak", &peak, 0.4999f, 1.0f, 1e-3f},
        {"just above the peak", &peak, 0.5001f, 1.0f, 1e-3f},
        {"first point of the peak", &peak, 0.2f, 0.0f, 1e-4f},
        {"last point of the peak", &peak, 0.8f, 0.0f, 0},
        {"step exactly", &step, 0.5f, 0.2f, 0},
        {"just below the step", &step, 0.49f, 0.2f, 1e-4f},
        {"just above the step", &step, 0.51f, 0.8f, 1e-4f},
        {"overshoot high", &overshoot, 0.2f, 1.0f, 0},
        {"overshoot low", &overshoot, 0.8f, 0.0f, 0},
        {"unordered: beyond the last point's x", &unordered, 0.95f, 0.7f, 0},
        {"unordered: the first rising segment that holds x", &unordered, 0.3f, 0.3f, 1e-4f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(MappingGraphV2::mapForValue(c.x, c.curve), c.expected, c.tolerance) << c.name;
}

TEST(MappingGraphTest, SegmentSolveIsABisectionOfTheBezier)
{
    // A curve with handles: the straight line's middle moves toward the handles.
    const float bent = MappingGraphV2::closestYToX(0.5f, {0, 0}, {1, 1}, {0, 1}, {1, 1});
    // Halfway along this curve, at t = 0.5, x is (3 + 1) / 8 = 0.5 and y is (3 + 3 + 1) / 8 =
    // 0.875. The straight line would give 0.5, so the bound of 0.8 separates the two clearly.
    EXPECT_GT(bent, 0.8f);
    // Sixteen halvings: the answer for a straight line is within 2^-16 of x.
    for (float x : {0.1f, 0.37f, 0.9f})
        EXPECT_NEAR(MappingGraphV2::closestYToX(x, {0, 0}, {1, 1}, {0, 0}, {1, 1}), x, 2e-5f);
}

// Slots past _numPoints may hold leftovers, so they must not make two curves differ. Within the
// valid points the handles count as well as the positions.
TEST(MappingGraphTest, EqualityLooksOnlyAtValidPoints)
{
    MappingGraphData a = curveThrough({{0, 0}, {1, 1}});
    MappingGraphData b = a;
    b._mappingPoints[5]._point = {0.3f, 0.3f};  // beyond _numPoints
    EXPECT_TRUE(isEqualMappingGraphData(&a, &b));
    // A missing curve compares as equal, so a caller can't use this function to find out whether a
    // curve is there.
    EXPECT_TRUE(isEqualMappingGraphData(&a, nullptr));
    b._mappingPoints[1]._inVector.x = -0.1f;
    EXPECT_FALSE(isEqualMappingGraphData(&a, &b));
    // Starting again from a full copy removes the handle change, so the point count is the only
    // difference left to detect.
    b = a;
    b._numPoints = 1;
    EXPECT_FALSE(isEqualMappingGraphData(&a, &b));
}

TEST(MappingGraphTest, PointListIsWrittenWithSevenDigitTexts)
{
    MappingGraphData curve = curveThrough({{0, 1}, {1.0f / 3.0f, 0.5f}});
    // A value this small comes out in exponent form, -1e-05, so the reader has to accept exponents
    // for the list to survive a round trip.
    curve._mappingPoints[1]._inVector = {-0.00001f, 0.25f};
    pugi::xml_document document;
    pugi::xml_node parent = document.append_child("mappinggraph");
    spitMappingGraphArray(&curve, parent);
    EXPECT_EQ(textOf(parent),
              "<mappinggraph>\n"
              "\t<mappingpoint x=\"0\" y=\"1\" inx=\"0\" iny=\"0\" outx=\"0\" outy=\"0\" />\n"
              "\t<mappingpoint x=\"0.3333333\" y=\"0.5\" inx=\"-1e-05\" iny=\"0.25\" outx=\"0\" outy=\"0\" />\n"
              "</mappinggraph>\n");

    MappingGraphData back;
    // The nodes just written are read directly, without going through text again. Seven digits of
    // 1/3 are about 3e-8 short of it, roughly one float step, which is why the checks below allow
    // a few steps of difference.
    eatMappingGraphArray(parent, &back);
    EXPECT_EQ(back._numPoints, 2u);
    EXPECT_FLOAT_EQ(back._mappingPoints[1]._point.x, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(back._mappingPoints[1]._inVector.x, -0.00001f);
    EXPECT_FLOAT_EQ(back._mappingPoints[1]._inVector.y, 0.25f);
}

TEST(MappingGraphTest, PointListIsReadLeniently)
{
    struct Case {
        const char* name;
        std::string xml;
        uint32_t numPoints;
        MappingPoint first;
    };
    // The points get x = 0 to 19, four more than a curve holds. The surplus must be dropped
    // without disturbing the first sixteen.
    std::string twenty = "<g>";
    for (int i = 0; i < 20; ++i)
        twenty += "<mappingpoint x=\"" + std::to_string(i) + "\" y=\"0.5\"/>";
    twenty += "</g>";
    // Missing and unreadable attributes differ: without a y the point keeps 0.5, while y="yes"
    // gives 0. Reading stops at the first character that doesn't fit, so "1e-1x" is 0.1 and "0x10"
    // is the 0 before the x. The second row uses an element named p, so the element's name doesn't
    // matter.
    const Case cases[] = {
        {"no children: the default point", "<g/>", 1, {{0.5f, 0.5f}, {}, {}}},
        {"missing attributes keep the reset values",
         "<g><p x=\"0.2\" outx=\"0.1\" outy=\"0.1\"/></g>",
         1,
         {{0.2f, 0.5f}, {0, 0}, {0.1f, 0.1f}}},
        {"text that is no number reads 0; numbers end where their form ends",
         "<g><mappingpoint x=\" +0.75abc\" y=\"yes\" inx=\"1e-1x\" iny=\"-.5\" outx=\"nan\" outy=\"0x10\"/></g>",
         1,
         {{0.75f, 0}, {0.1f, -0.5f}, {0, 0}}},
        {"twenty points keep the first sixteen", twenty, 16, {{0, 0.5f}, {}, {}}},
        {"comments between points are not points",
         "<g><!-- a --><mappingpoint x=\"0.1\" y=\"0.1\"/>\n<mappingpoint x=\"0.9\" y=\"0.9\"/></g>",
         2,
         {{0.1f, 0.1f}, {}, {}}},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        // The curve starts with three points, so a reader that appended to the old list or left
        // its count alone would fail the checks on _numPoints.
        MappingGraphData curve = curveThrough({{0.1f, 0.1f}, {0.2f, 0.2f}, {0.3f, 0.3f}});
        eatMappingGraphArray(parse(document, c.xml), &curve);
        EXPECT_EQ(curve._numPoints, c.numPoints) << c.name;
        const MappingPoint& p = curve._mappingPoints[0];
        EXPECT_FLOAT_EQ(p._point.x, c.first._point.x) << c.name;
        EXPECT_FLOAT_EQ(p._point.y, c.first._point.y) << c.name;
        EXPECT_FLOAT_EQ(p._inVector.x, c.first._inVector.x) << c.name;
        EXPECT_FLOAT_EQ(p._inVector.y, c.first._inVector.y) << c.name;
        EXPECT_FLOAT_EQ(p._outVector.x, c.first._outVector.x) << c.name;
        EXPECT_FLOAT_EQ(p._outVector.y, c.first._outVector.y) << c.name;
        EXPECT_FALSE(std::isnan(MappingGraphV2::mapForValue(0.5f, &curve))) << c.name;
    }
}

// Kept apart from the test so that the same checks can run a second time under a locale with a
// decimal comma.
void checkNumberTexts()
{
    struct FloatCase {
        float value;
        const char* text;
    };
    for (const FloatCase& c :
         {FloatCase{0.5f, "0.5"}, FloatCase{1.0f, "1"}, FloatCase{0.0f, "0"}, FloatCase{1.0f / 3.0f, "0.3333333"},
          FloatCase{120.0f, "120"}, FloatCase{0.25f, "0.25"}, FloatCase{0.00005f, "5e-05"}})
        EXPECT_EQ(decimalText(c.value), c.text);
    EXPECT_EQ(decimalText(0.35), "0.35");
    EXPECT_EQ(decimalText(1.0), "1");

    struct ReadCase {
        const char* text;
        double value;
    };
    // "3,5" must read as 3 under every locale, since the comma ends the number. Infinity and NaN
    // texts give 0, and a number too large for a double stops at the largest finite one, so no
    // reader gets a value that isn't finite.
    for (const ReadCase& c : {ReadCase{"0.5", 0.5}, ReadCase{"  -2.5e1x", -25.0}, ReadCase{"+.25", 0.25},
                              ReadCase{"abc", 0.0}, ReadCase{"", 0.0}, ReadCase{"inf", 0.0}, ReadCase{"nan", 0.0},
                              ReadCase{"1e999", 1.7976931348623157e308}, ReadCase{"7e", 7.0}, ReadCase{"3,5", 3.0}})
        EXPECT_EQ(readDecimal(c.text), c.value) << c.text;
    // The float and integer readers also stop at their own largest value: 99999999999 becomes
    // 2147483647 instead of wrapping round.
    EXPECT_EQ(readFloat("1e999"), 3.4028234663852886e38f);
    EXPECT_EQ(readInteger(" -12abc"), -12);
    EXPECT_EQ(readInteger("99999999999"), 2147483647);
    EXPECT_EQ(readInteger("x"), 0);

    struct FlagCase {
        const char* text;
        bool value;
    };
    // Words are matched without regard to case or leading blanks. For numbers any value but zero
    // is true, so "-007" is true and "000" false.
    for (const FlagCase& c :
         {FlagCase{"1", true}, FlagCase{"0", false}, FlagCase{" YES", true}, FlagCase{"true", true},
          FlagCase{"no", false}, FlagCase{"-007", true}, FlagCase{"000", false}, FlagCase{"", false}})
        EXPECT_EQ(readFlag(c.text), c.value) << c.text;
}

TEST(DecimalTextTest, WritesAndReadsNumbersWhateverTheLocale)
{
    checkNumberTexts();
    // The program runs in the user's locale (Qt sets it); one with a decimal comma must not
    // change the files. Checked where such a locale is installed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the text that the returned pointer refers to, so the
    // name is copied before the locale changes.
    const std::string saved = previous ? previous : "C";
    for (const char* comma : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
        // setlocale returns null and changes nothing when a locale isn't installed. One that works
        // is enough; with none of them, the test rests on the first run alone.
        if (!std::setlocale(LC_NUMERIC, comma)) continue;
        checkNumberTexts();
        // The locale belongs to the whole process, so leaving it changed would reach the tests
        // that run afterwards.
        std::setlocale(LC_NUMERIC, saved.c_str());
        return;
    }
}

TEST(LockPlusTest, HeldFlagFollowsTheLock)
{
    LockPlus lock;
    lock.assertLock();  // on a free lock: no effect
    EXPECT_FALSE(lock.isLocked());
    lock.lock();
    EXPECT_TRUE(lock.isLocked());
    // Both flags start at the opposite of what is expected, so a thread that never stored its
    // results would fail the test.
    std::atomic<bool> tried{false}, got{true};
    // The attempt comes from a second thread because the question is whether a lock held by
    // someone else is refused, and whether the refusal leaves the held flag set.
    std::thread other([&] {
        got = lock.tryLock();
        tried = true;
    });
    // Joining first ensures that both results are stored before they are read, and that the thread
    // no longer uses the captured locals.
    other.join();
    EXPECT_TRUE(tried);
    EXPECT_FALSE(got);
    EXPECT_TRUE(lock.isLocked());
    lock.unlock();
    EXPECT_FALSE(lock.isLocked());
    // A successful tryLock must set the flag just as lock does, and it needs its own unlock.
    EXPECT_TRUE(lock.tryLock());
    EXPECT_TRUE(lock.isLocked());
    lock.unlock();
}

}  // namespace
}  // namespace prasket
