// The FFmpeg side of one video source: the demuxer of its file, the decoder of its video
// stream, and the conversion of decoded pictures into pixel buffers that the texture kits take.
// It decodes a target sample frame-accurately: from the keyframe at or before it, or, when the
// decoder already holds the pictures before it, straight on from where the last call stopped,
// so that playing and scratching through a group of pictures never decodes it twice.
//
// Hap tracks of the three S3TC variants can be taken as blocks: their frames are then only
// unpacked (no FFmpeg decoder) and put out as pixel buffers of S3TC blocks that the GPU draws.
//
// Used by one thread at a time: the opening thread builds it, then the decode thread (or, without
// one, the display-link thread) owns it until the source's eject. No lock inside.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/Geometry.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace prasket {

class PixelBuffer;
class PixelBufferAllocator;
class QuickTimeSampleTableHelper;

enum : int {
    kDecodeNoDecoder = -8961,
    kDecodeInvalidSampleNumber = -2037,
};

class VideoFrameDecoder {
public:
    enum class OpenResult { Ok, OpenFailed, NoVideoTrack, LoadFailed };

    // Opens the file, picks its video stream and copies its sample table into `table`. With
    // hapAsBlocks, Hap frames of the S3TC variants come out as blocks, else as pictures.
    static std::unique_ptr<VideoFrameDecoder> open(const std::string& path, QuickTimeSampleTableHelper& table,
                                                   OpenResult* result, bool hapAsBlocks = false);
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder&) = delete;
    VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

    Size size() const { return {double(width_), double(height_)}; }
    // Bytes of one converted picture, as the frame ring sizes itself by.
    uint64_t outputFrameBytes() const;
    const char* codecName() const;
    // Whether frames come out as S3TC blocks (a Hap track opened with hapAsBlocks).
    bool decodesHapBlocks() const { return hapBlocks_; }

    // 0 or an FFmpeg error. With a pool, the pictures handed on as decoded are decoded into its
    // blocks (the session keeps the pool until it is released).
    int createDecompressionSession(std::shared_ptr<PixelBufferAllocator> pool = nullptr);
    void releaseDecompressionSession();
    bool hasDecompressionSession() const { return codec_ != nullptr || hapSession_; }

    // Called for every picture the decoder puts out while reaching the target, with its sample
    // number; with a null frame when the target cannot come out (dropped by the decoder, or the
    // stream ended first).
    using FrameHandler = std::function<void(int64_t sampleNumber, const AVFrame* frame)>;
    // Decodes until the target sample has come out, at most about one group of pictures per
    // call (the next call goes on from there). Stops between samples when `shouldStop` answers
    // true. 0, or kDecodeNoDecoder, kDecodeInvalidSampleNumber or an FFmpeg error.
    int decompressFrame(int64_t target, const std::function<bool()>& shouldStop, const FrameHandler& handler);
    int64_t lastDecompressedSampleNumber() const { return lastDecompressed_; }
    // Decodes the picture shown first with a session of its own, released afterwards: a file
    // whose container opens but whose video cannot be decoded (damaged codec set-up, no decoder
    // for it) is told apart before anything shows it. 0 once a picture came out; else
    // kDecodeNoDecoder or an FFmpeg error (AVERROR_INVALIDDATA when the decoder gave nothing).
    int decodeFirstPicture();
    // What a decoding status means to the performer, in words (never its number): "the file is
    // truncated or damaged" and the like.
    static std::string reasonInWords(int status);
    // Packets fed to the decoder since the session was made.
    uint64_t packetsDecoded() const { return packetsDecoded_; }

    // A pixel buffer holding the picture (the blocks, for Hap blocks), from the allocator's pool
    // when one is given; a picture in a format the texture kits upload as it is (planar 4:2:0,
    // packed 4:2:2, 32-bit RGB) is held as the decoder made it.
    std::shared_ptr<PixelBuffer> convert(const AVFrame* frame, PixelBufferAllocator* allocator);
    // The same as BGRA (preview images).
    std::shared_ptr<PixelBuffer> convertBGRA(const AVFrame* frame);

private:
    VideoFrameDecoder() = default;
    bool seekToDecodeIndex(int64_t decodeIndex);
    int readStreamPacket();
    int64_t decodeIndexOfPacket() const;
    int64_t sampleOfFrame(const AVFrame* frame) const;
    int decompressHapFrame(int64_t target, const std::function<bool()>& shouldStop, const FrameHandler& handler);
    std::shared_ptr<PixelBuffer> wrapHapBlocks(const AVFrame* frame, PixelBufferAllocator* allocator) const;
    std::shared_ptr<PixelBuffer> convertTo(const AVFrame* frame, int format, SwsContext** scaler,
                                           PixelBufferAllocator* allocator);

    AVFormatContext* format_ = nullptr;
    int streamIndex_ = -1;
    const QuickTimeSampleTableHelper* table_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwsContext* previewScaler_ = nullptr;
    std::shared_ptr<PixelBufferAllocator> pool_;  // the session's, written into by the decoder
    int width_ = 0, height_ = 0;
    int outputFormat_ = -1;
    int64_t lastDecompressed_ = -1;  // sample last put out by the decoder
    int64_t nextDecodeIndex_ = -1;   // decode position of the next packet read; -1 unknown
    int64_t seekDecodeIndex_ = 0;    // decode position of the last seek; packets before it are skipped
    int64_t highestTarget_ = 0;      // largest target since that seek
    uint64_t packetsDecoded_ = 0;
    bool hapBlocks_ = false;               // Hap frames are unpacked to blocks, not decoded
    bool hapSession_ = false;              // the session of a Hap-blocks decoder
    uint32_t hapPixelFormat_ = 0;          // block format of the frame last unpacked
    std::vector<uint8_t> hapFrameBlocks_;  // that frame's blocks
};

}  // namespace prasket
