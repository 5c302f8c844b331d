// The DJ-software simulator (tools/platra-sim) in a child process, dressed as a DJ application:
// a copy of it sits in an application bundle <identifier>.app/Contents/Linux/<identifier> whose
// Contents/Info.plist carries the version, so the link finds it among the running programs by
// that identifier and reads its version as it would the real one's. The test scripts it line
// by line; every command returns once the segment holds the change. Header-only; a test target
// that uses it defines PLATRA_SIM_EXECUTABLE and depends on platra-sim.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "djlink/PlatraExternalControl.h"
#include "support/TempHome.h"

extern char** environ;

namespace prasket::test {

class PlatraSimulator {
public:
    // An identifier no other test process uses, so parallel tests never see each other's peer.
    static std::string uniqueIdentifier(const std::string& kind)
    {
        return "psim-" + kind + "-" + std::to_string(getpid());
    }

    // `version` empty: the bundle has no Info.plist. `keyFile`: the file the segment is keyed on.
    PlatraSimulator(bool olderLayout, const std::string& identifier, const std::string& version,
                    std::filesystem::path keyFile)
        : _older(olderLayout), _keyFile(std::move(keyFile))
    {
        const auto contents = TempHome::path() / "apps" / (identifier + ".app") / "Contents";
        std::filesystem::create_directories(contents / "Linux");
        _executable = contents / "Linux" / identifier;
        // A second peer of the same identifier runs the same copy.
        std::filesystem::copy_file(PLATRA_SIM_EXECUTABLE, _executable, std::filesystem::copy_options::skip_existing);
        std::filesystem::permissions(_executable, std::filesystem::perms::owner_all);
        if (!version.empty())
            std::ofstream(contents / "Info.plist")
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                   "<key>CFBundleVersion</key>\n<string>"
                << version << "</string>\n</dict>\n</plist>\n";
    }
    ~PlatraSimulator() { stop(); }

    // The folder of this test's key files (made when missing).
    static std::filesystem::path keyFolder()
    {
        const auto folder = TempHome::path() / "shm";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // Link settings that see only this test's peers: its own identifiers and key files.
    static djlink::PlatraLinkSettings linkSettings()
    {
        djlink::PlatraLinkSettings settings;
        settings.platraLiveIdentifier = uniqueIdentifier("live");
        settings.platraDJIdentifier = uniqueIdentifier("dj");
        settings.olderKeyFile = (keyFolder() / "pll_sharing").string();
        settings.newerKeyFolder = keyFolder().string();
        return settings;
    }
    // The environment that points a program started by this test at the same names and key files
    // as linkSettings(), so that it follows this test's peer and no other.
    static std::vector<std::pair<std::string, std::string>> linkEnvironment()
    {
        const djlink::PlatraLinkSettings settings = linkSettings();
        return {{"PRASKET_PLATRA_NAMES", settings.platraLiveIdentifier + "," + settings.platraDJIdentifier},
                {"PRASKET_PLATRA_KEY_FOLDER", keyFolder().string()}};
    }
    // Sets linkEnvironment() in this process: the program's own DJ link made after this (an
    // in-process AppController) and every program the test starts follow only this test's
    // peers, never a DJ application of the machine or another test's.
    static void useLinkEnvironment()
    {
        for (const auto& [name, value] : linkEnvironment())
            setenv(name.c_str(), value.c_str(), 1);
    }
    PlatraSimulator(const PlatraSimulator&) = delete;
    PlatraSimulator& operator=(const PlatraSimulator&) = delete;

    // Starts the peer and waits until its segment is published. `withWindow`: it also maps an X
    // window of its own on DISPLAY that records the keys it receives (keysReceived).
    void start(bool withWindow = false)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const std::string exe = _executable.string(), key = _keyFile.string();
        const char* argv[] = {exe.c_str(),  "--layout",  _older ? "older" : "newer",
                              "--key-file", key.c_str(), withWindow ? "--window" : nullptr,
                              nullptr};
        const int failed = posix_spawn(&_pid, exe.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        _in = toChild[1];
        _out = fromChild[0];
        if (failed != 0) {
            _pid = -1;
            throw std::runtime_error("cannot start platra-sim");
        }
        if (readLine() != "ready") throw std::runtime_error("platra-sim did not publish its segment");
    }

    // Sends one command; answers the simulator's reply ("ok" when it was applied).
    std::string send(const std::string& command)
    {
        const std::string line = command + "\n";
        if (write(_in, line.data(), line.size()) != ssize_t(line.size())) return "write failed";
        return readLine();
    }

    // Ends the peer and reaps it. Closing its input makes it remove its segment and exit; one
    // that does not within two seconds is killed.
    void stop()
    {
        if (_in >= 0) close(_in);
        _in = -1;
        if (_pid > 0) {
            int status = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (waitpid(_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(_pid, SIGKILL);
                    waitpid(_pid, &status, 0);
                    break;
                }
                usleep(2000);
            }
            _pid = -1;
        }
        if (_out >= 0) close(_out);
        _in = _out = -1;
    }

    pid_t pid() const { return _pid; }

    // The key presses the peer's window received so far ("j", "Shift+a"), oldest first.
    std::vector<std::string> keysReceived()
    {
        const std::string answer = send("keys");
        std::vector<std::string> keys;
        if (answer.rfind("keys", 0) != 0) return keys;
        std::istringstream words(answer.substr(4));
        for (std::string key; words >> key;)
            keys.push_back(key);
        return keys;
    }

private:
    std::string readLine()
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd ready{_out, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            if (read(_out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return "no reply: " + line;
    }

    bool _older;
    std::filesystem::path _keyFile;
    std::filesystem::path _executable;
    pid_t _pid = -1;
    int _in = -1;
    int _out = -1;
};

}  // namespace prasket::test
