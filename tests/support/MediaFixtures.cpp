#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace prasket::test {

int runProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Runs `command... <temporary output>` unless `name` exists in the fixture folder, then renames
// the output to `name`; tool names the program in the failure message.
std::filesystem::path madeFixture(const std::string& name, std::vector<std::string> command, const char* tool)
{
    const std::filesystem::path folder = PRASKET_TEST_MEDIA_DIR;
    const auto target = folder / name;
    if (std::filesystem::exists(target)) return target;
    std::filesystem::create_directories(folder);
    const auto temporary = folder / (".tmp-" + std::to_string(getpid()) + "-" + name);
    command.push_back(temporary.string());
    if (runProgram(command) != 0) {
        ADD_FAILURE() << tool << " could not make the fixture " << name;
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return {};
    }
    std::filesystem::rename(temporary, target);
    return target;
}

}  // namespace

std::filesystem::path mediaFixture(const std::string& name, const std::vector<std::string>& ffmpegArguments)
{
    std::vector<std::string> command = {"ffmpeg", "-y", "-nostdin", "-loglevel", "error"};
    command.insert(command.end(), ffmpegArguments.begin(), ffmpegArguments.end());
    return madeFixture(name, std::move(command), "ffmpeg");
}

std::filesystem::path imageFixture(const std::string& name, const std::vector<std::string>& convertArguments)
{
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), convertArguments.begin(), convertArguments.end());
    return madeFixture(name, std::move(command), "ImageMagick");
}

}  // namespace prasket::test
