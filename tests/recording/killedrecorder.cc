// A recording killed in the middle: records the JACK client "sines" (channels 1 and 2) into the
// recording given, with its sound in the format given ("wav" or "m4a") and the running
// recording noted in the note file given, until four seconds of sound are in the file; then it
// writes the frames written so far into "<recording>.frames" and kills itself, as a crash or the
// keep-alive launcher would end the program.
#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "recording/OutputDataRecorder.h"
#include "recording/RecordingManager.h"
#include "recording/RecordingSession.h"

int main(int argc, char** argv)
{
    using namespace prasket;
    if (argc != 4) return 2;
    const std::string path = argv[1], extension = argv[2];
    RecordingManager manager;
    manager.setUnfinishedNotePath(argv[3]);
    const RecordingAudioFormat format =
        extension == "wav" ? RecordingAudioFormat::Wave : RecordingAudioFormat::AppleLossless;
    if (manager.startRecording(path, RecordingAudioInput{"sines", 0, 1, true, format})) return 3;
    manager.lock();
    auto session = std::make_shared<RecordingSessionGlobalData>();
    session->numChannels = 2;
    manager.outputDataRecorder()->addObjectToQueue(session);
    manager.unlock();
    const auto started = std::chrono::steady_clock::now();
    while (manager.audioFramesWritten() < 4 * 48000) {
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) return 4;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ofstream(path + ".frames") << manager.audioFramesWritten() << "\n";
    std::raise(SIGKILL);
    return 5;
}
