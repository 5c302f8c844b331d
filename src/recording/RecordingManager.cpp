/*
 * Runs one recording at a time, with its sound file, and finishes stopped ones on threads of their
 * own. startRecording() installs the recorders under _lock; stopRecording() moves them into a
 * Finishing entry whose thread runs finishFiles(), and releaseFinished() joins the threads that
 * are done. _finishingLock guards the list of entries, _noteLock the note of unfinished sound
 * files, and _recoveryLock the finishing of interrupted sound. The _take number keeps a late
 * finisher from reporting its error for a newer recording.
 */
#include "recording/RecordingManager.h"

#include <filesystem>
#include <algorithm>
#include <vector>

#include "core/DebugLogger.h"
#include "media/RelocationList.h"
#include "recording/AudioFileRecorder.h"
#include "recording/MovieExporter.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"
#include "recording/PathNote.h"
#include "recording/UnfinishedExports.h"

namespace prasket {

RecordingManager::RecordingManager(RecordingTitles titles) : _titles(std::move(titles)) {}

RecordingManager::~RecordingManager()
{
    // The finishing and recovery threads use this object's members, so they must end before those
    // are destroyed; a std::thread destroyed while still joinable would also terminate the
    // program.
    stopRecording();
    waitUntilWritten();
    releaseFinished();
    waitForRecovery();
}

std::string RecordingManager::audioPathForRecording(const std::string& recordingPath, const std::string& extension)
{
    // The extension is appended, not exchanged: "take.rec" with "wav" gives "take.rec.wav".
    return recordingPath + "." + extension;
}

std::string RecordingManager::audioExtensionForFormat(RecordingAudioFormat format)
{
    return format == RecordingAudioFormat::Wave ? "wav" : "m4a";
}

// Returns the problem with the sound, if there is one; the recording itself starts regardless.
// inputCapture is an input already open, which is taken over when it captures the same device,
// channels and jack.
std::optional<std::string> RecordingManager::startRecording(const std::string& path,
                                                            const std::optional<RecordingAudioInput>& audio,
                                                            std::unique_ptr<AudioFileRecorder> inputCapture)
{
    stopRecording();
    // A stopped recording of the same name still being written has the file first: two writers
    // would interleave their records.
    waitUntilWritten(path);
    DebugLogger::logMessage("Start Recording.");
    // A recording without sound is still given an extension, that of the Wave format.
    const std::string extension = audioExtensionForFormat(audio ? audio->format : RecordingAudioFormat::Wave);
    auto recorder = std::make_unique<OutputDataRecorder>(_titles);
    recorder->setAudioExtension(extension);
    recorder->beginRecordingToFile(path);
    DebugLogger::logMessage("Recording path: " + path);

    std::optional<std::string> audioProblem;
    std::unique_ptr<AudioFileRecorder> audioRecorder;
    if (audio) {
        const std::string audioPath = audioPathForRecording(path, extension);
        DebugLogger::logMessage("Audio path: " + audioPath);
        std::error_code error;
        // Sound left here by an earlier recording must not pass for this one's if the new sound
        // fails. A missing file is no error.
        std::filesystem::remove(audioPath, error);
        if (inputCapture &&
            inputCapture->capturesInput(audio->deviceName, audio->leftChannel, audio->rightChannel, audio->jack)) {
            audioRecorder = std::move(inputCapture);
        } else {
            inputCapture.reset();  // the device is given up before it is opened again
            audioRecorder = std::make_unique<AudioFileRecorder>();
            audioProblem =
                audioRecorder->configureInput(audio->deviceName, audio->leftChannel, audio->rightChannel, audio->jack);
        }
        // Settings that do not fit the extension (AAC in a Wave file) give way to its defaults.
        AudioFileWriterSettings fileSettings = AudioFileWriterOptions::defaultSettings(extension);
        if (audio->fileSettings && AudioFileWriterOptions::acceptable(extension, *audio->fileSettings))
            fileSettings = *audio->fileSettings;
        std::optional<std::string> fileProblem;
        // A problem with the input skips both calls. A problem with the file is kept apart, so
        // that start() still runs and the input goes on being captured.
        if (!audioProblem) fileProblem = audioRecorder->configureFile(audioPath, fileSettings);
        if (!audioProblem) audioProblem = audioRecorder->start();
        if (audioProblem) {
            DebugLogger::logMessage("Error configuring audio file recorder: " + *audioProblem);
            audioRecorder.reset();
        } else if (fileProblem) {
            // The sound file cannot be made (a full disk), but the input is captured: the meter
            // goes on showing what the performer sends, as before Record.
            DebugLogger::logMessage("Error configuring audio file recorder: " + *fileProblem);
            audioProblem = fileProblem;
        } else {
            // Reached only when the input has started and the sound file could be made.
            recorder->updateAudioStartTime();
            if (!_unfinishedNotePath.empty()) {
                // The lock spans the reading and the writing of the note, because a finishing or
                // recovery thread may rewrite it at the same time and one change would be lost.
                // The path may be there already from an earlier run, hence the search.
                std::lock_guard<std::mutex> note(_noteLock);
                std::vector<std::string> paths = readPathNote(_unfinishedNotePath);
                if (std::find(paths.begin(), paths.end(), audioPath) == paths.end()) paths.push_back(audioPath);
                if (!writePathNote(_unfinishedNotePath, paths))
                    DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
            }
        }
    }
    // The devices and files were set up without this lock, so status() and the level queries did
    // not wait for them. The members now change together.
    std::lock_guard<std::mutex> guard(_lock);
    _recorder = std::move(recorder);
    _audioRecorder = std::move(audioRecorder);
    _recordingPath = path;
    // From here on, a finishing thread of an earlier take no longer touches _lastError.
    ++_take;
    _lastError.reset();
    _isRecording = true;
    return audioProblem;
}

// Stops the input, hands the files to a thread of their own and waits for them at most the given
// time. When the time runs out the writing goes on in the background, and a later
// releaseFinished() joins the thread.
void RecordingManager::stopRecording(std::chrono::milliseconds waitAtMost)
{
    releaseFinished();
    auto finishing = std::make_unique<Finishing>();
    uint64_t take = 0;
    {
        // The take number is read under the same lock as the recorders are moved out, so that it
        // belongs to them.
        std::lock_guard<std::mutex> guard(_lock);
        _isRecording = false;
        finishing->recorder = std::move(_recorder);
        finishing->audioRecorder = std::move(_audioRecorder);
        finishing->path = _recordingPath;
        take = _take;
    }
    if (!finishing->recorder && !finishing->audioRecorder) return;
    DebugLogger::logMessage("Stop Recording.");
    // The input stops here, on the thread that started it; the files are finished off it, as
    // the disk may not answer.
    if (finishing->audioRecorder) finishing->audioRecorder->stopInput();
    // The list owns the entry through a pointer, so this reference outlives the move below and
    // later changes to the list. An entry is destroyed only after its done flag is set.
    Finishing& entry = *finishing;
    {
        std::lock_guard<std::mutex> guard(_finishingLock);
        _finishing.push_back(std::move(finishing));
        // Started while the lock is held: the thread needs the same lock to set done, so
        // releaseFinished() cannot meet a done entry whose thread member is not assigned yet.
        entry.thread = std::thread([this, &entry, take] { finishFiles(entry, take); });
    }
    if (!waitUntilWritten(entry.path, waitAtMost))
        DebugLogger::logMessage("Stop: " + entry.path +
                                " is still being written: its disk does not take the data; the recording is "
                                "finished once it does");
    releaseFinished();
}

// Runs on the entry's own thread. The sound is closed first, then the recording, then the error is
// published; done comes last, because releaseFinished() may take the entry off the list once it is
// set.
void RecordingManager::finishFiles(Finishing& finishing, uint64_t take)
{
    if (AudioFileRecorder* audio = finishing.audioRecorder.get()) {
        audio->finishFile();
        // A sound file that closed whole leaves the note; one that did not stays in it beside its
        // journal, and the next launch writes it again.
        if (!_unfinishedNotePath.empty() && !audio->keptJournal()) {
            std::lock_guard<std::mutex> note(_noteLock);
            std::vector<std::string> paths = readPathNote(_unfinishedNotePath);
            std::erase(paths, audio->path());
            if (!writePathNote(_unfinishedNotePath, paths))
                DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
        }
    }
    std::optional<std::string> error;
    if (finishing.recorder) {
        finishing.recorder->finishRecording();
        // Asked only after finishRecording(), so that a failure in the last writes counts too. The
        // recording's own error goes before that of the sound.
        error = finishing.recorder->firstWriteError();
        if (!error && finishing.audioRecorder) error = finishing.audioRecorder->writeError();
        DebugLogger::logMessage("Recording written: " + finishing.path);
    }
    {
        // A recording started since has errors of its own.
        std::lock_guard<std::mutex> guard(_lock);
        // If take 3 finishes after take 4 has started, _take is 4 and the error of take 3 is only
        // dropped here.
        if (take == _take) _lastError = error;
    }
    {
        // waitUntilWritten() tests done under this lock, so setting it here means that a waiter
        // cannot miss the notification.
        std::lock_guard<std::mutex> guard(_finishingLock);
        finishing.done = true;
    }
    _finished.notify_all();
}

// Moves the done entries to a local list under the lock and joins them outside it, so that other
// threads are not held up by a join. Entries still being written stay where they are.
void RecordingManager::releaseFinished()
{
    std::list<std::unique_ptr<Finishing>> finished;
    {
        std::lock_guard<std::mutex> guard(_finishingLock);
        for (auto at = _finishing.begin(); at != _finishing.end();) {
            // Taken before the splice, which moves the node to the other list; stepping on from it
            // afterwards would walk that list.
            const auto next = std::next(at);
            if ((*at)->done) finished.splice(finished.end(), _finishing, at);
            at = next;
        }
    }
    for (const std::unique_ptr<Finishing>& entry : finished)
        entry->thread.join();
}

std::vector<std::string> RecordingManager::recordingsBeingWritten() const
{
    std::lock_guard<std::mutex> guard(_finishingLock);
    std::vector<std::string> paths;
    for (const std::unique_ptr<Finishing>& entry : _finishing)
        if (!entry->done) paths.push_back(entry->path);
    return paths;
}

bool RecordingManager::isBeingWritten(const std::string& path) const
{
    const std::vector<std::string> paths = recordingsBeingWritten();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// An empty path stands for all entries. False means that the time ran out; a path that is not
// being written gives true at once.
bool RecordingManager::waitUntilWritten(const std::string& path, std::chrono::milliseconds waitAtMost)
{
    std::unique_lock<std::mutex> guard(_finishingLock);
    const auto written = [&] {
        return std::none_of(_finishing.begin(), _finishing.end(), [&](const std::unique_ptr<Finishing>& entry) {
            return !entry->done && (path.empty() || entry->path == path);
        });
    };
    // The largest duration is waited for without a deadline, as wait_for() would add it to the
    // current time and could overflow.
    if (waitAtMost == std::chrono::milliseconds::max()) {
        _finished.wait(guard, written);
        return true;
    }
    return _finished.wait_for(guard, waitAtMost, written);
}

// During a recording the errors come straight from the recorders, the recording's before the
// sound's. After a stop this stays empty until finishFiles() has published the outcome.
std::optional<std::string> RecordingManager::status() const
{
    std::lock_guard<std::mutex> guard(_lock);
    if (_recorder) {
        if (std::optional<std::string> error = _recorder->firstWriteError()) return error;
        return _audioRecorder ? _audioRecorder->writeError() : std::nullopt;
    }
    return _lastError;
}

bool RecordingManager::isFailingToSave() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return (_recorder && _recorder->isFailingToWrite()) || (_audioRecorder && _audioRecorder->isLosingSound());
}

bool RecordingManager::hasAudio() const
{
    std::lock_guard<std::mutex> guard(_lock);
    // Also true when the sound file could not be made but the input is captured.
    return _audioRecorder != nullptr;
}

double RecordingManager::audioPeakLevel() const
{
    std::lock_guard<std::mutex> guard(_lock);
    // The lock keeps the recorder alive during the call, since stopRecording() moves it out under
    // the same lock. The same holds for the queries below.
    return _audioRecorder ? _audioRecorder->peakLevel() : 0.0;
}

double RecordingManager::audioSecondsWithoutSound() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _audioRecorder ? _audioRecorder->secondsWithoutSound() : 0.0;
}

