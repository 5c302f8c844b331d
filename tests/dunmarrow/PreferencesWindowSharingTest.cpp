// The frame-sharing pane of the preferences window in the whole program: each check box ticked
// offers its PipeWire node at once, unticked withdraws it.
#include <gtest/gtest.h>

#include <QCheckBox>

#include <chrono>
#include <string>

#include "app/LaunchedController.h"
#include "app/PreferencesWindowServices.h"
#include "panels/prefs/AppPrefsWindowController.h"
#include "platform/UserDefaults.h"
#include "support/PipeWireDaemon.h"

namespace prasket::test {
namespace {

using namespace std::chrono_literals;

// Runs the program beside a PipeWire daemon and works the sharing check boxes, asking the daemon
// itself whether a node came or went. The daemon starts before launch() and stops after the base
// class's tear-down, so it is there for as long as the program runs. The test then goes from a
// preference key to its box, clicks it twice, and waits through nodeShown() after each click.
class PreferencesWindowSharingTest : public LaunchedController {
protected:
    void SetUp() override
    {
        LaunchedController::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(daemon.start()) << "PipeWire, WirePlumber or the session bus did not start";
        launch();
    }
    void TearDown() override
    {
        LaunchedController::TearDown();
        daemon.stop();
    }
    bool nodeShown(const std::string& name, bool shown)
    {
        // A serial below 0 stands for an absent node, so one wait serves both for appearing and
        // for going away.
        return pumpUntil([&] { return (daemon.nodeSerial(name) >= 0) == shown; }, 30s);
    }

    PipeWireDaemon daemon;
};

TEST_F(PreferencesWindowSharingTest, EachCheckBoxOffersAndWithdrawsItsNode)
{
    AppPrefsWindowController& window = controller->preferencesWindow()->window();
    ASSERT_TRUE(window.paneLabels().contains("Frame Sharing")) << "the program found no output plug-in";
    window.showWindow();
    window.selectPane("Frame Sharing");
    const std::pair<const char*, const char*> boxes[] = {{"dunmarrowput", "Prasket Output"},
                                                         {"shareChannel1", "Prasket Channel 1"},
                                                         {"shareChannel2", "Prasket Channel 2"}};
    for (const auto& [key, node] : boxes) {
        auto* box = dynamic_cast<QCheckBox*>(window.controlForKey(key));
        ASSERT_NE(box, nullptr) << key;
        // click() toggles, so the box has to start unticked for the first click to offer the node
        // and the second to withdraw it.
        EXPECT_FALSE(box->isChecked()) << key;
        box->click();
        EXPECT_TRUE(nodeShown(node, true)) << node << " not offered";
        box->click();
        EXPECT_TRUE(nodeShown(node, false)) << node << " not withdrawn";
        EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().boolForKey(key));
    }
    EXPECT_TRUE(framesAdvance());
}

}  // namespace
}  // namespace prasket::test
