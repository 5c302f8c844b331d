// Media files for tests, made at test time with the ffmpeg command line into the build
// tree (never committed). A fixture is made once per build tree and reused; concurrent
// test programs asking for the same fixture each write a temporary file and rename it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace prasket::test {

// Returns the path of build-tree media file `name`, running
// `ffmpeg -y -loglevel error <ffmpegArguments...> <temporary output>` when it does not exist yet.
// The output format follows the extension of `name`. Fails the current test and returns an
// empty path when ffmpeg fails.
std::filesystem::path mediaFixture(const std::string& name, const std::vector<std::string>& ffmpegArguments);

// The same for pictures: `convert <convertArguments...> <temporary output>` (ImageMagick), the
// output format following the extension of `name`; bit depth and colour type through -define.
std::filesystem::path imageFixture(const std::string& name, const std::vector<std::string>& convertArguments);

// A copy of H.264 movie `clip` at `copy` whose decoder set-up is damaged: the 40 bytes after its
// 'avcC' box type are overwritten, so the container opens and no picture decodes. Fails the
// current test and returns an empty path when the clip has no such box.
std::filesystem::path damagedCodecSetUp(const std::filesystem::path& clip, const std::filesystem::path& copy);

// Runs a program without a shell and waits for it; answers its exit status (-1 when it
// could not be started).
int runProgram(const std::vector<std::string>& arguments);

}  // namespace prasket::test
