// Programs that tests and benchmarks start themselves (servers, receivers, command-line tools):
// each is started by its path on PATH and stopped by its own process id, never by name.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace prasket::test {

namespace detail {

inline pid_t spawnWith(std::vector<std::string>& arguments, posix_spawn_file_actions_t& actions)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}  // namespace detail

// Starts a program with no input and its output and error output appended to `output`; its
// process id, or -1.
inline pid_t spawnProcess(std::vector<std::string> arguments, const std::string& output = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    return detail::spawnWith(arguments, actions);
}

// Stops a process this program started: SIGTERM, then SIGKILL when it has not ended within
// `grace` (a program that saves its work as it quits needs more on a loaded machine than a
// server). Sets the id to -1; false when the process had to be killed.
inline bool stopProcess(pid_t& pid, std::chrono::milliseconds grace = std::chrono::seconds(2))
{
    if (pid <= 0) return true;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return false;
}

// Runs a program to its end and answers what it wrote to its standard output (its error output
// is discarded); empty when it could not be started.
inline std::string processOutput(std::vector<std::string> arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = detail::spawnWith(arguments, actions);
    close(pipeEnds[1]);
    std::string text;
    if (pid > 0) {
        char buffer[65536];
        ssize_t count;
        while ((count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
            text.append(buffer, size_t(count));
        waitpid(pid, nullptr, 0);
    }
    close(pipeEnds[0]);
    return text;
}

}  // namespace prasket::test