uint64_t RecordingManager::audioFramesWritten() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _audioRecorder ? _audioRecorder->framesWritten() : 0;
}

std::optional<std::string> RecordingManager::audioRenderError() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _audioRecorder ? _audioRecorder->renderError() : std::nullopt;
}

std::optional<std::string> RecordingManager::audioWriteError() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _audioRecorder ? _audioRecorder->writeError() : std::nullopt;
}

// Loads a recording into _reader, which is replaced only after every step is through. A failed
// read also drops the recording loaded before.
std::optional<std::string> RecordingManager::readDataFromFile(const std::string& path, std::atomic<float>* progress)
{
    // A recording still being finished would be read incomplete.
    waitUntilWritten(path);
    auto reader = std::make_unique<OutputDataReader>(_titles);
    if (std::optional<std::string> error = reader->readFile(path, progress)) {
        _reader.reset();
        return error;
    }
    reader->thinData(progress);
    {
        // The recovery thread holds this lock for its whole run, so the same sound file is not
        // finished by two threads at once; a load waits for it here. The note is left alone:
        // finishInterruptedRecording() drops paths that have no journal.
        std::lock_guard<std::mutex> guard(_recoveryLock);
        finishUnfinishedAudio(exportAudioPath(path, reader->audioExtension(), reader->version()));
    }
    if (std::optional<RelocatedFiles> relocated = readRelocatedFiles(relocationListPathForRecording(path)))
        reader->relocateMissingFiles(relocated->original, relocated->relocated);
    _reader = std::move(reader);
    return std::nullopt;
}

