/*
 * Makes media files for tests by running command-line tools and keeps them in
 * PRASKET_TEST_MEDIA_DIR for reuse. mediaFixture and imageFixture put the tool's name before the
 * caller's arguments; madeFixture adds an output path, runs the command through runProgram and
 * renames the result into place. An existing file is matched by name alone, so changed arguments
 * need a new name or an emptied folder. damagedCodecSetUp instead edits the bytes of a finished
 * clip.
 */
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
    // A program ended by a signal also gives -1.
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
    // The name comes last to keep its extension, from which the tools pick the format; the process
    // id keeps parallel test programs apart.
    const auto temporary = folder / (".tmp-" + std::to_string(getpid()) + "-" + name);
    command.push_back(temporary.string());
    if (runProgram(command) != 0) {
        ADD_FAILURE() << tool << " could not make the fixture " << name;
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return {};
    }
    // Both paths share a folder, so the rename is atomic and no program finds a half-written
    // fixture; it replaces one made meanwhile.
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

std::filesystem::path damagedCodecSetUp(const std::filesystem::path& clip, const std::filesystem::path& copy)
{
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    constexpr size_t kDamagedBytes = 40;
    const size_t box = bytes.find("avcC");
    // With the type at offset 100, bytes 104 to 143 are overwritten, so the file needs at least
    // 144 bytes.
    if (box == std::string::npos || box + 4 + kDamagedBytes > bytes.size()) {
        ADD_FAILURE() << clip << " has no avcC box to damage";
        return {};
    }
    std::fill_n(bytes.begin() + std::ptrdiff_t(box + 4), kDamagedBytes, '\xff');
    std::ofstream(copy, std::ios::binary) << bytes;
    return copy;
}

std::filesystem::path imageFixture(const std::string& name, const std::vector<std::string>& convertArguments)
{
    std::vector<std::string> command = {"convert"};
    command.insert(command.end(), convertArguments.begin(), convertArguments.end());
    return madeFixture(name, std::move(command), "ImageMagick");
}

}  // namespace prasket::test
