// The "Advanced Output" window driven through its own widgets: corner dragging in the corner
// editor (nearest corner, fine mode under Shift, no clamping), the table's selection and
// renaming, the add, remove and reset buttons and the size fields, each reaching the
// controller's selected mapping.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include <memory>

#include "advout/AdvancedOutputController.h"
#include "panels/advout/AdvancedOutputWindow.h"
#include "panels/advout/ProjectionMappingView.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket {
namespace {

// Opens the window over a real controller and checks that what is done to its widgets arrives in
// the controller's selected mapping. Mouse input starts from mapping coordinates: at() turns them
// into view pixels, and drag() sends a press, two moves and a release through mouse(). corner()
// reads the result back from the controller, so a change that stayed in the view would fail. The
// view pointer is taken from the window in SetUp() and must not be used once TearDown() has
// destroyed the window.
class AdvancedOutputWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        controller = std::make_unique<AdvancedOutputController>(
            displayLock, (test::TempHome::path() / "AdvancedOutput.xml").string(), 4096.0f, nullptr);
        window = std::make_unique<AdvancedOutputWindow>(*controller, 4096);
        window->show();
        view = window->aoMappingView();
        view->setProjectionMapping(controller->workingCopy());
    }
    void TearDown() override
    {
        // The window was built on a reference to the controller, so it goes first. Both resets do
        // nothing if SetUp() ended before creating them.
        window.reset();
        controller.reset();
    }
    // A point of the view for mapping coordinates (the view's y runs down).
    QPointF at(CornerPoint point) const
    {
        // Both axes use the same scale, half the viewport width per mapping unit, so a 4:3 quad
        // reaches y = 0.75 and not 1. In a 400 by 300 viewport, (1, 0.75) lies 400 right of and
        // 300 above the viewport's origin before the flip.
        const Rect area = view->mappingViewport();
        const double x = area.x + (point.x + 1.0) / 2.0 * area.width;
        const double y = area.y + (point.y * area.width + area.height) / 2.0;
        return {x, view->height() - y};
    }
    void mouse(QEvent::Type type, QPointF position, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt reports the buttons still held after the event, so a release carries none while its
        // own button is still the left one.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, view->mapToGlobal(position), Qt::LeftButton, buttons, modifiers);
        QCoreApplication::sendEvent(view, &event);
    }
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, from, modifiers);
        mouse(QEvent::MouseMove, (from + to) / 2, modifiers);
        mouse(QEvent::MouseMove, to, modifiers);
        mouse(QEvent::MouseButtonRelease, to, modifiers);
    }
    CornerPoint corner(unsigned index) const { return controller->selectedMapping().pointAtIndex(index); }
    std::vector<std::string> rows() const
    {
        std::vector<std::string> titles;
        for (int row = 0; row < window->aoPresetListTable()->count(); ++row)
            titles.push_back(window->aoPresetListTable()->item(row)->text().toStdString());
        return titles;
    }

    platform::DisplayLock displayLock;
    std::unique_ptr<AdvancedOutputController> controller;
    std::unique_ptr<AdvancedOutputWindow> window;
    ProjectionMappingView* view = nullptr;
};

TEST_F(AdvancedOutputWindowTest, DraggingMovesTheNearestCornerOfTheSelectedMapping)
{
    // A press far outside the quad grabs the nearest corner; corners are not clamped.
    drag(at({1.6f, 1.2f}), at({1.3f, 0.9f}));
    // The corner lands on the pointer itself. Had it moved by the pointer's travel, x would be 1.0
    // - 0.3 = 0.7.
    EXPECT_NEAR(corner(2).x, 1.3f, 0.01f);
    EXPECT_NEAR(corner(2).y, 0.9f, 0.01f);
    EXPECT_EQ(corner(0), (CornerPoint{-1.0f, -0.75f})) << "the other corners stay";
    EXPECT_EQ(view->draggingPoint(), -1);
    EXPECT_EQ(controller->workingCopy().pointAtIndex(2), corner(2)) << "the preview draws the same corners";
}

TEST_F(AdvancedOutputWindowTest, ShiftDragsMoveTheCornerByATwentiethOfThePointer)
{
    // With a viewport 400 wide, 100 pixels are 0.5 units and the corner moves 0.025, to x =
    // -0.975.
    const Rect area = view->mappingViewport();
    const QPointF start = at({-1.0f, 0.75f});
    drag(start, start + QPointF(100.0, 0.0), Qt::ShiftModifier);
    // 100 pixels are 200 / width in mapping units; a twentieth of that.
    EXPECT_NEAR(corner(1).x, -1.0 + 0.05 * 200.0 / area.width, 1e-4);
    EXPECT_NEAR(corner(1).y, 0.75, 1e-4);
}

TEST_F(AdvancedOutputWindowTest, TheTableSelectsRenamesAddsAndRemoves)
{
    window->onAddPresetButton();
    window->onAddPresetButton();
    QListWidget* table = window->aoPresetListTable();
    // The controller starts with one mapping, so two additions make three rows, and the newest
    // becomes current.
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_EQ(table->currentRow(), 2);

    table->setCurrentRow(0);
    EXPECT_EQ(controller->indexForSelectedMapping(), 0u);
    // Changing an item's text makes the list report it like an edit typed into the row. The title
    // is trimmed, and the trimmed form is written back to the row.
    table->item(0)->setText("  Left wall\n");
    EXPECT_EQ(controller->selectedMapping().title(), "Left wall");
    EXPECT_EQ(rows()[0], "Left wall");
    table->item(0)->setText("   ");
    EXPECT_EQ(controller->selectedMapping().title(), "Left wall") << "an empty title is refused";
    EXPECT_EQ(rows()[0], "Left wall");

    window->aoTitleField()->setText("Stage");
    window->onSaveButton();
    EXPECT_EQ(rows()[0], "Stage");

    table->clearSelection();
    EXPECT_TRUE(table->item(0)->isSelected()) << "one row stays selected";
    window->onRemovePresetButton();
    EXPECT_EQ(rows(), (std::vector<std::string>{"New Mapping", "New Mapping"}));
    EXPECT_EQ(table->currentRow(), 0);
}

TEST_F(AdvancedOutputWindowTest, SizeFieldsAndResetKeepTheirRules)
{
    drag(at({1.0f, 0.75f}), at({0.5f, 0.5f}));
    window->aoWidthField()->setText("1280");
    window->aoHeightField()->setText("720");
    // Setting a field's text from code does not end its editing, so the commit of both fields is
    // called by hand.
    window->controlTextDidEndEditing();
    EXPECT_EQ(controller->selectedMapping().dimensions(), (MappingDimensions{1280.0f, 720.0f}));
    EXPECT_NEAR(corner(2).x, 0.5f, 0.01f) << "the corners keep their values";

    // Text set from code bypasses the validator, so the field holds the 4 and just reports it as
    // unacceptable. It is not committed either.
    window->aoWidthField()->setText("4");  // below the fields' minimum
    EXPECT_FALSE(window->aoWidthField()->hasAcceptableInput());

    window->onResetPointsButton();
    // Reset spans the full width and takes y from the mapping's size: 720 / 1280 = 0.5625. The
    // uncommitted width of 4 plays no part.
    EXPECT_EQ(corner(2), (CornerPoint{1.0f, 0.5625f}));
    EXPECT_EQ(view->projectionMapping().pointAtIndex(2), corner(2));
}

}  // namespace
}  // namespace prasket
