// Video clips for the media tests, made with ffmpeg at test time. Every picture of a "coded" clip
// carries its own index in its colour (red = 30 + 20 x (index mod 10), green = 30 + 20 x
// (index / 10)), so a test can read back exactly which frame it was shown.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/VideoSource.h"
#include "support/MediaFixtures.h"

namespace prasket::test {

inline std::vector<std::string> codedSource(const std::string& filterTail = "", double seconds = 4.0)
{
    return {"-f",  "lavfi",
            "-i",  "nullsrc=s=64x48:r=25:d=" + std::to_string(seconds),
            "-vf", "geq=r='30+20*mod(N\\,10)':g='30+20*floor(N/10)':b=128" + filterTail};
}

inline std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// H.264 with B-frames and 50-frame groups of pictures (the sample table is scanned).
inline std::filesystem::path longGopH264()
{
    return mediaFixture("coded-gop50.mp4", with(codedSource(), {"-c:v", "libx264", "-g", "50", "-sc_threshold", "0",
                                                                "-bf", "2", "-pix_fmt", "yuv420p", "-crf", "10"}));
}
// H.264 without reordering and 5-frame groups (the demuxer's index serves).
inline std::filesystem::path shortGopH264()
{
    return mediaFixture("coded-gop5.mov", with(codedSource(), {"-c:v", "libx264", "-g", "5", "-sc_threshold", "0",
                                                               "-bf", "0", "-pix_fmt", "yuv420p", "-crf", "10"}));
}
inline std::filesystem::path mjpegClip()
{
    return mediaFixture("coded-mjpeg.avi", with(codedSource(), {"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj420p"}));
}
inline std::filesystem::path proresClip()
{
    return mediaFixture("coded-prores.mov", with(codedSource(), {"-c:v", "prores_ks", "-profile:v", "0"}));
}
// Pictures the texture kits upload as decoded: packed 4:2:2 in either byte order, and 32-bit RGB.
inline std::filesystem::path packed2vuyClip()
{
    return mediaFixture("coded-2vuy.mov", with(codedSource(), {"-c:v", "rawvideo", "-pix_fmt", "uyvy422"}));
}
inline std::filesystem::path packedYuvsClip()
{
    return mediaFixture("coded-yuvs.avi", with(codedSource(), {"-c:v", "rawvideo", "-pix_fmt", "yuyv422"}));
}
inline std::filesystem::path argbClip()
{
    return mediaFixture("coded-argb.mov", with(codedSource(), {"-c:v", "qtrle", "-pix_fmt", "argb"}));
}
// Frames whose index is a multiple of 3 are shown 13 ms late.
inline std::filesystem::path variableRateClip()
{
    return mediaFixture("coded-vfr.mov",
                        with(codedSource(",settb=1/1000,setpts='(N*0.04+0.013*eq(mod(N\\,3)\\,0))/TB'"),
                             {"-fps_mode", "passthrough", "-enc_time_base", "1:1000", "-c:v", "libx264", "-g", "10",
                              "-sc_threshold", "0", "-bf", "0", "-pix_fmt", "yuv420p", "-crf", "10"}));
}
// A cut of the long-GOP clip starting at frame 13: the samples before it are pre-roll behind an
// edit list.
inline std::filesystem::path editListClip()
{
    const auto source = longGopH264();
    return mediaFixture("coded-gop50-edit.mov", {"-ss", "0.52", "-i", source.string(), "-c", "copy"});
}
inline std::filesystem::path audioOnlyClip()
{
    return mediaFixture("audio-only.mov", {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "aac"});
}
// 1920x1080 H.264 for the decode-ahead tests under load.
inline std::filesystem::path largeClip(double seconds = 4.0)
{
    return mediaFixture("large-" + std::to_string(int(seconds)) + ".mp4",
                        {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + std::to_string(seconds), "-c:v",
                         "libx264", "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p"});
}

// Index carried by a picture of a coded clip, from its red and green; -1 when the colour is
// not one of the codes.
inline int frameIndexOfColour(int red, int green)
{
    const int low = (red - 30 + 10) / 20;
    const int high = (green - 30 + 10) / 20;
    if (low < 0 || low > 9 || high < 0 || high > 20) return -1;
    return high * 10 + low;
}

inline bool waitUntil(const std::function<bool()>& condition, double seconds = 5.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A video source of the clip at 320 x 240 with a 20 MB cache, loaded and ready to play; null when
// it does not load within 20 s.
inline std::shared_ptr<VideoSource> loadedSource(const std::filesystem::path& path)
{
    VideoSource::load();
    auto source = std::dynamic_pointer_cast<VideoSource>(
        MediaSource::mediaSourceWithFile(path.string(), nullptr, {320, 240}, 20));
    if (!source) return nullptr;
    if (!waitUntil([&] { return source->isMediaAlmostReady(); }, 20.0)) return nullptr;
    source->completeLoad();
    return source;
}

}  // namespace prasket::test
