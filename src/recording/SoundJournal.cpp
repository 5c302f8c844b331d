/*
 * Keeps an uncompressed second copy of a recording's sound and rebuilds the audio file from it
 * when the recording did not end cleanly. While recording, open writes the header, append adds
 * frames behind it, and close either keeps or deletes the journal. Later finishUnfinishedAudio
 * decodes that header to choose the Wave or MPEG-4 writer, streams the frames into a temporary
 * file and renames it over the broken one. The journal goes only after the rename has succeeded,
 * so a failure before that leaves it for another try.
 */
#include "recording/SoundJournal.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/DebugLogger.h"
#include "platform/FileWriting.h"
#include "recording/AudioFileRecorder.h"
#include "recording/Mpeg4AudioFileWriter.h"

namespace prasket {

namespace {

constexpr char kMagic[8] = {'P', 'R', 'S', 'K', 'S', 'N', 'D', '1'};
// Magic, sample rate, codec, bits per channel, bit rate: five 32-bit fields after the magic.
constexpr size_t kHeaderBytes = sizeof kMagic + 4 * sizeof(uint32_t);
// One stereo frame: two 4-byte floats, 8 bytes.
constexpr size_t kFrameBytes = 2 * sizeof(float);
constexpr auto kSyncInterval = std::chrono::seconds(1);
// The journal holds the sound again, uncompressed: it gives way while its disk still has this many
// seconds of it free, so that a filling disk takes nothing from the sound file itself.
constexpr uint64_t kReserveSeconds = 10;
// 65536 frames, so the recovery reads at most 512 KiB at a time however long the recording.
constexpr size_t kRecoveryChunkFrames = 1 << 16;

struct Header {
    uint32_t sampleRate = 0;
    AudioFileWriterSettings settings;
};

std::array<char, kHeaderBytes> encodeHeader(const Header& header)
{
    std::array<char, kHeaderBytes> bytes{};
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    // The fields are copied in the machine's own byte order and decodeHeader reads them in this
    // same order; with the 8 magic bytes the header takes 24 bytes.
    const uint32_t fields[4] = {header.sampleRate, uint32_t(header.settings.codec),
                                uint32_t(header.settings.bitsPerChannel), uint32_t(header.settings.bitRate)};
    std::memcpy(bytes.data() + sizeof kMagic, fields, sizeof fields);
    return bytes;
}

std::optional<Header> decodeHeader(const char* bytes)
{
    if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return std::nullopt;
    uint32_t fields[4];
    std::memcpy(fields, bytes + sizeof kMagic, sizeof fields);
    Header header;
    header.sampleRate = fields[0];
    header.settings.codec = AudioFileCodec(fields[1]);
    header.settings.bitsPerChannel = int(fields[2]);
    header.settings.bitRate = int(fields[3]);
    // The numbers come straight from a file that may be damaged, and the casts above accept any
    // value, so the rate and then the settings are checked before a writer is opened with them.
    if (header.sampleRate < 8000 || header.sampleRate > 384000) return std::nullopt;
    const std::string extension = header.settings.codec == AudioFileCodec::LinearPCM ? "wav" : "m4a";
    if (!AudioFileWriterOptions::acceptable(extension, header.settings)) return std::nullopt;
    return header;
}

// Reads errno, so it must be called before another system call can change it.
std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Writes the journal's frames into a new audio file at `path`.
std::optional<std::string> writeAudioFrom(int fd, const Header& header, const std::string& path)
{
    std::vector<float> frames(kRecoveryChunkFrames * 2);
    Mpeg4AudioFileWriter mpeg4;
    SNDFILE* wave = nullptr;
    if (header.settings.codec == AudioFileCodec::LinearPCM) {
        wave = AudioFileRecorder::openWaveFile(path, header.sampleRate, header.settings.bitsPerChannel);
        if (!wave) return std::string("Unable to create audio file: ") + sf_strerror(nullptr);
    } else if (std::optional<std::string> problem = mpeg4.open(path, header.sampleRate, header.settings)) {
        return problem;
    }
    std::optional<std::string> problem;
    // A read may end inside a frame. With 20 bytes in the buffer, 2 whole frames (16 bytes) are
    // written, the other 4 move to the front, and the next read lands right behind them.
    size_t carried = 0;  // bytes of a frame cut short by the previous read
    for (;;) {
        const ssize_t got =
            ::read(fd, reinterpret_cast<char*>(frames.data()) + carried, frames.size() * sizeof(float) - carried);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = errnoText("Unable to read the sound journal");
            break;
        }
        if (got == 0) break;  // a last frame cut short by the kill is left out
        const size_t bytes = carried + size_t(got);
        const size_t whole = bytes / kFrameBytes;
        if (wave) {
            if (sf_writef_float(wave, frames.data(), sf_count_t(whole)) != sf_count_t(whole))
                problem = std::string("Audio file write failed: ") + sf_strerror(wave);
        } else {
            problem = mpeg4.write(frames.data(), whole);
        }
        if (problem) break;
        carried = bytes - whole * kFrameBytes;
        std::memmove(frames.data(), reinterpret_cast<char*>(frames.data()) + whole * kFrameBytes, carried);
    }
    // The writer is closed even after a failed read or write, and the first problem is the one
    // reported. A failed close counts too, since the file may then be incomplete.
    if (wave && sf_close(wave) != 0 && !problem) problem = std::string("Unable to close the audio file");
    if (!wave) {
        std::optional<std::string> closed = mpeg4.close();
        if (!problem) problem = closed;
    }
    return problem;
}

}  // namespace

