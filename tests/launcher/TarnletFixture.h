// A Tarnlet controller over a settings file in the test's home, whose clock the test sets,
// keeping a stand-in program with a name of this test process's own (so that stand-ins of
// tests running at the same time never look like this test's Prasket).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "launcher/AppController.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "support/StandInProgram.h"
#include "support/TempHome.h"
#include "support/WidgetTestApp.h"

namespace prasket::test {

class TarnletTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PRASKET_REQUIRE_WIDGETS();
        executableName = "prasket-" + std::to_string(getpid());
        standIn = std::make_unique<StandInProgram>(executableName);
        defaults = std::make_unique<platform::UserDefaults>((TempHome::path() / "Tarnlet.conf").string());
    }
    void TearDown() override
    {
        controller.reset();
        standIn.reset();
    }

    // Builds the controller as Tarnlet's start does, with the stand-in as the program to keep
    // running; the watchdog timer is stopped so that only the test's ticks happen.
    void start(bool pathIsStandIn = true)
    {
        if (pathIsStandIn) defaults->setString(standIn->path().string(), "pathPrasket");
        controller = std::make_unique<tarnlet::AppController>(*defaults, [this] { return now; });
        controller->awakeFromNib();
        controller->applicationDidFinishLaunching();
        controller->externalLoadTimer().stop();
    }

    void tickAt(double seconds)
    {
        now = seconds;
        controller->pollLoadTimer();
    }

    bool standInRuns() const { return platform::Workspace::isRunning(executableName); }
    // Ended as the watchdog sees it: no copy runs nor holds the lock any more.
    bool waitUntilStandInEnded() const
    {
        return StandInProgram::waitUntil([this] { return !standInRuns() && standIn->allEnded(); });
    }
    std::string runningText() const { return controller->prasketRunningString()->text().toStdString(); }
    std::string launchesText() const { return controller->prasketLaunchesString()->text().toStdString(); }
    std::string errorText() const { return controller->launchErrorString()->text().toStdString(); }

    std::string executableName;
    std::unique_ptr<StandInProgram> standIn;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<tarnlet::AppController> controller;
    double now = 0;
};

}  // namespace prasket::test
