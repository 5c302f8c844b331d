// A real JACK server with the dummy driver for the MIDI tests: started as a process of its own,
// under a server name unique to this test process (CTest runs test processes in parallel), and
// stopped by its process id. The server name goes into JACK_DEFAULT_SERVER, so every JACK client
// of this process, RtMidi's included, talks to it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
        const pid_t waiter = spawnProcess({"jack_wait", "-w", "-t", "10"});
        int status = 0;
        if (waiter <= 0 || waitpid(waiter, &status, 0) != waiter || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            stop();
            return false;
        }
        return true;
    }

    void stop() { stopProcess(_pid); }

    ~JackServer() { stop(); }

private:
    pid_t _pid = -1;
};

}  // namespace prasket::test
