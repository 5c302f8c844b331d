// RecordingManager: starts and stops performance recordings and reads finished ones back. While
// a recording runs the frame loop takes the manager's lock on the display-link thread and queues
// the frame's state into the recorder; starting and stopping take the same lock, so the frame
// loop never meets a half-made or released recorder.
//
// The status carries the first error of the running recording (a full disk stops the writes):
// the performer sees it while still on stage, not only in the log.
//
// Stop never holds the main thread on the disk: the writers finish on a thread of their own (one
// per stopped recording) and Stop waits for them only briefly, so a disk that hangs rather than
// fails (a frozen file system, a network or USB disk) leaves every window answering while the
// recording's files are still being written; recordingsBeingWritten says which.
//
// Threads: start, stop, status, recordingsBeingWritten and waitUntilWritten on the main thread;
// readDataFromFile on the main thread or the import's worker thread; lock, unlock and
// outputDataRecorder on the display-link thread. _finishingLock guards the stopped recordings
// still being written; a finishing thread takes _lock only to leave the recording's first error.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
    // How long Stop waits for the disk to take the recording's last data.
    static constexpr std::chrono::milliseconds kStopWait{500};

    // Stops the recording; the writers write everything queued and close the files on a thread of
    // their own. Returns when they have, or after `waitAtMost` while the disk does not take them
    // (the files are then finished later: recordingsBeingWritten). A sound file that did not
    // close whole stays in the note of unfinished recordings, with its journal, for the next
    // launch to write again.
    void stopRecording(std::chrono::milliseconds waitAtMost = kStopWait);
    // The stopped recordings (their paths) whose files are still being written, oldest first.
    std::vector<std::string> recordingsBeingWritten() const;
    bool isBeingWritten(const std::string& path) const;
    // Waits until the stopped recording at `path` (every one for an empty path) is written, at
    // most `waitAtMost`; whether it is.
    bool waitUntilWritten(const std::string& path = {},
                          std::chrono::milliseconds waitAtMost = std::chrono::milliseconds::max());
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

    // The note of running movie exports (in the settings folder, UnfinishedExports), which the
    // export of a recording is in while it runs.
    void setUnfinishedExportNotePath(std::string path) { _unfinishedExportNotePath = std::move(path); }
    const std::string& unfinishedExportNotePath() const { return _unfinishedExportNotePath; }
    // At launch: removes what the exports that a kill or a crash cut short left, and answers a
    // message for the messages window for each of them.
    std::vector<std::string> finishInterruptedExports();

    // Reads and thins a recording and applies its relocation list; the error text on failure. The
    // sound of a recording that never ended is finished first, and a stopped recording still
    // being written is waited for.
    std::optional<std::string> readDataFromFile(const std::string& path, std::atomic<float>* progress = nullptr);
    OutputDataReader* reader() { return _reader.get(); }

private:
    // A stopped recording whose writers are finishing its files.
    struct Finishing {
        std::string path;
        std::unique_ptr<OutputDataRecorder> recorder;
        std::unique_ptr<AudioFileRecorder> audioRecorder;  // its input stopped
        std::thread thread;
        bool done = false;  // under _finishingLock
    };
    void finishFiles(Finishing& finishing, uint64_t take);
    // Main thread: joins and releases the finished ones (the audio input is closed here, on the
    // thread that opened it).
    void releaseFinished();

    const RecordingTitles _titles;
    mutable std::mutex _lock;
    std::unique_ptr<OutputDataRecorder> _recorder;
    std::unique_ptr<AudioFileRecorder> _audioRecorder;
    std::atomic<bool> _isRecording{false};
    std::string _recordingPath;  // of the running recording
    uint64_t _take = 0;          // counts the recordings started; under _lock
    std::optional<std::string> _lastError;
    mutable std::mutex _finishingLock;
    std::condition_variable _finished;
    std::list<std::unique_ptr<Finishing>> _finishing;
    std::unique_ptr<OutputDataReader> _reader;
    std::string _unfinishedNotePath;
    std::string _unfinishedExportNotePath;
    std::mutex _noteLock;      // the note is read and rewritten by the main thread and the recovery
    std::mutex _recoveryLock;  // one finishing of a journal at a time
    std::thread _recovery;
};

}  // namespace prasket
