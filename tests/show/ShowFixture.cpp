/*
 * Builds a test's stage in the order its parts need one another: X server, desk, DJ simulator,
 * then the program, and takes it down again. The program has to be launched after
 * startDJSimulator, which sets the environment it reads.
 */
#include "ShowFixture.h"

#include <cstdlib>
#include <iostream>

namespace prasket::test {

using namespace std::chrono_literals;

// The skip and the assertions return from this function only, so the test body must check for them
// itself.
void DJShowTest::startStage(const std::string& screen)
{
    if (!xServer.start(screen)) GTEST_SKIP() << "Xvfb did not start";
    desk = std::make_unique<ShowDesk>();
    ASSERT_TRUE(desk->open());
    ASSERT_NO_THROW(dj = startDJSimulator());
}

void launchProgram(ShowDesk& desk, std::unique_ptr<ShowProgram>& program)
{
    program = std::make_unique<ShowProgram>();
    ASSERT_GT(program->pid(), 0);
    // Set before the first waitFor, which sees only this process's windows.
    desk.setProcess(program->pid());
    for (const char* title : {kMain, kControl, kOutput})
        ASSERT_TRUE(desk.waitFor(title, true, 60s)) << title << " never showed";
    ASSERT_TRUE(desk.settle(kMain));
}

std::unique_ptr<PlatraSimulator> startDJSimulator()
{
    for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
        setenv(name.c_str(), value.c_str(), 1);
    const auto settings = PlatraSimulator::linkSettings();
    auto dj = std::make_unique<PlatraSimulator>(false, settings.platraDJIdentifier, "1.0",
                                                PlatraSimulator::keyFolder() / "pllv_shar1");
    dj->start();
    return dj;
}

void DJShowTest::TearDown()
{
    // The output is read before reset destroys the program object.
    if (HasFailure() && program) std::cerr << "program output:\n" << program->output() << "\n";
    program.reset();
    // Null when the stage was skipped.
    if (dj) dj->stop();
    for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
        unsetenv(name.c_str());
}

}  // namespace prasket::test
