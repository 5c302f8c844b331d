// The curve editor's gestures (add, remove, drag points and handles, the focused slot of a group
// of three) checked against the curve that the evaluation then computes, and the effect panels'
// first-version mapping graph.
#include <gtest/gtest.h>

#include <QMenu>

#include <vector>

#include "panels/fxauto/MappingCurveEditor.h"
#include "panels/fxauto/MappingGraph.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

struct Point {
    float x, y, inX, inY, outX, outY;
};

MappingGraphData curveOf(const std::vector<Point>& points)
{
    MappingGraphData curve;
    curve._numPoints = uint32_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        curve._mappingPoints[i] = {{p.x, p.y}, {p.inX, p.inY}, {p.outX, p.outY}};
    }
    return curve;
}

void expectPoints(const MappingGraphData& curve, const std::vector<Point>& expected, const char* what)
{
    ASSERT_EQ(curve._numPoints, expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        const MappingPoint& p = curve._mappingPoints[i];
        const Point& e = expected[i];
        EXPECT_NEAR(p._point.x, e.x, 1e-4) << what << " point " << i;
        EXPECT_NEAR(p._point.y, e.y, 1e-4) << what << " point " << i;
        EXPECT_NEAR(p._inVector.x, e.inX, 1e-4) << what << " in " << i;
        EXPECT_NEAR(p._inVector.y, e.inY, 1e-4) << what << " in " << i;
        EXPECT_NEAR(p._outVector.x, e.outX, 1e-4) << what << " out " << i;
        EXPECT_NEAR(p._outVector.y, e.outY, 1e-4) << what << " out " << i;
    }
}

class CurveEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        editor = std::make_unique<MappingCurveEditor>(QRect(0, 0, 256, 128));
        editor->setActionObject([this](MappingCurveEditor*) { ++notified; });
    }
    // A gesture at normalised points: press at `from`, drag to `to`, release.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        editor->mouseDownAt(editor->toViewPoint(from), modifiers, 1);
        editor->mouseDraggedTo(editor->toViewPoint(to));
        editor->mouseUpAt();
    }
    void click(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int count = 1)
    {
        editor->mouseDownAt(editor->toViewPoint(at), modifiers, count);
        editor->mouseUpAt();
    }
    float valueAt(float x) const { return MappingGraphV2::mapForValue(x, editor->mappingGraphData()); }

    std::unique_ptr<MappingCurveEditor> editor;
    int notified = 0;
};

