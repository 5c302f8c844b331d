// Mpeg4AudioFileWriter: writes interleaved stereo float frames into an MPEG-4 audio file (.m4a)
// through FFmpeg, as Apple Lossless (16 or 24 bits) or as AAC at a chosen bit rate. The audio
// capture's writer thread feeds it; frames are gathered into the encoder's frame size.
//
// The file is written in fragments of about a second, each with its own index, so that it plays
// as it is when the program is killed (all but the last second) and when the disk fills: after a
// failed write the file is cut back to its last whole fragment and nothing more is written, and
// the failure names the file and the reason. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/version_major.h>
}

#include "recording/AudioFileWriterOptions.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace prasket {

class Mpeg4AudioFileWriter {
public:
    Mpeg4AudioFileWriter() = default;
    ~Mpeg4AudioFileWriter();
    Mpeg4AudioFileWriter(const Mpeg4AudioFileWriter&) = delete;
    Mpeg4AudioFileWriter& operator=(const Mpeg4AudioFileWriter&) = delete;

    // Creates the file (replacing one of that name) with the codec of `settings` (Apple Lossless
    // or AAC); none on success, else what failed.
    std::optional<std::string> open(const std::string& path, uint32_t sampleRate,
                                    const AudioFileWriterSettings& settings);
    // Interleaved left/right samples, -1..1 (louder samples are clipped).
    std::optional<std::string> write(const float* interleaved, size_t frames);
    // Encodes what is left and completes the file; safe to call twice.
    std::optional<std::string> close();

    // The file and the reason of the first failed write; none while all is well.
    const std::optional<std::string>& failure() const { return _failure; }

private:
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    static int writePacket(void* writer, const uint8_t* bytes, int size);
#else
    static int writePacket(void* writer, uint8_t* bytes, int size);
#endif
    static int64_t seekPacket(void* writer, int64_t offset, int whence);
    std::optional<std::string> flushFragment();
    void failWrite(int error);
    std::optional<std::string> encode(AVFrame* frame);
    std::optional<std::string> encodePending(bool last);
    void release();

    AVFormatContext* _format = nullptr;
    AVCodecContext* _codec = nullptr;
    AVStream* _stream = nullptr;
    AVFrame* _frame = nullptr;
    AVPacket* _packet = nullptr;
    bool _headerWritten = false;
    int64_t _nextPts = 0;
    int64_t _fragmentStart = 0;  // the first sample of the fragment being gathered
    std::string _path;
    int _fd = -1;
    int64_t _wholeEnd = 0;  // the end of the last fragment that reached the file whole
    std::optional<std::string> _failure;
    std::vector<float> _pending[2];  // the two channels, not yet a whole encoder frame
};

}  // namespace prasket
