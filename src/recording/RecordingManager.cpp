#include "recording/RecordingManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/DebugLogger.h"
#include "media/RelocationList.h"
#include "platform/FileWriting.h"
#include "recording/AudioFileRecorder.h"
#include "recording/MovieExporter.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"

namespace prasket {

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
                                                            const std::optional<RecordingAudioInput>& audio)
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
        audioRecorder = std::make_unique<AudioFileRecorder>();
        audioProblem =
            audioRecorder->configureInput(audio->deviceName, audio->leftChannel, audio->rightChannel, audio->jack);
        // Settings that do not fit the extension (AAC in a Wave file) give way to its defaults.
        AudioFileWriterSettings fileSettings = AudioFileWriterOptions::defaultSettings(extension);
        if (audio->fileSettings && AudioFileWriterOptions::acceptable(extension, *audio->fileSettings))
            fileSettings = *audio->fileSettings;
        if (!audioProblem) audioProblem = audioRecorder->configureFile(audioPath, fileSettings);
        if (!audioProblem) audioProblem = audioRecorder->start();
        if (audioProblem) {
            DebugLogger::logMessage("Error configuring audio file recorder: " + *audioProblem);
            audioRecorder.reset();
        } else {
            recorder->updateAudioStartTime();
            if (!_unfinishedNotePath.empty() && !platform::writeFileAtomically(_unfinishedNotePath, audioPath))
                DebugLogger::logMessage("Error: unable to write " + _unfinishedNotePath);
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
        std::error_code ignored;
        if (!_unfinishedNotePath.empty()) std::filesystem::remove(_unfinishedNotePath, ignored);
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
    std::ifstream in(_unfinishedNotePath, std::ios::binary);
    const std::string audioPath{std::istreambuf_iterator<char>(in), {}};
    std::error_code ignored;
    if (audioPath.empty() || !std::filesystem::exists(SoundJournal::journalPath(audioPath), ignored)) {
        std::filesystem::remove(_unfinishedNotePath, ignored);
        return false;
    }
    DebugLogger::logMessage("Finishing the sound of an interrupted recording: " + audioPath);
    _recovery = std::thread([this, audioPath] {
        std::lock_guard<std::mutex> guard(_recoveryLock);
        std::error_code ignored;
        if (finishUnfinishedAudio(audioPath)) std::filesystem::remove(_unfinishedNotePath, ignored);
    });
    return true;
}

void RecordingManager::waitForRecovery()
{
    if (_recovery.joinable()) _recovery.join();
}

}  // namespace prasket
