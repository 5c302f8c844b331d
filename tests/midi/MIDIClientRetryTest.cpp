// MIDI started before any JACK server: the program says once in its log that MIDI is off, keeps
// libjack's console noise out, and creates its client and ports when a server comes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "control/MIDIControl.h"
#include "control/MIDIPoint.h"
#include "core/DebugLogger.h"
#include "support/JackServer.h"

namespace prasket {
namespace {

std::string logText()
{
    std::ifstream file(DebugLogger::sharedDebugLogger()->logPath());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(MIDIClientRetry, WithoutAServerMIDIIsOffUntilOneStarts)
{
    // The server name the test server takes, set before any client looks for it.
    test::JackServer server;
    ASSERT_TRUE(server.reserveName());
    DebugLogger::cleanUpDebugLogger();  // the next message makes the log in this test's home

    testing::internal::CaptureStderr();
    MIDIControl control(MIDIControl::Backend::JACK);
    EXPECT_FALSE(control.hasClient());
    EXPECT_FALSE(control.openInput());
    EXPECT_FALSE(control.openOutput());
    control.pollEndpoints();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(console.find("server"), std::string::npos) << console;
    EXPECT_EQ(occurrences(logText(), "MIDI is off: no JACK server is running"), 1u) << logText();

    if (!server.start()) GTEST_SKIP() << "jackd could not be started";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!control.hasClient() && std::chrono::steady_clock::now() < deadline) {
        control.pollEndpoints();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(control.hasClient());
    EXPECT_TRUE(control.inputMIDIPointFor("Prasket In"));
    EXPECT_TRUE(control.outputMIDIPointFor("Prasket Out"));
    EXPECT_NE(logText().find("MIDI through JACK"), std::string::npos);
    EXPECT_EQ(occurrences(logText(), "MIDI is off"), 1u);
    control.closeOutput();
    control.closeInput();
}

}  // namespace
}  // namespace prasket
