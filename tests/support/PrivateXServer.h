// An X server of the test's own (Xvfb), for tests that press real keys or use the clipboard: key
// presses, the keyboard's modifier state and the clipboard are shared by every client of a
// server, so on the test run's shared server they would reach other test programs' windows and
// theirs would reach this test. The server starts on the first free display number from 300,
// becomes DISPLAY for this process (and the programs it starts), and is stopped by its process
// id. Header-only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <QCoreApplication>

#include "support/ChildProcess.h"

namespace prasket::test {

class PrivateXServer {
public:
    // False when Xvfb could not be started; DISPLAY is then left as it was. `screen` is Xvfb's
    // width x height x depth.
    bool start(const std::string& screen = "1280x800x24")
    {
        // Test programs start their servers side by side: each begins at a number of its own and
        // keeps a number only when its own server is still running once the socket is there (a
        // server that finds the number taken exits at once).
        const int first = 300 + int(getpid() % 500);
        for (int step = 0; step < 500; ++step) {
            const int number = 300 + (first - 300 + step) % 500;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            const std::string display = ":" + std::to_string(number);
            _pid = spawnProcess({"Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
            if (_pid <= 0) return false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(socket) && running())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!std::filesystem::exists(socket) || !running()) {
                stop();
                continue;  // another program's server has this number
            }
            if (const char* shared = std::getenv("DISPLAY")) _previous = shared;
            setenv("DISPLAY", display.c_str(), 1);
            return true;
        }
        return false;
    }

    // Whether the server this object started still runs.
    bool running()
    {
        if (_pid <= 0) return false;
        if (waitpid(_pid, nullptr, WNOHANG) != _pid) return true;
        _pid = -1;  // exited and collected
        return false;
    }

    void stop()
    {
        stopProcess(_pid);
        _pid = -1;
        if (!_previous.empty()) setenv("DISPLAY", _previous.c_str(), 1);
        _previous.clear();
    }

    ~PrivateXServer() { stop(); }

private:
    pid_t _pid = -1;
    std::string _previous;
};

namespace detail {
inline bool& ownXServerStarted()
{
    static bool started = false;
    return started;
}
}  // namespace detail

// For a test that presses real keys or copies and pastes (the clipboard too is one per server: a
// copy of another program lands between this test's copy and paste, and a later copy of this
// one, stamped with an older X time than that other program's, is refused by the server): before
// the program's application object exists, moves this process to a server of its own, kept until
// the process ends (the application object holds its connection to the last). With an
// application object already made (a whole test program run by hand), the test stays on the
// shared server: DISPLAY must keep naming the server the application's windows are on, or the
// test's own connections would look for them on another.
inline void useOwnXServer(bool applicationExists)
{
    static PrivateXServer server;
    bool& started = detail::ownXServerStarted();
    if (started || applicationExists || QCoreApplication::instance()) return;
    started = server.start();
}

// Whether this process runs on a server of its own (useOwnXServer), where a test may start a
// window manager without managing other test programs' windows.
inline bool onOwnXServer()
{
    return detail::ownXServerStarted();
}

inline void useOwnXServerForKeys(bool applicationExists)
{
    useOwnXServer(applicationExists);
}

// A fixture whose tests take the whole screen (full screen), move the pointer or read the
// screen's pixels: the process moves to a server of its own before the base fixture makes the
// application object, so it neither covers other test programs' windows nor is covered by theirs.
template <class Fixture>
class OwnXServer : public Fixture {
protected:
    void SetUp() override
    {
        useOwnXServer(QCoreApplication::instance() != nullptr);
        Fixture::SetUp();
    }
};

}  // namespace prasket::test
