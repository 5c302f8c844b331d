// A real JACK server with the dummy driver for the MIDI tests: started as a process of its own,
// under a server name unique to this test process (CTest runs test processes in parallel), and
// stopped by its process id. The server name goes into JACK_DEFAULT_SERVER, so every JACK client
// of this process, RtMidi's included, talks to it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/ChildProcess.h"

namespace prasket::test {

class JackServer {
public:
    // False when jackd could not be started or did not answer within 10 s.
    bool start()
    {
        const std::string name = "prasket-test-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        // PRASKET_JACK_LOG names a file for the server's own messages (otherwise discarded).
        const char* log = std::getenv("PRASKET_JACK_LOG");
        _pid = spawnProcess({"jackd", "--no-realtime", "-S", "-d", "dummy", "-r", "48000", "-p", "256"},
                            log ? log : "/dev/null");
        if (_pid <= 0) return false;
        // jack_wait gives up at once when it reaches a server that is still setting up (a server
        // error rather than "not running"), which happens when the machine is busy; ask again
        // while jackd lives.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
                _pid = -1;
                return false;
            }
            const pid_t waiter = spawnProcess({"jack_wait", "-w", "-t", "2"});
            int status = 0;
            if (waiter > 0 && waitpid(waiter, &status, 0) == waiter && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop();
        return false;
    }

    void stop() { stopProcess(_pid); }

    ~JackServer() { stop(); }

private:
    pid_t _pid = -1;
};

}  // namespace prasket::test
