// A real JACK server with the dummy driver for the MIDI tests: started as a process of its own,
// under a server name unique to this test process (CTest runs test processes in parallel), and
// stopped by its process id. The server name goes into JACK_DEFAULT_SERVER, so every JACK client
// of this process, RtMidi's included, talks to it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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
        _pid = spawn({"jackd", "--no-realtime", "-S", "-d", "dummy", "-r", "48000", "-p", "256"}, log ? log : "/dev/null");
        if (_pid <= 0) return false;
        const pid_t waiter = spawn({"jack_wait", "-w", "-t", "10"});
        int status = 0;
        if (waiter <= 0 || waitpid(waiter, &status, 0) != waiter || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            stop();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (_pid <= 0) return;
        kill(_pid, SIGTERM);
        for (int wait = 0; wait < 100; ++wait) {
            if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
                _pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    ~JackServer() { stop(); }

private:
    // Runs a program found on PATH with its output sent to `output`; its process id, or -1.
    static pid_t spawn(std::vector<std::string> arguments, const char* output = "/dev/null")
    {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    pid_t _pid = -1;
};

}  // namespace prasket::test