SoundJournal::~SoundJournal()
{
    // Keeps the file on disk: only an explicit close(true) deletes a journal.
    close(false);
}

std::optional<std::string> SoundJournal::open(const std::string& audioPath, uint32_t sampleRate,
                                              const AudioFileWriterSettings& settings)
{
    // A journal still open is closed but stays on disk, unless the new one has the same path, in
    // which case O_TRUNC empties it.
    close(false);
    _path = journalPath(audioPath);
    _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (_fd < 0) return errnoText("Unable to create the sound journal " + _path);
    const auto header = encodeHeader({sampleRate, settings});
    if (!platform::writeAll(_fd, std::string(header.data(), header.size()))) {
        // The text is made before close(true), whose system calls could overwrite errno.
        const std::string problem = errnoText("Unable to write the sound journal " + _path);
        close(true);
        return problem;
    }
    _lastSync = std::chrono::steady_clock::now();
    // At 48000 Hz this is 48000 * 8 * 10 = 3840000 bytes.
    _reserveBytes = uint64_t(sampleRate) * kFrameBytes * kReserveSeconds;
    return std::nullopt;
}

std::optional<std::string> SoundJournal::append(const float* interleaved, size_t frames)
{
    // Without an open journal the frames are dropped and no error is given.
    if (_fd < 0) return std::nullopt;
    struct statvfs disk {};
    // If the free space cannot be read, the check is skipped and the write goes ahead. An error
    // from append leaves the journal open; closing it is up to the caller.
    if (::fstatvfs(_fd, &disk) == 0 && uint64_t(disk.f_bavail) * disk.f_frsize < _reserveBytes)
        return "The sound journal " + _path + " gives way to the sound file: its disk is almost full (" +
               std::to_string(uint64_t(disk.f_bavail) * disk.f_frsize / 1024) + " KB left)";
    if (!platform::writeAll(_fd, std::string(reinterpret_cast<const char*>(interleaved), frames * kFrameBytes)))
        return errnoText("Unable to write the sound journal " + _path);
    // A kill leaves what was written to the system; a power cut only what reached the disk.
    const auto now = std::chrono::steady_clock::now();
    if (now - _lastSync >= kSyncInterval) {
        ::fdatasync(_fd);
        _lastSync = now;
    }
    return std::nullopt;
}

void SoundJournal::close(bool remove)
{
    // A second close does nothing, so close(true) after close(false) no longer deletes the file.
    if (_fd < 0) return;
    ::close(_fd);
    _fd = -1;
    if (remove) ::unlink(_path.c_str());
}

// False means either no journal could be opened or the recovery failed; `problem` is set only in
// the second case.
bool finishUnfinishedAudio(const std::string& audioPath, std::string* problem)
{
    const std::string journal = SoundJournal::journalPath(audioPath);
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto fail = [&](const std::string& why) {
        ::close(fd);
        DebugLogger::logMessage("Error: the sound of an interrupted recording was not recovered: " + why);
        if (problem) *problem = why;
        return false;
    };
    char headerBytes[kHeaderBytes];
    std::optional<Header> header;
    // This read also leaves the file position at the first frame, where writeAudioFrom starts.
    if (::read(fd, headerBytes, kHeaderBytes) == ssize_t(kHeaderBytes)) header = decodeHeader(headerBytes);
    if (!header) return fail("the sound journal " + journal + " is damaged");
    // Written beside the file and renamed over it: the broken file stays until the sound is whole.
    const std::string target = platform::replacementTarget(audioPath);
    // The temporary file sits in the target's folder because rename cannot cross file systems:
    // "take.wav" is written as ".take.wav" beside it.
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    // Hidden, with the file's own extension, which the MPEG-4 writer expects.
    const std::string temporary = (folder / ("." + std::filesystem::path(target).filename().string())).string();
    if (std::optional<std::string> why = writeAudioFrom(fd, *header, temporary)) {
        ::unlink(temporary.c_str());
        return fail(*why);
    }
    ::close(fd);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // The journal is already closed here, so `fail`, which would close the descriptor a second
        // time, is not used.
        const std::string why = errnoText("Unable to replace " + target);
        ::unlink(temporary.c_str());
        DebugLogger::logMessage("Error: the sound of an interrupted recording was not recovered: " + why);
        if (problem) *problem = why;
        return false;
    }
    platform::syncFolderOf(target);
    ::unlink(journal.c_str());
    DebugLogger::logMessage("Recovered the sound of an interrupted recording: " + audioPath);
    return true;
}

}  // namespace prasket
