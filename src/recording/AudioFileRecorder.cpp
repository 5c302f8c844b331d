#include "recording/AudioFileRecorder.h"

#include <rtaudio/RtAudio.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/DebugLogger.h"
#include "recording/Mpeg4AudioFileWriter.h"

namespace prasket {

namespace {

// About ten seconds of stereo at 48 kHz between the audio thread and the disk.
constexpr size_t kRingFrames = 1 << 19;
constexpr auto kWriterInterval = std::chrono::milliseconds(20);
// How often a Wave file's header is brought up to the sound written, so that the file plays as it
// is after a kill.
constexpr auto kWaveHeaderInterval = std::chrono::seconds(1);
// A buffer whose largest square stays below this (-80 dBFS) carries no sound.
constexpr double kSoundPower = 1e-8;

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

SNDFILE* AudioFileRecorder::openWaveFile(const std::string& path, uint32_t sampleRate, int bitsPerChannel)
{
    SF_INFO format{};
    format.samplerate = int(sampleRate);
    format.channels = 2;  // exactly the picked pair, whatever the device has
    format.format = SF_FORMAT_WAV | (bitsPerChannel > 16 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
    return sf_open(path.c_str(), SFM_WRITE, &format);
}

std::vector<AudioFileRecorder::InputDevice> AudioFileRecorder::inputDevices(bool jack)
{
    std::vector<InputDevice> devices;
    try {
        RtAudio audio(jack ? RtAudio::UNIX_JACK : RtAudio::UNSPECIFIED);
        audio.showWarnings(false);
        for (unsigned int index = 0; index < audio.getDeviceCount(); ++index) {
            const RtAudio::DeviceInfo info = audio.getDeviceInfo(index);
            if (info.probed && info.inputChannels > 0 && !info.name.empty())
                devices.push_back({info.name, info.inputChannels});
        }
    } catch (const RtAudioError& error) {
        DebugLogger::logMessage(std::string("Audio devices: ") + error.what());
    }
    return devices;
}

AudioFileRecorder::AudioFileRecorder() = default;

AudioFileRecorder::~AudioFileRecorder()
{
    stop();
    if (_audio && _audio->isStreamOpen()) _audio->closeStream();
}

double AudioFileRecorder::peakPower(const float* samples, size_t count)
{
    double peak = 0.0;
    for (size_t index = 0; samples && index < count; ++index)
        peak = std::max(peak, double(samples[index]) * double(samples[index]));
    return peak;
}

std::optional<std::string> AudioFileRecorder::configureInput(const std::string& deviceName, uint32_t left,
                                                             uint32_t right, bool jack)
{
    try {
        _audio = std::make_unique<RtAudio>(jack ? RtAudio::UNIX_JACK : RtAudio::UNSPECIFIED);
        _audio->showWarnings(false);
        unsigned int device = _audio->getDefaultInputDevice();
        bool found = deviceName.empty();
        // The device is probed once: a JACK client's ports probed a second time may be gone for
        // a moment while the server is busy, which would refuse the device just found.
        RtAudio::DeviceInfo info;
        for (unsigned int index = 0; !found && index < _audio->getDeviceCount(); ++index) {
            info = _audio->getDeviceInfo(index);
            if (info.probed && info.name == deviceName && info.inputChannels > 0) {
                device = index;
                found = true;
            }
        }
        if (!found) return "No audio input device named " + deviceName;
        if (deviceName.empty()) info = _audio->getDeviceInfo(device);
        if (left >= info.inputChannels || right >= info.inputChannels)
            return "The audio input device has " + std::to_string(info.inputChannels) + " channels";
        _leftChannel = left;
        _rightChannel = right;
        _openChannels = std::max(left, right) + 1;
        _sampleRate = info.preferredSampleRate ? info.preferredSampleRate : 48000;
        RtAudio::StreamParameters input;
        input.deviceId = device;
        input.nChannels = _openChannels;
        input.firstChannel = 0;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        options.streamName = "Prasket recording";
        unsigned int bufferFrames = 512;
        _audio->openStream(nullptr, &input, RTAUDIO_FLOAT32, _sampleRate, &bufferFrames,
                           reinterpret_cast<RtAudioCallback>(&AudioFileRecorder::inputProc), this, &options);
        _sampleRate = _audio->getStreamSampleRate();
        _deviceName = deviceName;
        _jack = jack;
        DebugLogger::logMessage("Audio Configuration Information: SampleRate: " + std::to_string(_sampleRate) +
                                " ChannelsPerFrame: " + std::to_string(_openChannels) +
                                " BufferFrames: " + std::to_string(bufferFrames));
    } catch (const RtAudioError& error) {
        _audio.reset();
        return std::string("Audio input: ") + error.what();
    }
    return std::nullopt;
}

bool AudioFileRecorder::capturesInput(const std::string& deviceName, uint32_t left, uint32_t right, bool jack) const
{
    return _audio && _audio->isStreamOpen() && deviceName == _deviceName && left == _leftChannel &&
           right == _rightChannel && jack == _jack;
}

std::optional<std::string> AudioFileRecorder::configureFile(const std::string& path)
{
    return configureFile(path, AudioFileWriterOptions::defaultSettings(path.ends_with(".m4a") ? "m4a" : "wav"));
}

std::optional<std::string> AudioFileRecorder::configureFile(const std::string& path,
                                                            const AudioFileWriterSettings& settings)
{
    if (!_audio) return std::string("No audio input");
    _path = path;
    _soundEnded = _loggedWriteError = _keptJournal = false;
    if (settings.codec != AudioFileCodec::LinearPCM) {
        _mpeg4File = std::make_unique<Mpeg4AudioFileWriter>();
        if (std::optional<std::string> problem = _mpeg4File->open(path, _sampleRate, settings)) {
            _mpeg4File.reset();
            DebugLogger::logMessage("Unable to create audio file: " + *problem);
            return problem;
        }
    } else if (!(_file = openWaveFile(path, _sampleRate, settings.bitsPerChannel))) {
        const std::string message = std::string("Unable to create audio file: ") + sf_strerror(nullptr);
        DebugLogger::logMessage(message);
        return message;
    }
    // Without its journal the file is still written; only a kill would cost its sound.
    if (std::optional<std::string> problem = _journal.open(path, _sampleRate, settings))
        DebugLogger::logMessage("Error: " + *problem);
    startWriter();
    return std::nullopt;
}

void AudioFileRecorder::startWriter()
{
    _ring.assign(kRingFrames * 2, 0.0f);
    _drainBuffer.assign(kRingFrames * 2, 0.0f);
    _ringWritten = _ringRead = _gapFrames = 0;
    _lastSoundAt = steadyNanoseconds();
    {
        std::lock_guard<std::mutex> guard(_wakeLock);
        _writerRun = true;
    }
    _writer = std::thread([this] { writerMain(); });
    _isWriting = true;
}

std::optional<std::string> AudioFileRecorder::start()
{
    if (!_audio) return std::string("No audio input");
    if (_audio->isStreamRunning()) return std::nullopt;
    try {
        _audio->startStream();
    } catch (const RtAudioError& error) {
        std::fprintf(stderr, "failed to start AU\n");
        return std::string("Audio input: ") + error.what();
    }
    return std::nullopt;
}

void AudioFileRecorder::stop()
{
    stopInput();
    finishFile();
}

void AudioFileRecorder::stopInput()
{
    if (_audio && _audio->isStreamRunning()) {
        try {
            _audio->stopStream();
        } catch (const RtAudioError&) {
            std::fprintf(stderr, "failed to stop AU\n");
        }
    }
    _isWriting = false;
}

void AudioFileRecorder::finishFile()
{
    if (_writer.joinable()) {
        {
            std::lock_guard<std::mutex> guard(_wakeLock);
            _writerRun = false;
        }
        _wake.notify_all();
        _writer.join();
    }
    bool complete = true;
    if (_file) {
        complete = sf_close(_file) == 0;
        _file = nullptr;
    }
    if (_mpeg4File) {
        // The index at the end of the file is written here; without it nothing plays the file.
        if (std::optional<std::string> problem = _mpeg4File->close()) {
            noteError(_hasWriteError, _writeError, *problem);
            complete = false;
        }
        _mpeg4File.reset();
    }
    logWriteError();
    // A file that did not close whole keeps its journal, from which the next launch rewrites it.
    // Sound the writer fell behind on is silence in both, which leaves the file whole.
    const bool whole = complete && !_soundEnded;
    _keptJournal = !whole && _journal.isOpen();
    _journal.close(whole);
}

int AudioFileRecorder::inputProc(void*, void* input, unsigned int frames, double, unsigned int status, void* recorder)
{
    return static_cast<AudioFileRecorder*>(recorder)->capture(static_cast<const float*>(input), frames, status);
}

int AudioFileRecorder::capture(const float* input, unsigned int frames, unsigned int status)
{
    if (status & RTAUDIO_INPUT_OVERFLOW) noteError(_hasRenderError, _renderError, "Audio input overflow");
    if (!input) return 0;
    // Non-interleaved: channel c's frames start at c x frames.
    const float* left = input + size_t(_leftChannel) * frames;
    const float* right = input + size_t(_rightChannel) * frames;
    const double peak = std::max(peakPower(left, frames), peakPower(right, frames));
    _peakLevel = peak;
    if (!_isWriting) return 0;
    if (peak > kSoundPower) _lastSoundAt.store(steadyNanoseconds(), std::memory_order_relaxed);
    const uint64_t written = _ringWritten.load(std::memory_order_relaxed);
    // Once the ring overflowed, the frames go on counting the gap until the writer has taken the
    // ring's frames before it and the gap itself: the gap stays where the frames went missing.
    if (_gapFrames.load(std::memory_order_acquire) != 0 ||
        written + frames - _ringRead.load(std::memory_order_acquire) > kRingFrames) {
        _gapFrames.fetch_add(frames, std::memory_order_release);
        noteError(_hasWriteError, _writeError, "Audio file writer fell behind; sound was lost");
        return 0;
    }
    for (unsigned int frame = 0; frame < frames; ++frame) {
        const size_t at = size_t((written + frame) % kRingFrames) * 2;
        _ring[at] = left[frame];
        _ring[at + 1] = right[frame];
    }
    _ringWritten.store(written + frames, std::memory_order_release);
    return 0;
}

void AudioFileRecorder::writerMain()
{
    std::unique_lock<std::mutex> guard(_wakeLock);
    while (_writerRun) {
        guard.unlock();
        drain();
        logWriteError();
        guard.lock();
        _wake.wait_for(guard, kWriterInterval, [this] { return !_writerRun; });
    }
    guard.unlock();
    drain();
    logWriteError();
}

void AudioFileRecorder::logWriteError()
{
    // The first write error is logged once, by the writer, whichever thread noted it.
    if (_loggedWriteError || !_hasWriteError) return;
    _loggedWriteError = true;
    DebugLogger::logMessage("Error: " + writeError().value_or("Audio file write failed"));
}

void AudioFileRecorder::drain()
{
    // Read before the ring's end: while a gap is counted the callback leaves the ring alone, so
    // the frames below drained are all those before the gap.
    const bool gap = _gapFrames.load(std::memory_order_acquire) != 0;
    const uint64_t written = _ringWritten.load(std::memory_order_acquire);
    uint64_t read = _ringRead.load(std::memory_order_relaxed);
    size_t frames = 0;
    for (; read + frames < written; ++frames) {
        const size_t at = size_t((read + frames) % kRingFrames) * 2;
        _drainBuffer[frames * 2] = _ring[at];
        _drainBuffer[frames * 2 + 1] = _ring[at + 1];
    }
    _ringRead.store(read + frames, std::memory_order_release);
    if (frames > 0) writeFrames(_drainBuffer.data(), frames);
    if (!gap) return;
    // Sound the writer could not keep becomes silence of its length: what follows stays in time
    // with the recording's pictures.
    const uint64_t lost = _gapFrames.exchange(0, std::memory_order_acq_rel);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", double(lost) / double(std::max<uint32_t>(_sampleRate, 1)));
    DebugLogger::logMessage("Error: the audio file writer fell behind: " + std::string(seconds) +
                            " s of sound were lost and are silence in " + _path);
    std::fill(_drainBuffer.begin(), _drainBuffer.end(), 0.0f);
    for (uint64_t done = 0; done < lost;) {
        const size_t chunk = size_t(std::min<uint64_t>(lost - done, _drainBuffer.size() / 2));
        writeFrames(_drainBuffer.data(), chunk);
        done += chunk;
    }
}

void AudioFileRecorder::writeFrames(const float* interleaved, size_t frames)
{
    if (std::optional<std::string> problem = _journal.append(interleaved, frames)) {
        DebugLogger::logMessage("Error: " + *problem);
        _journal.close(true);
    }
    // After a failed write (a full disk) the file keeps the sound up to it and takes no more: sound
    // written after a gap would no longer meet the recording's times.
    if (_soundEnded) return;
    if (_mpeg4File) {
        if (std::optional<std::string> problem = _mpeg4File->write(interleaved, frames)) {
            _soundEnded = true;
            noteError(_hasWriteError, _writeError, *problem);
        } else {
            _framesWritten += frames;
        }
        return;
    }
    const sf_count_t done = sf_writef_float(_file, interleaved, sf_count_t(frames));
    if (done > 0) _framesWritten += uint64_t(done);
    if (done != sf_count_t(frames)) {
        _soundEnded = true;
        noteError(_hasWriteError, _writeError, "Audio file write failed: " + _path + ": " + sf_strerror(_file));
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - _lastHeaderUpdate >= kWaveHeaderInterval) {
        sf_command(_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
        _lastHeaderUpdate = now;
    }
}

void AudioFileRecorder::noteError(std::atomic<bool>& flag, std::optional<std::string>& slot, std::string_view message)
{
    // Only the first error of a kind is kept; the audio thread never waits for the lock, and it
    // makes the text (its one allocation) only the first time.
    if (flag.exchange(true)) return;
    std::unique_lock<std::mutex> guard(_errorLock, std::try_to_lock);
    if (guard.owns_lock()) slot = std::string(message);
}

double AudioFileRecorder::secondsWithoutSound() const
{
    if (!_isWriting) return 0.0;
    return double(steadyNanoseconds() - _lastSoundAt.load(std::memory_order_relaxed)) / 1e9;
}

std::optional<std::string> AudioFileRecorder::renderError() const
{
    std::lock_guard<std::mutex> guard(_errorLock);
    if (!_renderError && _hasRenderError) return std::string("Audio input failed");
    return _renderError;
}

std::optional<std::string> AudioFileRecorder::writeError() const
{
    std::lock_guard<std::mutex> guard(_errorLock);
    if (!_writeError && _hasWriteError) return std::string("Audio file write failed");
    return _writeError;
}

}  // namespace prasket
