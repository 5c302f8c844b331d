// The 1080p H.264 clip the benchmarks decode, made once with the ffmpeg command line into the
// build tree's bench-media folder (never committed). Header-only, shared by the benchmark programs.
#pragma once

#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace prasket::bench {

// Runs a program (found on the PATH, no shell) and waits for it; its wait status, -1 when it
// could not be started.
inline int runProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    return status;
}

// A 1920x1080, 30 fps testsrc2 clip of `seconds`, H.264 with a keyframe every `groupLength`
// frames (and B-frames between); empty when ffmpeg could not make it.
inline std::string h264Clip1080p(const std::string& folderPath, int seconds, int groupLength = 30)
{
    const std::filesystem::path folder = folderPath;
    std::string name = "bench-1080p-" + std::to_string(seconds) + "s";
    if (groupLength != 30) name += "-g" + std::to_string(groupLength);
    const auto path = folder / (name + ".mp4");
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(folder);
    const auto temporary = folder / (name + ".tmp.mp4");
    const std::vector<std::string> arguments = {"ffmpeg",
                                                "-y",
                                                "-nostdin",
                                                "-loglevel",
                                                "error",
                                                "-f",
                                                "lavfi",
                                                "-i",
                                                "testsrc2=s=1920x1080:r=30:d=" + std::to_string(seconds),
                                                "-c:v",
                                                "libx264",
                                                "-preset",
                                                "veryfast",
                                                "-g",
                                                std::to_string(groupLength),
                                                "-sc_threshold",
                                                "0",
                                                "-bf",
                                                "3",
                                                "-pix_fmt",
                                                "yuv420p",
                                                temporary.string()};
    if (runProgram(arguments) != 0) return {};
    std::filesystem::rename(temporary, path);
    return path;
}

}  // namespace prasket::bench
