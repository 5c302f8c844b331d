// AudioFileRecorder: captures two chosen channels of an audio input device (through RtAudio:
// JACK, or ALSA where a card exists) and, when given a file, writes exactly those two channels as
// a stereo Wave file (16- or 24-bit) or an MPEG-4 audio file (Apple Lossless or AAC), as the
// audio compression settings say, and beside it a journal of the same sound (SoundJournal). The
// file plays as it is after a kill, without its last second or so: the MPEG-4 file is written in
// fragments, the Wave file's header is brought up to date every second. When a write fails (a
// full disk) the file keeps the sound up to the failure and takes no more. When the writer falls
// so far behind that the ring between the two threads overflows, the sound it could not keep is
// replaced by silence of the same length, so that what follows stays in time with the picture.
// Without a file it serves as an input level meter; a running meter may then be given a file and
// goes on as the recording's capture, with the same input ports (and what was connected to them).
//
// The input callback runs on the audio system's thread: it allocates nothing and never waits,
// only measuring the peak and copying the picked channels into a preallocated ring; a writer
// thread of its own moves the ring to the file. The first error of each kind (input, file write,
// a ring overrun) is kept for the recording manager to report; the fields may be read from any
// thread.
//
// Threads: configure, start, stop, stopInput and destruction on one (the main) thread;
// finishFile, after stopInput, on any one thread: it waits for the disk, which may hang (a frozen
// or unplugged disk), so the recording manager runs it off the main thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "recording/AudioFileWriterOptions.h"
#include "recording/SoundJournal.h"

class RtAudio;
struct sf_private_tag;

namespace prasket {

class Mpeg4AudioFileWriter;

class AudioFileRecorder {
public:
    struct InputDevice {
        std::string name;
        uint32_t channels = 0;
    };
    // The input devices of the audio system (JACK's clients with outputs, or the sound cards),
    // by name; devices without inputs are left out.
    static std::vector<InputDevice> inputDevices(bool jack = false);

    AudioFileRecorder();
    ~AudioFileRecorder();
    AudioFileRecorder(const AudioFileRecorder&) = delete;
    AudioFileRecorder& operator=(const AudioFileRecorder&) = delete;

    // Opens the named input device (the default input for an empty name; `jack` picks the JACK
    // interface) and picks its channels `left` and `right` (zero-based; a mono device may give
    // the pair (0, 0)). None on success, else what failed.
    std::optional<std::string> configureInput(const std::string& deviceName, uint32_t left, uint32_t right,
                                              bool jack = false);
    // Whether the input is open on that device and pair, as configureInput was asked.
    bool capturesInput(const std::string& deviceName, uint32_t left, uint32_t right, bool jack) const;
    // Creates the file (replacing one of that name) the captured pair is written to, at the
    // input's sample rate: a Wave file for linear PCM, an MPEG-4 audio file for Apple Lossless
    // and AAC. The input may already run (the level meter): the file takes its sound from then on.
    std::optional<std::string> configureFile(const std::string& path, const AudioFileWriterSettings& settings);
    // The same with the default settings of the path's extension (Apple Lossless for ".m4a").
    std::optional<std::string> configureFile(const std::string& path);
    // Starts the input; nothing when it already runs.
    std::optional<std::string> start();
    // Stops the input; the file is complete when it returns (stopInput, then finishFile).
    void stop();
    // Stops the input and the callback's writes to the ring; returns at once.
    void stopInput();
    // After stopInput: writes what the ring still holds and closes the file and its journal. It
    // returns once the disk has taken them.
    void finishFile();
    // After finishFile: the file did not close whole and its journal was kept, from which the file is to
    // be written again.
    bool keptJournal() const { return _keptJournal; }

    double peakLevel() const { return _peakLevel.load(); }
    uint32_t sampleRate() const { return _sampleRate; }
    uint64_t framesWritten() const { return _framesWritten.load(); }
    // The file given to configureFile; empty without one.
    const std::string& path() const { return _path; }
    // The first input and write errors; none while all is well.
    std::optional<std::string> renderError() const;
    std::optional<std::string> writeError() const;
    // Sound is being lost now: the writer fell behind and has not yet taken the gap, or the file
    // took its last sound (a failed write). False again once the writer has caught up.
    bool isLosingSound() const { return _soundEnded.load() || _gapFrames.load(std::memory_order_acquire) != 0; }
    // While a file is written: the seconds since the picked pair last carried sound (a sample above
    // -80 dBFS), counted from the file's start. A JACK input that lost its connections reads as
    // silence, and so does an input whose callbacks stopped coming.
    double secondsWithoutSound() const;
    // How long an input stays silent before the recording tells the performer.
    static constexpr double kSilentInputSeconds = 5.0;

    // A new stereo Wave file, 16- or 24-bit; null when it cannot be created.
    static sf_private_tag* openWaveFile(const std::string& path, uint32_t sampleRate, int bitsPerChannel);

    // The largest square of the samples, 0 for none.
    static double peakPower(const float* samples, size_t count);

private:
    static int inputProc(void* output, void* input, unsigned int frames, double time, unsigned int status,
                         void* recorder);
    int capture(const float* input, unsigned int frames, unsigned int status);
    void startWriter();
    void writerMain();
    void drain();
    void writeFrames(const float* interleaved, size_t frames);
    void logWriteError();
    void noteError(std::atomic<bool>& flag, std::optional<std::string>& slot, std::string_view message);

    std::unique_ptr<RtAudio> _audio;
    std::string _deviceName;
    bool _jack = false;
    uint32_t _leftChannel = 0;
    uint32_t _rightChannel = 1;
    uint32_t _openChannels = 0;
    uint32_t _sampleRate = 0;
    std::atomic<double> _peakLevel{0.0};

    // Interleaved stereo frames from the input callback to the writer thread.
    std::vector<float> _ring;
    std::atomic<uint64_t> _ringWritten{0};
    std::atomic<uint64_t> _ringRead{0};
    // Frames the input gave while the ring was full, not yet replaced by silence in the file: while
    // it is above zero the callback adds to it rather than to the ring, so the gap lies exactly
    // after the ring's frames.
    std::atomic<uint64_t> _gapFrames{0};
    std::vector<float> _drainBuffer;
    std::atomic<int64_t> _lastSoundAt{0};  // steady clock, nanoseconds
    // The sound file took its last frames (a write failed): written by the writer thread. Then,
    // writer thread only: whether its error was logged, and when a Wave file's header was last
    // brought up to date.
    std::atomic<bool> _soundEnded{false};
    bool _loggedWriteError = false;
    std::chrono::steady_clock::time_point _lastHeaderUpdate;

    std::string _path;
    sf_private_tag* _file = nullptr;
    std::unique_ptr<Mpeg4AudioFileWriter> _mpeg4File;
    SoundJournal _journal;  // the sound again, readable after a kill
    std::atomic<bool> _isWriting{false};
    bool _keptJournal = false;
    std::atomic<uint64_t> _framesWritten{0};
    std::thread _writer;
    std::mutex _wakeLock;
    std::condition_variable _wake;
    bool _writerRun = false;

    mutable std::mutex _errorLock;
    std::atomic<bool> _hasRenderError{false};
    std::atomic<bool> _hasWriteError{false};
    std::optional<std::string> _renderError;
    std::optional<std::string> _writeError;
};

}  // namespace prasket
