// What stands around the running program during a show: the program itself (started and ended by
// its process id), the media the performer brings (clips, a still and a composition made at test
// time in the test's home), a MIDI controller on the JACK server, and a receiver of the shared
// output picture in the PipeWire graph. Main thread of the test only.
#pragma once

#include <sys/types.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RtMidiOut;

namespace prasket::test {

class PipeWireDaemon;

// The real program, with its standard output and error in a file of the test's home.
class ShowProgram {
public:
    ShowProgram();
    ~ShowProgram();
    pid_t pid() const { return _pid; }
    // Its exit status once it has ended, or -1 when it runs on after `limit`.
    int waitForExit(std::chrono::seconds limit);
    std::string output() const;

private:
    pid_t _pid = -1;
    std::filesystem::path _outputPath;
};

// The log's lines that report a failure (errors, exceptions, failed loads).
std::vector<std::string> troubleInLog();

// The performer's media: three clips of clear colours (1 red, 2 blue, 3 green, each with a
// frame counter in green), a yellow still and a magenta composition, in a folder of the home.
struct ShowMedia {
    static ShowMedia make();
    std::vector<std::string> all() const { return {clip1, clip2, clip3, still, composition}; }
    std::string clip1, clip2, clip3, still, composition;
};

// A controller plugged into the JACK server as a device of its own, which the program takes
// as a new MIDI source.
class ShowController {
public:
    explicit ShowController(const std::string& portName);
    ~ShowController();
    void controlChange(unsigned channel, unsigned number, unsigned value);

private:
    std::unique_ptr<RtMidiOut> _out;
};

// Receives the program's shared output through PipeWire (GStreamer's pipewiresrc).
class OutputReceiver {
public:
    explicit OutputReceiver(const PipeWireDaemon& daemon) : _daemon(daemon) {}
    // The newest of a few frames received now; empty when none came within 30 s.
    std::optional<QImage> picture();
    // Receives until the picture's pixel at the fraction (fx, fy) of its size is near `colour`
    // (within `tolerance` on each channel) or `limit` has passed; the last picture.
    std::optional<QImage> waitForColour(double fx, double fy, QRgb colour, int tolerance, std::chrono::seconds limit);

    // What the receiver said when the last picture did not come.
    const std::string& lastTrouble() const { return _lastTrouble; }

private:
    const PipeWireDaemon& _daemon;
    std::string _lastTrouble;
    int _count = 0;
};

// The movie's picture at `seconds`, decoded by ffmpeg; empty when it has none there.
std::optional<QImage> movieFrame(const std::string& path, double seconds);

bool colourNear(QRgb seen, QRgb wanted, int tolerance);
QRgb pixelAt(const QImage& image, double fx, double fy);

}  // namespace prasket::test
