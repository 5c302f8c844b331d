#include "ShowFixture.h"

#include <cstdlib>
#include <iostream>

namespace prasket::test {

void DJShowTest::startStage(const std::string& screen)
{
    if (!xServer.start(screen)) GTEST_SKIP() << "Xvfb did not start";
    desk = std::make_unique<ShowDesk>();
    ASSERT_TRUE(desk->open());
    for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
        setenv(name.c_str(), value.c_str(), 1);
    const auto settings = PlatraSimulator::linkSettings();
    dj = std::make_unique<PlatraSimulator>(false, settings.platraDJIdentifier, "1.0",
                                           PlatraSimulator::keyFolder() / "pllv_shar1");
    ASSERT_NO_THROW(dj->start());
}

void DJShowTest::TearDown()
{
    if (HasFailure() && program) std::cerr << "program output:\n" << program->output() << "\n";
    program.reset();
    if (dj) dj->stop();
    for (const auto& [name, value] : PlatraSimulator::linkEnvironment())
        unsetenv(name.c_str());
}

}  // namespace prasket::test
