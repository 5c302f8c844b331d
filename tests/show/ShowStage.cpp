/*
 * Starts and ends the program under test, makes the media it plays, sends it MIDI and reads back
 * its picture. The program, ffprobe, ffmpeg and gst-launch run as child processes, and their
 * results come back as exit statuses, captured text or raw pixel bytes. Each launch and each
 * received picture gets a numbered path in the test's home, so a later one does not overwrite an
 * earlier one. Waits poll against a steady-clock deadline or a fixed number of tries, and pictures
 * that cannot be had come back as an empty optional.
 */
#include "ShowStage.h"

#include <rtmidi/RtMidi.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "support/ChildProcess.h"
#include "support/MediaFixtures.h"
#include "support/PipeWireDaemon.h"
#include "support/ProgramLog.h"
#include "support/TempHome.h"

namespace prasket::test {

using namespace std::chrono_literals;

namespace {

int launches = 0;

}  // namespace

// The counter goes up before use: the first launch writes prasket-output-1.txt, a relaunch in the
// same process prasket-output-2.txt.
ShowProgram::ShowProgram() : _outputPath(TempHome::path() / ("prasket-output-" + std::to_string(++launches) + ".txt"))
{
    // Another program may stand in for the one built beside the tests: a sanitizer tree's, or a
    // script that runs it under a debugger.
    const char* standIn = std::getenv("PRASKET_SHOW_PROGRAM");
    // A variable that is set but empty counts as unset.
    _pid = spawnProcess({standIn && *standIn ? standIn : PRASKET_EXECUTABLE}, _outputPath.string());
}

ShowProgram::~ShowProgram()
{
    // The guard matters: waitForExit sets _pid to -1 once it has collected the child, and kill(-1,
    // ...) would signal every process the user may signal.
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        // Collects the killed child, which would otherwise stay as a zombie.
        waitpid(_pid, nullptr, 0);
    }
}

// A death by signal is given as the shell does, 128 plus the signal's number, so SIGKILL gives
// 137. The status can be collected once only: a later call finds _pid at -1 and returns -1, the
// same answer as for a program still running.
int ShowProgram::waitForExit(std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Looked at once at least, so that a limit of 0 asks whether it has ended by now.
    while (_pid > 0) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

std::string ShowProgram::output() const
{
    std::ifstream file(_outputPath);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The match is a case-sensitive substring search; "xception" catches both "Exception" and
// "exception".
std::vector<std::string> troubleInLog()
{
    std::vector<std::string> trouble;
    for (const auto& line : programLogMessages())
        for (const char* word :
             {"Error", "error", "failed", "Failed", "Cannot", "cannot", "Unable", "unable", "unreadable", "xception"})
            if (line.find(word) != std::string::npos) {
                trouble.push_back(line);
                // A line holding several of the words is reported once.
                break;
            }
    return trouble;
}

ShowMedia ShowMedia::make()
{
    // The program keeps what it was given by path: the media live in the home, as a user's do.
    const auto folder = TempHome::path() / "Show Media";
    std::filesystem::create_directories(folder);
    const auto clip = [&](const std::string& name, const std::string& red, const std::string& blue,
                          const std::string& green) {
        // Each clip is 300 frames (12 s at 25 a second). Green rises by 2 a frame and starts again
        // every 25, so clip 3 has 160 + 2 * 10 = 180 at frame 60. A key frame every 5 frames and
        // no B-frames keep seeks short.
        const auto made =
            mediaFixture("show-" + name, {"-f", "lavfi", "-i", "nullsrc=s=160x120:r=25:d=12", "-vf",
                                          "geq=r=" + red + ":g='" + green + "+2*mod(N\\,25)':b=" + blue, "-c:v",
                                          "libx264", "-g", "5", "-bf", "0", "-pix_fmt", "yuv420p", "-crf", "4"});
        std::filesystem::copy_file(made, folder / name, std::filesystem::copy_options::overwrite_existing);
        return (folder / name).string();
    };
    ShowMedia media;
    media.clip1 = clip("1 red.mp4", "220", "20", "10");
    media.clip2 = clip("2 blue.mp4", "20", "220", "10");
    media.clip3 = clip("3 green.mp4", "20", "20", "160");
    const auto still =
        imageFixture("show-yellow.png", {"-size", "160x120", "xc:rgb(230,220,30)", "-define", "png:color-type=2"});
    media.still = (folder / "4 yellow.png").string();
    std::filesystem::copy_file(still, media.still, std::filesystem::copy_options::overwrite_existing);
    media.composition = (folder / "5 magenta.fs").string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. The shader's colour comes out as about rgb(217, 26, 204).
    std::ofstream(media.composition) << R"(/*{"ISFVSN": "2", "INPUTS": []}*/
void main() { gl_FragColor = vec4(0.85, 0.1, 0.8, 1.0); }
)";
    return media;
}

ShowController::ShowController(const std::string& portName)
    : _out(std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "Show"))
{
    _out->openVirtualPort(portName);
}

// Defined here because the header only declares RtMidiOut, and unique_ptr needs the whole type to
// delete it.
ShowController::~ShowController() = default;

