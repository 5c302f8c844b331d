// What the producers' reports become on screen: an effect slot's lines in the notification
// windows' terms (a mapped parameter as its range). A recalled FX sequence's notification is the
// sequencer's own (tested with the FX automation panels).
#include <gtest/gtest.h>

#include "app/PanelNotifications.h"

namespace prasket {
namespace {

TEST(PanelNotifications, ASlotReportKeepsItsTitleFlagsAndLines)
{
    const int slot = 0;
    SlotNotification report;
    report.sender = &slot;
    report.flags = SlotNotification::kItemChanged | SlotNotification::kParameterChanged;
    report.title = "Kaleidoscope";
    report.parameters = {{"Normal", 0, SlotNotificationParameter::kMix, 0.75, {}},
                         {"Manual", 1, SlotNotificationParameter::kValue, 0.25, {}},
                         {"Bass", 1, SlotNotificationParameter::kMappingRange, 0.0, {230, 40, 200, 50}}};
    const auto shown = controlNotificationFor(report);
    EXPECT_EQ(shown->title(), "Kaleidoscope");
    EXPECT_EQ(shown->notificationFlags(), 3u);
    EXPECT_EQ(shown->sender().get(), &slot);
    const auto left = shown->parametersForPosition(0);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].type(), uint32_t(ControlNotificationParameter::MixValue));
    EXPECT_EQ(left[0].doubleValue(), 0.75);
    const auto right = shown->parametersForPosition(1);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].title(), "Manual");
    EXPECT_EQ(right[0].doubleValue(), 0.25);
    const NotificationRange range = right[1].rangeValue();
    EXPECT_EQ(range.outputRangeTop, 230u);
    EXPECT_EQ(range.outputRangeBottom, 40u);
    EXPECT_EQ(range.inputRangeTop, 200u);
    EXPECT_EQ(range.inputRangeBottom, 50u);
}

}  // namespace
}  // namespace prasket
