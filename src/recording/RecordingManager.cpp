#include "recording/RecordingManager.h"

#include "core/DebugLogger.h"
#include "media/RelocationList.h"
#include "recording/OutputDataReader.h"
#include "recording/OutputDataRecorder.h"

namespace prasket {

RecordingManager::RecordingManager(RecordingTitles titles) : _titles(std::move(titles)) {}

RecordingManager::~RecordingManager()
{
    stopRecording();
}

std::string RecordingManager::audioPathForRecording(const std::string& recordingPath, const std::string& extension)
{
    return recordingPath + "." + extension;
}

void RecordingManager::startRecording(const std::string& path, const std::string& audioExtension)
{
    stopRecording();
    DebugLogger::logMessage("Start Recording.");
    auto recorder = std::make_unique<OutputDataRecorder>(_titles);
    recorder->setAudioExtension(audioExtension);
    recorder->beginRecordingToFile(path);
    DebugLogger::logMessage("Recording path: " + path);
    std::lock_guard<std::mutex> guard(_lock);
    _recorder = std::move(recorder);
    _lastError.reset();
    _isRecording = true;
}

void RecordingManager::audioCaptureStarted()
{
    std::lock_guard<std::mutex> guard(_lock);
    if (_recorder) _recorder->updateAudioStartTime();
}

void RecordingManager::stopRecording()
{
    std::unique_ptr<OutputDataRecorder> recorder;
    {
        std::lock_guard<std::mutex> guard(_lock);
        _isRecording = false;
        recorder = std::move(_recorder);
    }
    if (!recorder) return;
    DebugLogger::logMessage("Stop Recording.");
    // Waiting for the writer outside the lock keeps the frame loop running meanwhile.
    recorder->finishRecording();
    std::lock_guard<std::mutex> guard(_lock);
    _lastError = recorder->firstWriteError();
}

std::optional<std::string> RecordingManager::status() const
{
    std::lock_guard<std::mutex> guard(_lock);
    if (_recorder) return _recorder->firstWriteError();
    return _lastError;
}

std::optional<std::string> RecordingManager::readDataFromFile(const std::string& path, std::atomic<float>* progress)
{
    auto reader = std::make_unique<OutputDataReader>(_titles);
    if (std::optional<std::string> error = reader->readFile(path, progress)) {
        _reader.reset();
        return error;
    }
    reader->thinData(progress);
    if (std::optional<RelocatedFiles> relocated = readRelocatedFiles(relocationListPathForRecording(path)))
        reader->relocateMissingFiles(relocated->original, relocated->relocated);
    _reader = std::move(reader);
    return std::nullopt;
}

}  // namespace prasket