void ShowController::controlChange(unsigned channel, unsigned number, unsigned value)
{
    // The channel fills the low four bits of the status byte, so it must be 0 to 15; number and
    // value must be 0 to 127. Channel 0, control 7, value 127 is sent as B0 07 7F.
    std::vector<unsigned char> message = {static_cast<unsigned char>(0xB0 | channel),
                                          static_cast<unsigned char>(number), static_cast<unsigned char>(value)};
    _out->sendMessage(&message);
}

std::optional<QImage> movieFrame(const std::string& path, double seconds)
{
    const std::string size = processOutput({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=width,height", "-of", "csv=s=x:p=0", path});
    int width = 0, height = 0;
    if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return std::nullopt;
    const std::string bytes = processOutput({"ffmpeg", "-v", "error", "-ss", std::to_string(seconds), "-i", path,
                                             "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    // Three bytes a pixel: a 160x120 picture needs 57600. Fewer means that no whole frame was
    // decoded at that time.
    if (bytes.size() < size_t(width) * size_t(height) * 3) return std::nullopt;
    // The rows are packed, so their length is given: QImage would otherwise expect each to start
    // on a 4-byte boundary. The image only borrows `bytes`; the conversion below makes the copy
    // that outlives it.
    QImage image(reinterpret_cast<const uchar*>(bytes.data()), width, height, width * 3, QImage::Format_RGB888);
    return image.convertToFormat(QImage::Format_RGB32);
}

bool colourNear(QRgb seen, QRgb wanted, int tolerance)
{
    return std::abs(qRed(seen) - qRed(wanted)) <= tolerance && std::abs(qGreen(seen) - qGreen(wanted)) <= tolerance &&
           std::abs(qBlue(seen) - qBlue(wanted)) <= tolerance;
}

// The fractions are clamped to the last column and row: 1.0 on a width of 160 gives 159, not 160.
// The image must not be empty.
QRgb pixelAt(const QImage& image, double fx, double fy)
{
    return image.pixel(std::clamp(int(fx * image.width()), 0, image.width() - 1),
                       std::clamp(int(fy * image.height()), 0, image.height() - 1));
}

std::optional<QImage> OutputReceiver::picture()
{
    long serial = -1;
    // Up to 30 s for the node to appear, apart from the 30 s the receiver itself gets below.
    for (int wait = 0; wait < 300 && (serial = _daemon.nodeSerial("Prasket Output")) < 0; ++wait)
        std::this_thread::sleep_for(100ms);
    if (serial < 0) {
        _lastTrouble = "the program offers no \"Prasket Output\" node";
        return std::nullopt;
    }
    const auto folder = TempHome::path() / ("received-" + std::to_string(++_count));
    std::filesystem::create_directories(folder);
    // Raw frames (gst-launch -v names their size), the newest whole one read back.
    const auto frames = folder / "frames.bgrx", messages = folder / "receiver.txt";
    // num-buffers=4 makes the receiver end by itself after four frames.
    pid_t receiver = spawnProcess({"gst-launch-1.0", "-v", "pipewiresrc", "always-copy=true",
                                   "target-object=" + std::to_string(serial), "num-buffers=4", "!", "videoconvert", "!",
                                   "video/x-raw,format=BGRx", "!", "filesink", "location=" + frames.string()},
                                  messages.string());
    if (receiver <= 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && waitpid(receiver, nullptr, WNOHANG) != receiver)
        std::this_thread::sleep_for(20ms);
    if (std::chrono::steady_clock::now() >= deadline) stopProcess(receiver);
    std::ifstream text(messages);
    _lastTrouble = std::string(std::istreambuf_iterator<char>(text), {});
    const std::regex caps(R"(format=\(string\)BGRx, width=\(int\)(\d+), height=\(int\)(\d+))");
    int width = 0, height = 0;
    // The caps are printed for several pads and may be printed again; the last match gives the
    // size.
    for (std::sregex_iterator match(_lastTrouble.begin(), _lastTrouble.end(), caps), end; match != end; ++match) {
        width = std::stoi((*match)[1]);
        height = std::stoi((*match)[2]);
    }
    std::ifstream in(frames, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t frameBytes = size_t(width) * size_t(height) * 4;
    // With no caps found the size is 0, which must be caught before the division below.
    if (frameBytes == 0 || bytes.size() < frameBytes) return std::nullopt;
    // Skips to the last whole frame: at 160x120 a frame is 76800 bytes, so 300000 bytes hold 3
    // whole ones and the last starts at 153600.
    const size_t last = (bytes.size() / frameBytes - 1) * frameBytes;
    QImage image(reinterpret_cast<const uchar*>(bytes.data() + last), width, height, width * 4, QImage::Format_RGB32);
    // A deep copy, since the image points into `bytes`, which goes when the function returns.
    return image.copy();
}

// Receives at least once, and looks at the limit only between pictures, so a slow picture can
// overrun it. The last picture is returned even when the colour never came: callers must check the
// colour again.
std::optional<QImage> OutputReceiver::waitForColour(double fx, double fy, QRgb colour, int tolerance,
                                                    std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<QImage> last;
    do {
        if (auto image = picture()) {
            last = image;
            if (colourNear(pixelAt(*image, fx, fy), colour, tolerance)) return last;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return last;
}

}  // namespace prasket::test
