// The application's side of the interface kit: the notification preferences reaching the
// controller, the panels' close and pin widgets, and the media wells' thumbnails made from a
// picture that ImageMagick wrote.
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "app/InterfaceServices.h"
#include "media/ImageSource.h"
#include "app/RegisterUserDefaults.h"
#include "platform/UserDefaults.h"
#include "platform/WindowLevel.h"
#include "support/MediaFixtures.h"
#include "support/TempHome.h"
#include "support/WidgetClick.h"
#include "support/WidgetTestApp.h"
#include "ui/ControlNotificationController.h"
#include "ui/DropViews.h"
#include "ui/NSCustomMessageWindow.h"
#include "ui/PanelWindow.h"

using namespace prasket;

namespace {

// Each test gets fresh services built over a preferences file in the test's home, with the
// application's defaults registered first. That preferences object is the state both sides share:
// one test writes it and expects the notification controller to follow, another clicks panel
// widgets and reads the result back from it. The thumbnail test needs only the widget set-up and
// works on a media well of its own.
class InterfaceServicesTest : public testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        defaults = std::make_unique<platform::UserDefaults>((test::TempHome::path() / "prefs.conf").string());
        registerApplicationDefaults(*defaults);
        services = std::make_unique<InterfaceServices>(*defaults);
    }
    // The services were built on the preferences, so they go first. The reset also does no harm
    // when a skipped set-up left the pointer null.
    void TearDown() override { services.reset(); }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<InterfaceServices> services;
};

TEST_F(InterfaceServicesTest, NotificationPreferencesReachTheController)
{
    ControlNotificationController& controller = services->notifications();
    EXPECT_EQ(controller.notificationMask(), 1u | 4u | 16u) << "transitions, effects, FX sequencer";
    defaults->setBool(true, "notifyOnEffectParameter");
    defaults->setBool(false, "notifyOnTransition");
    // From 1 + 4 + 16 = 21, the effect parameter preference adds 8 and the transition preference
    // takes away 1, giving 28.
    EXPECT_EQ(controller.notificationMask(), 4u | 8u | 16u);
    // Two mask changes have made no window, so the one expected below must come from the size
    // change.
    EXPECT_EQ(controller.record(ControlNotificationController::Main)._messageWindow, nullptr) << "nothing at start";

    // A new size shows the sample at once, at that size.
    defaults->setString("1.0", "notificationSize");
    const auto& main = controller.record(ControlNotificationController::Main);
    ASSERT_NE(main._messageWindow, nullptr);
    EXPECT_TRUE(main._messageWindow->isVisible());
    ASSERT_NE(controller.notification(), nullptr);
    EXPECT_EQ(controller.notification()->title(), "Notification");
    EXPECT_EQ(controller.notification()->parametersForPosition(1).size(), 2u);
    // The height is kept as a number because the smaller size may reuse the same window, which
    // would then be compared with itself.
    const int large = main._messageWindow->height();
    defaults->setString("0.0", "notificationSize");
    ASSERT_NE(main._messageWindow, nullptr);
    EXPECT_LT(main._messageWindow->height(), large);
}

TEST_F(InterfaceServicesTest, CloseStoresThePanelHiddenAndPinFlipsFloating)
{
    HUDWindowHorizontal panel(QRect(100, 100, 240, 120));
    panel.addCloseWidget();
    panel.addPinWidget();
    // Stored as true beforehand, so that the false read at the end can only come from the close
    // click.
    defaults->setBool(true, "displayEffects");
    services->addPanel(&panel, "displayEffects");
    panel.show();
    EXPECT_EQ(panel.pinWidget()->state(), 0);

    test::clickWidget(*panel.pinWidget());
    EXPECT_TRUE(defaults->boolForKey("floatingWindows"));
    EXPECT_TRUE(platform::isWindowAboveOthers(panel));
    EXPECT_TRUE(panel.isVisible()) << "a visible panel stays visible at its new level";
    EXPECT_EQ(panel.pinWidget()->state(), 1);
    // This panel is never passed to addPanel, yet its pin has to show the shared floating state,
    // both when it is made and after the other panel's pin is clicked.
    HUDWindowHorizontal later(QRect(400, 100, 240, 120));
    later.addPinWidget();
    EXPECT_EQ(later.pinWidget()->state(), 1) << "a new pin shows the state";

    test::clickWidget(*panel.pinWidget());
    EXPECT_FALSE(defaults->boolForKey("floatingWindows"));
    EXPECT_FALSE(platform::isWindowAboveOthers(panel));
    EXPECT_EQ(later.pinWidget()->state(), 0);

    test::clickWidget(*panel.closeWidget());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(panel.closeWidget()->state(), 0) << "the close widget does not stay on";
    EXPECT_FALSE(defaults->boolForKey("displayEffects"));
    ASSERT_NE(panel.pinWidget()->controlMapHelper(), nullptr);
    EXPECT_EQ(panel.pinWidget()->controlMapHelper()->controlKey(), "FXWindowFloat") << "the pin can be mapped";
}

TEST_F(InterfaceServicesTest, MediaWellMakesItsThumbnailFromTheFilesPicture)
{
    // Colour type 2 is plain RGB; without it ImageMagick could write a picture of one colour with
    // a palette.
    const auto picture = test::imageFixture("well-320x240.png",
                                            {"-size", "320x240", "xc:rgb(200,40,40)", "-define", "png:color-type=2"});
    ASSERT_FALSE(picture.empty());
    ImageSource::load();  // as the application does at launch
    MediaSourceView well;
    well.setMediaExtensions({"png"});
    well.setMediaSourceWithFile(picture.string());
    well.onGenerateThumbnail();
    ASSERT_FALSE(well.image().isNull());
    // 320 x 240 scaled by 0.4 gives 128 x 96, so the 4:3 shape is kept and (64, 48) below is the
    // centre.
    EXPECT_EQ(well.image().size(), QSize(128, 96));
    const QColor middle = well.image().pixelColor(64, 48);
    EXPECT_NEAR(middle.red(), 200, 8);
    EXPECT_NEAR(middle.green(), 40, 8);
}

}  // namespace
