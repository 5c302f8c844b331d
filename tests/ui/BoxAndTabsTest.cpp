#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>

#include <memory>
#include <vector>

#include "ThemedControlFixture.h"
#include "UIImageTestUtils.h"
#include "platform/UserDefaults.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"
#include "ui/RoundedBox.h"

using namespace prasket;
using test::greyByte;
using test::pixelIs;

namespace {

// A tab strip of `count` tabs beside its box, bound to "TabA1Select".
class BoxAndTabs : public test::ThemedControls {
protected:
    std::unique_ptr<QWidget> panel;  // made after the application object
    std::unique_ptr<RoundedBox> box;
    std::unique_ptr<RoundedTabs> tabs;
    std::vector<QWidget*> views;

    void TearDown() override
    {
        tabs.reset();
        box.reset();
        panel.reset();
        test::ThemedControls::TearDown();
    }

    void makeStrip(int count)
    {
        tabs.reset();
        box.reset();
        panel = std::make_unique<QWidget>();
        box = std::make_unique<RoundedBox>(QRect(24, 0, 140, 100), panel.get());
        tabs = std::make_unique<RoundedTabs>(QRect(0, 0, 24, 100), panel.get());
        tabs->setBox(box.get());
        for (int i = 0; i < count; ++i) {
            auto* view = new QWidget;  // owned by the box once added
            view->setGeometry(0, 0, 140, 100);
            views.push_back(view);
            tabs->addView(view);
            tabs->addTitle(QString("Title %1").arg(i));
            tabs->addLabel(QString("T%1").arg(i));
        }
        tabs->setControlKey("TabA1Select");
    }
};

}  // namespace

TEST_F(BoxAndTabs, TabGeometryAndSwitching)
{
    PRASKET_REQUIRE_WIDGETS();
    makeStrip(2);
    EXPECT_EQ(tabs->tabRect(0), QRectF(0, 77, 23, 22));
    EXPECT_EQ(tabs->tabRect(1), QRectF(0, 54, 23, 22));
    EXPECT_EQ(box->title(), "Title 0");
    EXPECT_FALSE(views[0]->isHidden());
    EXPECT_TRUE(views[1]->isHidden());

    struct Case {
        double value;
        uint32_t tab;
    };
    for (const Case c : {Case{0.49, 0}, Case{0.5, 1}, Case{0.0, 0}, Case{1.0, 1}, Case{-0.2, 1}}) {
        tabs->updateWithDouble(c.value);
        EXPECT_EQ(tabs->currentTab(), c.tab) << c.value;
    }
    tabs->setTab(0);
    // A click on tab 1 (device y 100 - 54 - 11 = 35) selects it and writes 1/2.
    mouse(*tabs, QEvent::MouseButtonPress, {10, 35});
    mouse(*tabs, QEvent::MouseButtonRelease, {10, 35});
    EXPECT_EQ(tabs->currentTab(), 1u);
    EXPECT_EQ(record("TabA1Select")->_doubleValue, 0.5);
    EXPECT_EQ(box->title(), "Title 1");
    EXPECT_TRUE(views[0]->isHidden());
    EXPECT_FALSE(views[1]->isHidden());
    EXPECT_EQ(box->topRightColor(), tabs->tabColor());

    // Re-selecting the current tab writes nothing.
    record("TabA1Select")->_doubleValue = 0.25;
    tabs->setTab(1);
    tabs->setTab(7);  // outside the tabs
    EXPECT_EQ(record("TabA1Select")->_doubleValue, 0.25);
}