// Each case edits a known curve with one gesture; the points it leaves and the values the
// evaluation computes from them follow from the curve formulas: at a point's own x the curve
// is that point's y, a line with handles on it stays a line, and the segment solve of a
// symmetric S-shape gives 0.5 at its middle.
TEST_F(CurveEditorTest, GesturesGiveTheCurveTheFormulasCompute)
{
    const MappingGraphData line = curveOf({{0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}});
    struct Case {
        const char* what;
        MappingGraphData start;
        std::function<void()> gesture;
        std::vector<Point> points;
        std::vector<std::pair<float, float>> values;  // x, expected y
    };
    const std::vector<Case> cases = {
        {"Ctrl-click adds a point between the two",
         line,
         [&] {
             click({0.25, 0.75}, Qt::ControlModifier);
         },
         {{0, 0, 0, 0, 0, 0}, {0.25, 0.75, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}},
         {{0.25f, 0.75f}, {0.0f, 0.0f}, {1.0f, 1.0f}}},
        {"double click on empty space adds a point",
         line,
         [&] {
             click({0.5, 0.1}, Qt::NoModifier, 2);
         },
         {{0, 0, 0, 0, 0, 0}, {0.5, 0.1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}},
         {{0.5f, 0.1f}}},
        {"double click on a point removes it",
         curveOf({{0, 0, 0, 0, 0, 0}, {0.5, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}),
         [&] {
             click({0.5, 1.0}, Qt::NoModifier, 2);
         },
         {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
         {{0.5f, 0.0f}}},
        {"Alt+Ctrl-click removes the point hit",
         curveOf({{0, 0, 0, 0, 0, 0}, {0.5, 1, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}),
         [&] {
             click({1.0, 0.0}, Qt::AltModifier | Qt::ControlModifier);
         },
         {{0, 0, 0, 0, 0, 0}, {0.5, 1, 0, 0, 0, 0}},
         {{0.75f, 1.0f}}},
        {"dragging a point moves it and its handles",
         curveOf({{0.2f, 0.2f, 0, 0, 0.1f, 0}, {0.8f, 0.8f, -0.1f, 0, 0, 0}}),
         [&] {
             drag({0.8, 0.8}, {0.7, 0.5});
         },
         {{0.2f, 0.2f, 0, 0, 0.1f, 0}, {0.7f, 0.5f, -0.1f, 0, 0, 0}},
         {{0.7f, 0.5f}, {0.9f, 0.5f}, {0.1f, 0.2f}}},
        {"Shift drags at a twentieth",
         line,
         [&] {
             drag({1.0, 1.0}, {0.0, 0.0}, Qt::ShiftModifier);
         },
         {{0, 0, 0, 0, 0, 0}, {0.95f, 0.95f, 0, 0, 0, 0}},
         {{0.95f, 0.95f}}},
        {"a point stops at its neighbour's handle and its handle shrinks against it",
         curveOf({{0.2f, 0.5f, 0, 0, 0.3f, 0}, {0.8f, 0.5f, -0.2f, 0, 0, 0}}),
         [&] {
             drag({0.8, 0.5}, {0.1, 0.5});
         },
         {{0.2f, 0.5f, 0, 0, 0.3f, 0}, {0.5f, 0.5f, 0, 0, 0, 0}},
         {{0.5f, 0.5f}}},
        {"an Alt-click away from every handle changes nothing",
         line,
         [&] {
             editor->setMappingGraphData(&line);
             drag({0.0, 0.0}, {0.0, 0.0}, Qt::AltModifier);  // no handle hit: nothing
         },
         {{0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}},
         {{0.5f, 0.5f}}},
        {"a handle shortened against the bound grows back within the drag",
         curveOf({{0.2f, 0.5f, 0, 0, 0.3f, 0}, {0.8f, 0.5f, -0.2f, 0, 0, 0}}),
         [&] {
             editor->mouseDownAt(editor->toViewPoint({0.8, 0.5}), Qt::NoModifier, 1);
             editor->mouseDraggedTo(editor->toViewPoint({0.1, 0.5}));
             editor->mouseDraggedTo(editor->toViewPoint({0.9, 0.5}));
             editor->mouseUpAt();
         },
         {{0.2f, 0.5f, 0, 0, 0.3f, 0}, {0.9f, 0.5f, -0.2f, 0, 0, 0}},
         {{0.9f, 0.5f}}},
        {"handles dragged into an S give 0.5 in the middle",
         curveOf({{0, 0, 0, 0, 0.25f, 0.25f}, {1, 1, -0.25f, -0.25f, 0, 0}}),
         [&] {
             drag({0.25, 0.25}, {0.5, 0.0}, Qt::AltModifier);
             drag({0.75, 0.75}, {0.5, 1.0}, Qt::AltModifier);
         },
         {{0, 0, 0, 0, 0.5f, 0}, {1, 1, -0.5f, 0, 0, 0}},
         {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}}},
    };
    for (const Case& c : cases) {
        editor->setMappingGraphData(&c.start);
        notified = 0;
        c.gesture();
        expectPoints(*editor->mappingGraphData(), c.points, c.what);
        for (const auto& [x, y] : c.values)
            EXPECT_NEAR(valueAt(x), y, 1e-3) << c.what << " at " << x;
    }
}

TEST_F(CurveEditorTest, TheCurveKeepsOneToSixteenPoints)
{
    // One point: a click anywhere drags it, a double click on it does not remove it.
    drag({0.9, 0.1}, {0.9, 0.2});
    expectPoints(*editor->mappingGraphData(), {{0.5f, 0.6f, 0, 0, 0, 0}}, "one point dragged from afar");
    click({0.5, 0.6}, Qt::NoModifier, 2);
    EXPECT_EQ(editor->mappingGraphData()->_numPoints, 1u);
    // An Alt-click on the only point finds no handle and does nothing.
    notified = 0;
    click({0.5, 0.6}, Qt::AltModifier);
    EXPECT_EQ(notified, 0);
    for (int i = 0; i < 20; ++i)
        click({0.03 + 0.05 * i, 0.5}, Qt::ControlModifier);
    EXPECT_EQ(editor->mappingGraphData()->_numPoints, 16u);
    // Points stay in rising x.
    for (unsigned i = 1; i < 16; ++i)
        EXPECT_LE(editor->mappingGraphData()->_mappingPoints[i - 1]._point.x,
                  editor->mappingGraphData()->_mappingPoints[i]._point.x);
}

TEST_F(CurveEditorTest, BothHandlesUnderTheCursorPickBySide)
{
    // The middle point's handles both lie within the click radius of its own position.
    const MappingGraphData curve = curveOf({{0, 0, 0, 0, 0, 0}, {0.5f, 0.5f, -0.01f, 0, 0.01f, 0}, {1, 1, 0, 0, 0, 0}});
    editor->setMappingGraphData(&curve);
    editor->mouseDownAt(editor->toViewPoint({0.495, 0.5}), Qt::AltModifier, 1);
    EXPECT_EQ(editor->dragType(), MappingCurveEditor::InHandleDrag);
    editor->mouseUpAt();
    editor->mouseDownAt(editor->toViewPoint({0.5, 0.5}), Qt::AltModifier, 1);
    EXPECT_EQ(editor->dragType(), MappingCurveEditor::OutHandleDrag);
    EXPECT_TRUE(editor->readoutsShown());
    EXPECT_EQ(editor->readoutTextX(), QStringLiteral("50.0%"));
    editor->mouseUpAt();
    EXPECT_FALSE(editor->readoutsShown());
}

TEST_F(CurveEditorTest, ThreeCurvesEditTheFocusedSlot)
{
    const MappingGraphData slotCurves[3] = {curveOf({{0.5f, 0.1f, 0, 0, 0, 0}}), curveOf({{0.5f, 0.2f, 0, 0, 0, 0}}),
                                            curveOf({{0.5f, 0.3f, 0, 0, 0, 0}})};
    editor->setMappingGraphData(&slotCurves[0]);
    for (int i = 0; i < 3; ++i)
        editor->setMappingGraphDataAtIndex(&slotCurves[i], i);
    editor->setNumMappingGraphData(3);
    // The "End" button of the strip along the top.
    editor->mouseDownAt(editor->buttonRect(2).center(), Qt::NoModifier, 1);
    EXPECT_EQ(editor->focusDataIndex(), 2);
    EXPECT_FLOAT_EQ(editor->mappingGraphData()->_mappingPoints[0]._point.y, 0.3f);
    drag({0.5, 0.3}, {0.5, 0.9});
    EXPECT_FLOAT_EQ(editor->mappingGraphDataAtIndex(2)->_mappingPoints[0]._point.y, 0.9f);
    EXPECT_FLOAT_EQ(editor->mappingGraphDataAtIndex(0)->_mappingPoints[0]._point.y, 0.1f);
    EXPECT_FLOAT_EQ(editor->mappingGraphDataAtIndex(1)->_mappingPoints[0]._point.y, 0.2f);
    EXPECT_GT(notified, 0);
}

TEST_F(CurveEditorTest, ContextMenuOffersWhatThePointAllows)
{
    const auto titles = [](QMenu& menu) {
        QStringList list;
        for (QAction* action : menu.actions())
            if (!action->isSeparator()) list << action->text();
        return list;
    };
    // On the only point: "Add Point", not "Remove Point"; no "Reset" without a reset action.
    std::unique_ptr<QMenu> menu = editor->menuForPoint(editor->toViewPoint({0.5, 0.5}));
    EXPECT_EQ(titles(*menu), (QStringList{"Add Point", "Copy", "Paste"}));
    int resets = 0;
    editor->setResetActionObject([&](MappingCurveEditor*) { ++resets; });
    const MappingGraphData two = curveOf({{0.2f, 0.2f, 0, 0, 0, 0}, {0.8f, 0.8f, 0, 0, 0, 0}});
    editor->setMappingGraphData(&two);
    menu = editor->menuForPoint(editor->toViewPoint({0.8, 0.8}));
    EXPECT_EQ(titles(*menu), (QStringList{"Remove Point", "Copy", "Paste", "Reset"}));
    menu->actions().first()->trigger();
    EXPECT_EQ(editor->mappingGraphData()->_numPoints, 1u);
    menu = editor->menuForPoint(editor->toViewPoint({0.5, 0.5}));
    menu->actions().last()->trigger();
    EXPECT_EQ(resets, 1);
    editor->setEnabled(false);
    EXPECT_EQ(editor->menuForPoint(editor->toViewPoint({0.5, 0.5})), nullptr);
}

TEST(FirstVersionMappingGraph, MapsAndOrdersItsHandles)
{
    PRASKET_REQUIRE_WIDGETS();
    MappingGraph graph(QRect(0, 0, 100, 100));
    graph.setLeftX(0.9);  // above the right x (0.75): refused
    EXPECT_DOUBLE_EQ(graph.doubleLeftX(), 0.25);
    graph.setRightY(1.7);
    EXPECT_DOUBLE_EQ(graph.doubleRightY(), 1.0);

    graph.setLeftY(0.1);
    graph.setRightY(0.9);
    for (const auto& [x, y] : {std::pair{0.0, 0.1}, {0.25, 0.1}, {0.5, 0.5}, {1.0, 0.9}})
        EXPECT_NEAR(graph.mappedY(x), y, 1e-9) << x;
    // Both handles at one x: the left y at and below it, never a division by zero.
    graph.setRightX(0.25);
    EXPECT_DOUBLE_EQ(graph.mappedY(0.25), 0.1);
    EXPECT_DOUBLE_EQ(graph.mappedY(0.3), 0.9);

    graph.setMappedX(0.5);
    graph.setMappedX(0.505);
    EXPECT_DOUBLE_EQ(graph.mappedX(), 0.5);
    graph.setMappedX(0.51);
    EXPECT_DOUBLE_EQ(graph.mappedX(), 0.51);
}

TEST(FirstVersionMappingGraph, CtrlDragEditsAndAClickOpensTheEditor)
{
    PRASKET_REQUIRE_WIDGETS();
    MappingGraph graph(QRect(0, 0, 102, 102));  // a usable square of 100
    int actions = 0;
    graph.setAction([&](MappingGraph*) { ++actions; });
    // Exactly between the handles (0.25, 0.25) and (0.75, 0.75): the right one is taken.
    graph.mouseDownAt(QPointF(51, 51), true);
    graph.mouseDraggedTo(QPointF(51, 41));
    graph.mouseUpAt(QPointF(51, 41));
    EXPECT_DOUBLE_EQ(graph.doubleRightX(), 0.75);
    EXPECT_DOUBLE_EQ(graph.doubleRightY(), 0.65);
    EXPECT_DOUBLE_EQ(graph.doubleLeftY(), 0.25);
    EXPECT_EQ(actions, 2);
    // Without Ctrl a click opens the editable copy, whose edits come back to the small graph.
    graph.mouseDownAt(QPointF(10, 10), false);
    ASSERT_TRUE(graph.isEditorShown());
    graph.setLeftX(0.1);
    EXPECT_DOUBLE_EQ(graph.editorGraph()->doubleLeftX(), 0.1);
    MappingGraph* editor = graph.editorGraph();
    editor->mouseDownAt(editor->handlePoint(0), false);
    editor->mouseUpAt(editor->handlePoint(0) + QPointF(0, 12.6));
    EXPECT_NEAR(graph.doubleLeftY(), 0.35, 1e-9);
    graph.mouseDownAt(QPointF(10, 10), false);
    EXPECT_FALSE(graph.isEditorShown());
}

}  // namespace
}  // namespace prasket