// True only when a recovery thread was started. A thread that has ended but was not joined still
// counts as running, so waitForRecovery() must come before a second call.
bool RecordingManager::finishInterruptedRecording()
{
    if (_unfinishedNotePath.empty() || _recovery.joinable()) return false;
    std::vector<std::string> audioPaths;
    {
        std::lock_guard<std::mutex> note(_noteLock);
        std::vector<std::string> paths = readPathNote(_unfinishedNotePath);
        std::error_code ignored;
        // A path without its journal has nothing left to finish.
        std::erase_if(paths, [&](const std::string& audioPath) {
            return !std::filesystem::exists(SoundJournal::journalPath(audioPath), ignored);
        });
        // When no path is left, this removes the note.
        if (!writePathNote(_unfinishedNotePath, paths))
            DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
        audioPaths = std::move(paths);
    }
    if (audioPaths.empty()) return false;
    for (const std::string& audioPath : audioPaths)
        DebugLogger::logMessage("Finishing the sound of an interrupted recording: " + audioPath);
    // The thread gets its own copy of the paths, as the local list ends with this call. It
    // finishes the files without holding _noteLock, so that startRecording() can add to the note
    // meanwhile.
    _recovery = std::thread([this, audioPaths] {
        std::lock_guard<std::mutex> guard(_recoveryLock);
        for (const std::string& audioPath : audioPaths) {
            // A path that could not be finished stays in the note for a later launch to try again.
            if (!finishUnfinishedAudio(audioPath)) continue;
            // Only the finished path leaves the note: a recording started meanwhile is in it too.
            std::lock_guard<std::mutex> note(_noteLock);
            std::vector<std::string> paths = readPathNote(_unfinishedNotePath);
            std::erase(paths, audioPath);
            if (!writePathNote(_unfinishedNotePath, paths))
                DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
        }
    });
    return true;
}

std::vector<std::string> RecordingManager::finishInterruptedExports()
{
    std::vector<std::string> messages;
    for (const std::string& movie : UnfinishedExports::removeInterrupted(_unfinishedExportNotePath)) {
        messages.push_back(UnfinishedExports::interruptedMessage(movie));
        DebugLogger::logMessage(messages.back());
    }
    return messages;
}

void RecordingManager::waitForRecovery()
{
    // Joining makes the thread no longer joinable, so a repeated call does nothing and a new
    // recovery may start.
    if (_recovery.joinable()) _recovery.join();
}

}  // namespace prasket