TEST_F(BoxAndTabs, TabUserDefault)
{
    PRASKET_REQUIRE_WIDGETS();
    platform::UserDefaults defaults((test::TempHome::path() / "tabs.conf").string());
    defaults.setInteger(1, "selTabA1");
    makeStrip(2);
    tabs->setUserDefaults(&defaults);
    tabs->setUserDefaultKey("selTabA1");
    EXPECT_EQ(tabs->currentTab(), 1u);
    tabs->setTab(0);
    EXPECT_EQ(defaults.integerForKey("selTabA1"), 0);

    BoxAndTabs::TearDown();  // a second strip of one tab on a fresh table
    BoxAndTabs::SetUp();
    views.clear();
    makeStrip(1);
    defaults.setInteger(1, "selTabA1");
    tabs->setUserDefaults(&defaults);
    tabs->setUserDefaultKey("selTabA1");
    EXPECT_EQ(tabs->currentTab(), 0u);
}

TEST_F(BoxAndTabs, TabAndBoxDrawing)
{
    PRASKET_REQUIRE_WIDGETS();
    makeStrip(2);
    // Unselected tab 1 (y 54..76, x 0..22): grey 0.2 .. 0.25 at alpha 0.75 with noise; the
    // selected tab continues the box's lighter shading.
    const QImage strip = render(*tabs);
    EXPECT_GT(qGray(strip.pixel(19, 12)), qGray(strip.pixel(19, 35)) + 10);
    EXPECT_LT(qGray(strip.pixel(19, 35)), 0.25 * 255 * 0.75 + 20);
    // The left tenth of an unselected tab is darker (its shadow).
    EXPECT_LT(qGray(strip.pixel(0, 35)), qGray(strip.pixel(19, 35)));

    // Box: the title strip grey 0.32 over the body's gradient 0.24 (bottom) .. 0.32.
    RoundedBox plain(QRect(0, 0, 100, 60));
    plain.setTitle("Deck A");
    const QImage titled = render(plain);
    EXPECT_NEAR(qGray(titled.pixel(2, 9)), 0.32 * 255, 12);
    EXPECT_NEAR(qGray(titled.pixel(50, 58)), 0.24 * 255 + 2, 12);
    RoundedBox small(QRect(0, 0, 100, 18));
    small.setTitle("Windows");
    const QImage title18 = render(small);
    EXPECT_TRUE(pixelIs(title18, 0, 17, Qt::black, 40));  // bottom corners rounded too
}

TEST_F(BoxAndTabs, BoxRenaming)
{
    PRASKET_REQUIRE_WIDGETS();
    RoundedBox renamable(QRect(0, 0, 100, 60));
    renamable.setTitle("Mini FX");
    int actions = 0;
    renamable.setActionObject(ActionObject<RoundedBox>::actionObject([&](RoundedBox*) { ++actions; }));

    // Without permission nothing opens; with it a single click on the title strip does not,
    // a single click on the pencil does (device: the strip is y 0..18, the pencil x 84.5..97.5).
    mouse(renamable, QEvent::MouseButtonPress, {90, 9});
    EXPECT_FALSE(renamable.isEditing());
    renamable.setCanEditTitle(true);
    mouse(renamable, QEvent::MouseButtonPress, {30, 9});
    EXPECT_FALSE(renamable.isEditing());
    mouse(renamable, QEvent::MouseButtonDblClick, {30, 9});
    EXPECT_TRUE(renamable.isEditing());
    mouse(renamable, QEvent::MouseButtonPress, {90, 9});
    ASSERT_TRUE(renamable.isEditing());
    ASSERT_NE(renamable.editField(), nullptr);
    EXPECT_EQ(renamable.editField()->text(), "Mini FX");
    EXPECT_EQ(renamable.editField()->geometry(), QRect(0, 0, 100, 18));

    renamable.editField()->setText("  \n");
    renamable.onEdit();
    EXPECT_EQ(renamable.title(), "Mini FX");
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(renamable.isEditing());

    mouse(renamable, QEvent::MouseButtonPress, {90, 9});
    renamable.editField()->setText("  Echo chamber\n");
    renamable.onEdit();
    EXPECT_EQ(renamable.title(), "Echo chamber");
    EXPECT_EQ(actions, 1);
}
