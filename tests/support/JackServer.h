// A real JACK server with the dummy driver for the MIDI tests: started as a process of its own,
// under a server name no other running test process holds (CTest runs test processes in
// parallel, and other test runs may share the machine), and stopped by its process id. The
// server name goes into JACK_DEFAULT_SERVER, so every JACK client of this process, RtMidi's
// included, talks to it.
//
// JACK lists its servers in a per-user registry of eight entries and takes an entry back only
// when a server of the same name starts again: a name unique to each test process left the
// entry of every jackd that did not unregister (killed on a loaded machine) behind for good,
// until the registry was full and no test on the machine could start a server. So the names come
// from a pool of eight, each held through a lock file while a test process uses it, and the server
// is given time to unregister when it stops.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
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
    // Takes a server name of the pool (waiting up to a minute while all are in use) and makes it
    // this process's JACK server name, before the server runs; start() does it when not done.
    bool reserveName()
    {
        if (_nameLock >= 0) return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            for (int slot = 0; slot < 8; ++slot) {
                const std::string lock =
                    "/tmp/prasket-test-jack-" + std::to_string(getuid()) + "-" + std::to_string(slot) + ".lock";
                const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                if (fd < 0) continue;
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    setenv("JACK_DEFAULT_SERVER", ("prasket-test-" + std::to_string(slot)).c_str(), 1);
                    setenv("JACK_NO_START_SERVER", "1", 1);
                    // A server that outlived the test process that started it (one that crashed)
                    // still answers to the name: the name is left to it.
                    if (processOutput({"jack_wait", "-c"}).rfind("running", 0) != 0) {
                        _nameLock = fd;
                        return true;
                    }
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // False when jackd could not be started or did not answer. A jackd that ends at once (the
    // machine's JACK registry is full of other test runs' servers for the moment) is started
    // again for up to a minute.
    bool start()
    {
        if (!reserveName()) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            if (startOnce()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        } while (_pid <= 0 && std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // The name stays reserved: a test may start the server again.
    void stop() { stopProcess(_pid, std::chrono::seconds(20)); }

    ~JackServer()
    {
        stop();
        if (_nameLock >= 0) ::close(_nameLock);
    }

private:
    // Starts jackd and waits up to 10 s for it to answer; _pid is -1 afterwards when it ended.
    bool startOnce()
    {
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

    pid_t _pid = -1;
    int _nameLock = -1;
};

}  // namespace prasket::test
