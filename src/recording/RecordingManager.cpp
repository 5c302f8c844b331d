#include "recording/RecordingManager.h"

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <vector>

#include "core/DebugLogger.h"
#include "media/RelocationList.h"
#include "platform/FileWriting.h"
#include "recording/AudioFileRecorder.h"
#include "recording/MovieExporter.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"

namespace prasket {

namespace {

// The note of unfinished recordings: one audio file path a line.
std::vector<std::string> readNote(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.push_back(line);
    return paths;
}

bool writeNote(const std::string& path, const std::vector<std::string>& paths)
{
    if (paths.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return true;
    }
    std::string text;
    for (const std::string& line : paths)
        text += line + "\n";
    return platform::writeFileAtomically(path, text);
}

}  // namespace

RecordingManager::RecordingManager(RecordingTitles titles) : _titles(std::move(titles)) {}

RecordingManager::~RecordingManager()
{
    stopRecording();
    waitForRecovery();
}

std::string RecordingManager::audioPathForRecording(const std::string& recordingPath, const std::string& extension)
{
    return recordingPath + "." + extension;
}

std::string RecordingManager::audioExtensionForFormat(RecordingAudioFormat format)
{
    return format == RecordingAudioFormat::Wave ? "wav" : "m4a";
}

std::optional<std::string> RecordingManager::startRecording(const std::string& path,
                                                            const std::optional<RecordingAudioInput>& audio,
                                                            std::unique_ptr<AudioFileRecorder> inputCapture)
{
    stopRecording();
    DebugLogger::logMessage("Start Recording.");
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
            recorder->updateAudioStartTime();
            if (!_unfinishedNotePath.empty()) {
                std::lock_guard<std::mutex> note(_noteLock);
                std::vector<std::string> paths = readNote(_unfinishedNotePath);
                if (std::find(paths.begin(), paths.end(), audioPath) == paths.end()) paths.push_back(audioPath);
                if (!writeNote(_unfinishedNotePath, paths))
                    DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
            }
        }
    }
    std::lock_guard<std::mutex> guard(_lock);
    _recorder = std::move(recorder);
    _audioRecorder = std::move(audioRecorder);
    _lastError.reset();
    _isRecording = true;
    return audioProblem;
}

void RecordingManager::stopRecording()
{
    std::unique_ptr<OutputDataRecorder> recorder;
    std::unique_ptr<AudioFileRecorder> audioRecorder;
    {
        std::lock_guard<std::mutex> guard(_lock);
        _isRecording = false;
        recorder = std::move(_recorder);
        audioRecorder = std::move(_audioRecorder);
    }
    if (audioRecorder) {
        audioRecorder->stop();
        // A sound file that closed whole leaves the note; one that did not stays in it beside its
        // journal, and the next launch writes it again.
        if (!_unfinishedNotePath.empty() && !audioRecorder->keptJournal()) {
            std::lock_guard<std::mutex> note(_noteLock);
            std::vector<std::string> paths = readNote(_unfinishedNotePath);
            std::erase(paths, audioRecorder->path());
            if (!writeNote(_unfinishedNotePath, paths))
                DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
        }
    }
    if (!recorder) return;
    DebugLogger::logMessage("Stop Recording.");
    // Waiting for the writer outside the lock keeps the frame loop running meanwhile.
    recorder->finishRecording();
    std::lock_guard<std::mutex> guard(_lock);
    _lastError = recorder->firstWriteError();
    if (!_lastError && audioRecorder) _lastError = audioRecorder->writeError();
}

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
    return _audioRecorder != nullptr;
}

double RecordingManager::audioPeakLevel() const
{
    std::lock_guard<std::mutex> guard(_lock);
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

std::optional<std::string> RecordingManager::readDataFromFile(const std::string& path, std::atomic<float>* progress)
{
    auto reader = std::make_unique<OutputDataReader>(_titles);
    if (std::optional<std::string> error = reader->readFile(path, progress)) {
        _reader.reset();
        return error;
    }
    reader->thinData(progress);
    {
        std::lock_guard<std::mutex> guard(_recoveryLock);
        finishUnfinishedAudio(exportAudioPath(path, reader->audioExtension(), reader->version()));
    }
    if (std::optional<RelocatedFiles> relocated = readRelocatedFiles(relocationListPathForRecording(path)))
        reader->relocateMissingFiles(relocated->original, relocated->relocated);
    _reader = std::move(reader);
    return std::nullopt;
}

bool RecordingManager::finishInterruptedRecording()
{
    if (_unfinishedNotePath.empty() || _recovery.joinable()) return false;
    std::vector<std::string> audioPaths;
    {
        std::lock_guard<std::mutex> note(_noteLock);
        std::vector<std::string> paths = readNote(_unfinishedNotePath);
        std::error_code ignored;
        // A path without its journal has nothing left to finish.
        std::erase_if(paths, [&](const std::string& audioPath) {
            return !std::filesystem::exists(SoundJournal::journalPath(audioPath), ignored);
        });
        if (!writeNote(_unfinishedNotePath, paths))
            DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
        audioPaths = std::move(paths);
    }
    if (audioPaths.empty()) return false;
    for (const std::string& audioPath : audioPaths)
        DebugLogger::logMessage("Finishing the sound of an interrupted recording: " + audioPath);
    _recovery = std::thread([this, audioPaths] {
        std::lock_guard<std::mutex> guard(_recoveryLock);
        for (const std::string& audioPath : audioPaths) {
            if (!finishUnfinishedAudio(audioPath)) continue;
            // Only the finished path leaves the note: a recording started meanwhile is in it too.
            std::lock_guard<std::mutex> note(_noteLock);
            std::vector<std::string> paths = readNote(_unfinishedNotePath);
            std::erase(paths, audioPath);
            if (!writeNote(_unfinishedNotePath, paths))
                DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
        }
    });
    return true;
}

void RecordingManager::waitForRecovery()
{
    if (_recovery.joinable()) _recovery.join();
}

}  // namespace prasket
