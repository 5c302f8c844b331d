// RecordingManager: starts and stops performance recordings and reads finished ones back. While
// a recording runs the frame loop takes the manager's lock on the display-link thread and queues
// the frame's state into the recorder; starting and stopping take the same lock, so the frame
// loop never meets a half-made or released recorder.
//
// The status carries the first error of the running recording (a full disk stops the writes):
// the performer sees it while still on stage, not only in the log.
//
// Threads: start, stop, status and readDataFromFile on the main thread; lock, unlock and
// outputDataRecorder on the display-link thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "recording/AudioFileRecorder.h"
#include "recording/AudioFileWriterOptions.h"
#include "recording/RecordingTitles.h"

namespace prasket {

class OutputDataReader;
class OutputDataRecorder;

// The audio file formats a recording's sound is written in; the numbers are the items' tags of
// the format pop-up.
enum class RecordingAudioFormat : int { AppleLossless = 0, Wave = 1 };

// The input whose two channels are recorded beside the state timeline.
struct RecordingAudioInput {
    std::string deviceName;  // empty: the default input
    uint32_t leftChannel = 0;
    uint32_t rightChannel = 1;
    bool jack = false;  // the JACK interface rather than the default one
    RecordingAudioFormat format = RecordingAudioFormat::Wave;
    // The compression chosen for the format's extension; none: the extension's defaults.
    std::optional<AudioFileWriterSettings> fileSettings = std::nullopt;
};

class RecordingManager {
public:
    explicit RecordingManager(RecordingTitles titles = registryTitles());
    ~RecordingManager();

    // The sibling audio file: the recording's path with "." and the extension appended.
    static std::string audioPathForRecording(const std::string& recordingPath, const std::string& extension);
    // "wav" for Wave, "m4a" for Apple Lossless.
    static std::string audioExtensionForFormat(RecordingAudioFormat format);

    // Starts a recording to `path`, with the sound of `audio` in the sibling audio file when
    // given. A failure of the audio side is answered but never stops the recording itself; when
    // only the sound file cannot be made, the input is still captured for its level. A
    // running recording is stopped first. `inputCapture`, a running capture of the same input (the
    // Record window's level meter), becomes the recording's: its input ports stay, and with them
    // what the performer connected to them; one of another input is closed first.
    std::optional<std::string> startRecording(const std::string& path,
                                              const std::optional<RecordingAudioInput>& audio = std::nullopt,
                                              std::unique_ptr<AudioFileRecorder> inputCapture = nullptr);
    // Stops the recording after everything queued reached the file. A sound file that did not
    // close whole stays in the note of unfinished recordings, with its journal, for the next
    // launch to write again.
    void stopRecording();
    bool isRecording() const { return _isRecording.load(); }
    // The first write error of the running or last recording; none while all is well.
    std::optional<std::string> status() const;
    // The running recording is failing to be saved now: its file's last record could not be
    // written, or its sound is being lost. False once writing has resumed (room made on the disk,
    // the sound writer caught up), whatever status() says happened before.
    bool isFailingToSave() const;

    // The sound of the running recording: whether its input is captured (also when its file could
    // not be made), its peak (the largest squared sample of the last buffer), the stereo frames
    // in its file so far and the first error of each kind. Main thread.
    bool hasAudio() const;
    double audioPeakLevel() const;
    // Seconds since the running recording's input last carried sound; 0 without audio.
    double audioSecondsWithoutSound() const;
    uint64_t audioFramesWritten() const;
    std::optional<std::string> audioRenderError() const;
    std::optional<std::string> audioWriteError() const;

    void lock() { _lock.lock(); }
    void unlock() { _lock.unlock(); }
    // Under the lock: the running recording's recorder, null when none.
    OutputDataRecorder* outputDataRecorder() { return _recorder.get(); }

    // The file where the running recording's audio path is noted while it runs (in the settings
    // folder), so that the launch after a kill or a crash finds the sound to finish; one path a
    // line, a recording whose sound file did not close whole staying in it.
    void setUnfinishedNotePath(std::string path) { _unfinishedNotePath = std::move(path); }
    // At launch: writes the audio files of the recordings that a kill, a crash or a failed file
    // left unfinished from their journals, on a thread of its own (waited for by the manager's
    // end). False when there is none.
    bool finishInterruptedRecording();
    // Waits until the sound of an interrupted recording is finished.
    void waitForRecovery();

    // Reads and thins a recording and applies its relocation list; the error text on failure. The
    // sound of a recording that never ended is finished first.
    std::optional<std::string> readDataFromFile(const std::string& path, std::atomic<float>* progress = nullptr);
    OutputDataReader* reader() { return _reader.get(); }

private:
    const RecordingTitles _titles;
    mutable std::mutex _lock;
    std::unique_ptr<OutputDataRecorder> _recorder;
    std::unique_ptr<AudioFileRecorder> _audioRecorder;
    std::atomic<bool> _isRecording{false};
    std::optional<std::string> _lastError;
    std::unique_ptr<OutputDataReader> _reader;
    std::string _unfinishedNotePath;
    std::mutex _noteLock;      // the note is read and rewritten by the main thread and the recovery
    std::mutex _recoveryLock;  // one finishing of a journal at a time
    std::thread _recovery;
};

}  // namespace prasket
