// Mpeg4AudioFileWriter: writes interleaved stereo float frames into an MPEG-4 audio file (.m4a)
// through FFmpeg, as Apple Lossless (16 or 24 bits) or as AAC at a chosen bit rate. The audio
// capture's writer thread feeds it; frames are gathered into the encoder's frame size, and
// closing encodes the last short frame and writes the file's index, without which the file does
// not play. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

private:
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
    std::vector<float> _pending[2];  // the two channels, not yet a whole encoder frame
};

}  // namespace prasket
