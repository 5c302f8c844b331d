// A movie as the ffmpeg command line decodes it, for the tests that read back an exported movie:
// every frame scaled down to a small probe size, as RGB bytes. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/MediaFixtures.h"

namespace prasket::test {

// Every frame of the movie scaled to width x height, 3 bytes a pixel; the raw decode is left next
// to the movie (".rgb") for a look after a failure.
inline std::vector<std::vector<uint8_t>> decodedMovieFrames(const std::filesystem::path& movie, int width, int height)
{
    const std::filesystem::path raw = movie.string() + ".rgb";
    EXPECT_EQ(runProgram({"ffmpeg", "-v", "error", "-y", "-i", movie.string(), "-vf",
                          "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f", "rawvideo", "-pix_fmt",
                          "rgb24", raw.string()}),
              0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const size_t frameBytes = size_t(width) * size_t(height) * 3;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes)
        frames.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + frameBytes));
    return frames;
}

// The red, green and blue bytes of the pixel in the middle of such a frame.
inline const uint8_t* centrePixel(const std::vector<uint8_t>& frame, int width, int height)
{
    return frame.data() + (size_t(height / 2) * size_t(width) + size_t(width / 2)) * 3;
}

}  // namespace prasket::test
