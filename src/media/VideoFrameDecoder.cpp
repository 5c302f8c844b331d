#include "media/VideoFrameDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <thread>

#include "media/HapFrame.h"
#include "media/PixelBufferAllocator.h"
#include "media/QuickTimeSampleTableHelper.h"
#include "media/SanitizerHandOver.h"
#include "render/PixelBuffer.h"

namespace prasket {

namespace {

// Rows of converted pictures start on this boundary, as SIMD conversion likes them.
constexpr int kRowAlignment = 64;
// Decoder threads per source: enough to keep ahead of 1080p, few enough for two decks and the
// sampler to share the machine.
constexpr unsigned kMaxDecoderThreads = 8;
// Pictures the decoder may hold back (reordering, frame threads) beyond one group of pictures.
constexpr int kMaxConverterThreads = 4;
constexpr int64_t kDecoderDelayAllowance = 2 + kMaxDecoderThreads;

// Formats that the texture kits upload as they are: the decoder's picture is handed on without a
// conversion (planar 4:2:0, what most codecs give; packed 4:2:2; 32-bit RGB).
bool keptAsDecoded(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_UYVY422 || format == AV_PIX_FMT_YUYV422 ||
           format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_ARGB;
}

// Of the other formats, pictures with alpha or in RGB become BGRA; everything else becomes packed
// 4:2:2, which is half the bytes of RGBA. The YUV pictures are turned into RGB on the GPU.
AVPixelFormat outputFormatFor(AVPixelFormat source)
{
    if (keptAsDecoded(source)) return source;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(source);
    if (descriptor && (descriptor->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_RGB))) return AV_PIX_FMT_BGRA;
    return AV_PIX_FMT_UYVY422;
}

// A converter with slice threads: at 1080p a single-threaded conversion would cost as much as
// the (multi-threaded) decoding itself.
SwsContext* newScaler(const AVFrame* frame, AVPixelFormat outputFormat)
{
    SwsContext* scaler = sws_alloc_context();
    if (!scaler) return nullptr;
    av_opt_set_int(scaler, "srcw", frame->width, 0);
    av_opt_set_int(scaler, "srch", frame->height, 0);
    av_opt_set_int(scaler, "src_format", frame->format, 0);
    av_opt_set_int(scaler, "dstw", frame->width, 0);
    av_opt_set_int(scaler, "dsth", frame->height, 0);
    av_opt_set_int(scaler, "dst_format", outputFormat, 0);
    av_opt_set_int(scaler, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(scaler, "threads", frame->height >= 480 ? kMaxConverterThreads : 1, 0);
    if (sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    return scaler;
}

bool scalerFits(SwsContext* scaler, const AVFrame* frame, AVPixelFormat outputFormat)
{
    if (!scaler) return false;
    int64_t width = 0, height = 0, format = 0, output = 0;
    av_opt_get_int(scaler, "srcw", 0, &width);
    av_opt_get_int(scaler, "srch", 0, &height);
    av_opt_get_int(scaler, "src_format", 0, &format);
    av_opt_get_int(scaler, "dst_format", 0, &output);
    return width == frame->width && height == frame->height && format == frame->format && output == outputFormat;
}

// The Hap variants whose frames are S3TC blocks the GPU draws directly.
bool isBlockHapTrack(const AVCodecParameters* parameters)
{
    if (parameters->codec_id != AV_CODEC_ID_HAP) return false;
    const uint32_t tag = parameters->codec_tag;
    return tag == MKTAG('H', 'a', 'p', '1') || tag == MKTAG('H', 'a', 'p', '5') || tag == MKTAG('H', 'a', 'p', 'Y');
}

HapTextureFormat hapFormatOfTrack(const AVCodecParameters* parameters)
{
    return parameters->codec_tag == MKTAG('H', 'a', 'p', '1')   ? HapTextureFormat::DXT1
           : parameters->codec_tag == MKTAG('H', 'a', 'p', '5') ? HapTextureFormat::DXT5
                                                                : HapTextureFormat::YCoCgDXT5;
}

uint32_t pixelFormatOf(HapTextureFormat format)
{
    switch (format) {
        case HapTextureFormat::DXT1:
            return PixelFormat::DXT1;
        case HapTextureFormat::DXT5:
            return PixelFormat::DXT5;
        case HapTextureFormat::YCoCgDXT5:
            return PixelFormat::YCoCgDXT5;
        case HapTextureFormat::None:
            break;
    }
    return 0;
}

int rowBytesFor(AVPixelFormat format, int width)
{
    const int bytes = av_image_get_linesize(format, width, 0);
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// The decoder's pictures of the formats handed on as decoded go straight into a block of the
// deck's pool: the ring keeps them as they are, and a picture the ring lets go returns its block
// for the next one, so decoding ahead allocates nothing and no page is touched for the first time
// once the ring has gone round. One block holds the planes, each padded and aligned as the
// decoder asks. Called on the decoder's threads; the pool takes its own lock.
int getPoolBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    const sanitizer::CheckedWithin checked;  // inside sendPacket or receiveFrame without frame threads
    auto* pool = static_cast<PixelBufferAllocator*>(context->opaque);
    if (!pool || !keptAsDecoded(frame->format) || frame->width <= 0 || frame->height <= 0)
        return avcodec_default_get_buffer2(context, frame, flags);
    const auto format = static_cast<AVPixelFormat>(frame->format);
    int width = frame->width, height = frame->height;
    int rowAlignment[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(context, &width, &height, rowAlignment);
    int rows[4] = {};
    if (av_image_fill_linesizes(rows, format, width) < 0) return AVERROR(EINVAL);
    ptrdiff_t rowBytes[4] = {};
    for (int plane = 0; plane < 4; ++plane) {
        rows[plane] = (rows[plane] + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
        rowBytes[plane] = rows[plane];
    }
    size_t planeBytes[4] = {};
    if (av_image_fill_plane_sizes(planeBytes, format, height, rowBytes) < 0) return AVERROR(EINVAL);
    // Each plane starts aligned and is followed by the padding that SIMD readers run over.
    size_t offsets[4] = {}, total = 0;
    for (int plane = 0; plane < 4 && planeBytes[plane]; ++plane) {
        offsets[plane] = total;
        total += (planeBytes[plane] + AV_INPUT_BUFFER_PADDING_SIZE + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    }
    AVBufferRef* block = pool->allocateBuffer(total + kRowAlignment);
    if (!block) return AVERROR(ENOMEM);
    const auto address = reinterpret_cast<uintptr_t>(block->data);
    uint8_t* base = block->data + (kRowAlignment - address % kRowAlignment) % kRowAlignment;
    frame->buf[0] = block;
    for (int plane = 0; plane < 4 && planeBytes[plane]; ++plane) {
        frame->data[plane] = base + offsets[plane];
        frame->linesize[plane] = rows[plane];
    }
    frame->extended_data = frame->data;
    // The block and the frame's fields were written on this frame thread of the decoder; the
    // picture reaches the thread that receives it, or drops it in a flush, through FFmpeg's own
    // atomics.
    sanitizer::handOverGiven(pool);
    return 0;
}

// FFmpeg's flush and its closing of a decoder wait for its frame threads inside and then free what
// they made, the pictures still being decoded with the blocks getPoolBuffer gave them among it.
// FFmpeg's wait sees threads that are already idle through its own atomics, and its frees follow
// at once, so there is no point of ours between the two to mark: what FFmpeg frees in these calls
// is its own (sanitizer::LibraryHandOver). Once the call returns, the frame threads are idle, and
// what getPoolBuffer wrote on them is this thread's.
void flushFrameThreads(AVCodecContext* codec, const PixelBufferAllocator* pool)
{
    if (!codec) return;
    {
        const sanitizer::LibraryHandOver frees;
        avcodec_flush_buffers(codec);
    }
    if (pool) sanitizer::handOverTaken(pool);
}

void closeFrameThreads(AVCodecContext** codec)
{
    const sanitizer::LibraryHandOver frees;
    avcodec_free_context(codec);
}

// Sending a packet and taking a picture: FFmpeg takes here what a frame thread has finished, after
// the same kind of wait, and frees what that thread made for a picture it drops or moves on.
// Decoders without frame threads call getPoolBuffer from within, which checks its own accesses.
int sendPacket(AVCodecContext* codec, const AVPacket* packet)
{
    const sanitizer::LibraryHandOver handOver;
    return avcodec_send_packet(codec, packet);
}

int receiveFrame(AVCodecContext* codec, AVFrame* frame)
{
    const sanitizer::LibraryHandOver handOver;
    return avcodec_receive_frame(codec, frame);
}

}  // namespace

std::unique_ptr<VideoFrameDecoder> VideoFrameDecoder::open(const std::string& path, QuickTimeSampleTableHelper& table,
                                                           OpenResult* result, bool hapAsBlocks)
{
    std::unique_ptr<VideoFrameDecoder> decoder(new VideoFrameDecoder);
    *result = OpenResult::OpenFailed;
    if (avformat_open_input(&decoder->format_, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    if (avformat_find_stream_info(decoder->format_, nullptr) < 0) {
        *result = OpenResult::LoadFailed;
        return nullptr;
    }
    const AVCodec* codec = nullptr;
    decoder->streamIndex_ = av_find_best_stream(decoder->format_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (decoder->streamIndex_ < 0 || !codec) {
        *result = OpenResult::NoVideoTrack;
        return nullptr;
    }
    AVStream* stream = decoder->format_->streams[decoder->streamIndex_];
    decoder->width_ = stream->codecpar->width;
    decoder->height_ = stream->codecpar->height;
    if (decoder->width_ <= 0 || decoder->height_ <= 0) {
        *result = OpenResult::NoVideoTrack;
        return nullptr;
    }
    decoder->outputFormat_ = outputFormatFor(static_cast<AVPixelFormat>(stream->codecpar->format));
    decoder->hapBlocks_ = hapAsBlocks && isBlockHapTrack(stream->codecpar);
    if (!table.setStream(decoder->format_, decoder->streamIndex_)) {
        *result = OpenResult::LoadFailed;
        return nullptr;
    }
    // Only the video stream is read from here on.
    for (unsigned i = 0; i < decoder->format_->nb_streams; ++i)
        if (static_cast<int>(i) != decoder->streamIndex_) decoder->format_->streams[i]->discard = AVDISCARD_ALL;
    decoder->table_ = &table;
    decoder->packet_ = av_packet_alloc();
    decoder->frame_ = av_frame_alloc();
    if (!decoder->packet_ || !decoder->frame_) return nullptr;
    *result = OpenResult::Ok;
    return decoder;
}

VideoFrameDecoder::~VideoFrameDecoder()
{
    releaseDecompressionSession();
    sws_freeContext(previewScaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avformat_close_input(&format_);
}

uint64_t VideoFrameDecoder::outputFrameBytes() const
{
    if (hapBlocks_) return hapTextureBytes(hapFormatOfTrack(format_->streams[streamIndex_]->codecpar), width_, height_);
    if (outputFormat_ == AV_PIX_FMT_YUV420P) {
        const int bytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width_, height_, 1);
        return bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
    }
    return static_cast<uint64_t>(rowBytesFor(static_cast<AVPixelFormat>(outputFormat_), width_)) * height_;
}

const char* VideoFrameDecoder::codecName() const
{
    return avcodec_get_name(format_->streams[streamIndex_]->codecpar->codec_id);
}

int VideoFrameDecoder::createDecompressionSession(std::shared_ptr<PixelBufferAllocator> pool)
{
    releaseDecompressionSession();
    lastDecompressed_ = -1;
    nextDecodeIndex_ = -1;
    seekDecodeIndex_ = 0;
    highestTarget_ = 0;
    if (hapBlocks_) {
        hapSession_ = true;
        return 0;
    }
    const AVStream* stream = format_->streams[streamIndex_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return AVERROR_DECODER_NOT_FOUND;
    codec_ = avcodec_alloc_context3(codec);
    if (!codec_) return AVERROR(ENOMEM);
    int status = avcodec_parameters_to_context(codec_, stream->codecpar);
    if (status < 0) return status;
    codec_->pkt_timebase = stream->time_base;
    codec_->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDecoderThreads));
    codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // Only decoders that let others provide their pictures' memory can write into the pool.
    if (pool && (codec->capabilities & AV_CODEC_CAP_DR1)) {
        pool_ = std::move(pool);
        codec_->opaque = pool_.get();
        codec_->get_buffer2 = getPoolBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
        // Older FFmpeg asks to be told that the callback may run on its frame threads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        codec_->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    }
    status = avcodec_open2(codec_, codec, nullptr);
    if (status < 0) {
        avcodec_free_context(&codec_);
        return status;
    }
    return 0;
}

void VideoFrameDecoder::releaseDecompressionSession()
{
    hapSession_ = false;
    closeFrameThreads(&codec_);
    // Pictures still in the ring hold their blocks, and with them the pool's memory.
    pool_.reset();
    sws_freeContext(scaler_);
    scaler_ = nullptr;
}

bool VideoFrameDecoder::seekToDecodeIndex(int64_t decodeIndex)
{
    flushFrameThreads(codec_, pool_.get());
    lastDecompressed_ = -1;
    highestTarget_ = 0;
    const int64_t time = table_->decodeTimeForDecodeIndex(decodeIndex);
    if (av_seek_frame(format_, streamIndex_, time, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(format_, streamIndex_, time, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    nextDecodeIndex_ = -1;
    return true;
}

int VideoFrameDecoder::readStreamPacket()
{
    for (;;) {
        av_packet_unref(packet_);
        const int status = av_read_frame(format_, packet_);
        if (status < 0) return status;
        if (packet_->stream_index == streamIndex_) return 0;
    }
}

int64_t VideoFrameDecoder::decodeIndexOfPacket() const
{
    const int64_t time = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
    if (time != AV_NOPTS_VALUE) {
        const int64_t index = table_->decodeIndexForDecodeTime(time);
        if (index >= 0) return index;
    }
    return nextDecodeIndex_;
}

int64_t VideoFrameDecoder::sampleOfFrame(const AVFrame* frame) const
{
    const int64_t time = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (time != AV_NOPTS_VALUE) {
        const int64_t exact = table_->sampleForExactDisplayTime(time);
        if (exact >= 1) return exact;
    }
    return lastDecompressed_ >= 1 ? lastDecompressed_ + 1 : -1;
}

int VideoFrameDecoder::decompressFrame(int64_t target, const std::function<bool()>& shouldStop,
                                       const FrameHandler& handler)
{
    if (!hasDecompressionSession()) return kDecodeNoDecoder;
    if (target < 1 || target > table_->numSamples()) return kDecodeInvalidSampleNumber;
    if (table_->isPreroll(target)) {
        handler(target, nullptr);
        return 0;
    }
    if (hapBlocks_) return decompressHapFrame(target, shouldStop, handler);
    int64_t sync = table_->syncSampleFrom(target, false, true);
    if (sync < 1) sync = 1;
    // With reordering the keyframe shown first may not be the first decoded of its group.
    int64_t firstDecodeIndex = std::min(table_->decodeIndexForSample(sync), table_->decodeIndexForSample(target));
    for (int64_t n = sync; n <= target; ++n)
        firstDecodeIndex = std::min(firstDecodeIndex, table_->decodeIndexForSample(n));
    // Go straight on when reading on reaches the target: the decoder holds the pictures of the
    // target's group up to the one before it, or it has been fed (or is about to read) the
    // group's first packet. Playing forwards thus crosses into the next group without a seek,
    // which would throw away the pictures that the decoder's threads already work on. Droppable
    // samples before an earlier target were read but not fed, so a smaller target seeks.
    // A decoder told that the stream ended still puts out the pictures it holds.
    const bool positionKnown = nextDecodeIndex_ >= 0 && target >= highestTarget_;
    const bool inGroup = lastDecompressed_ >= sync;
    const bool groupReached = nextDecodeIndex_ >= firstDecodeIndex && firstDecodeIndex >= seekDecodeIndex_;
    const bool continuing = positionKnown && lastDecompressed_ < target && (inGroup || groupReached);
    if (!continuing) {
        if (!seekToDecodeIndex(firstDecodeIndex)) return AVERROR(EIO);
        seekDecodeIndex_ = firstDecodeIndex;
    }
    highestTarget_ = std::max(highestTarget_, target);
    const int64_t limit = table_->maxKeyframeDistance() + kDecoderDelayAllowance;
    int64_t fed = 0;
    for (;;) {
        // Take every picture the decoder has ready.
        for (;;) {
            const int status = receiveFrame(codec_, frame_);
            if (status == AVERROR(EAGAIN)) break;
            if (status == AVERROR_EOF) {
                // The stream ended before the target came out.
                flushFrameThreads(codec_, pool_.get());
                nextDecodeIndex_ = -1;
                lastDecompressed_ = -1;
                handler(target, nullptr);
                return 0;
            }
            if (status < 0) return status;
            if (pool_) sanitizer::handOverTaken(pool_.get());  // pictures decoded into the pool
            const int64_t sample = sampleOfFrame(frame_);
            if (sample >= 1) lastDecompressed_ = sample;
            if (sample > target) handler(target, nullptr);
            handler(sample, frame_);
            {
                // What the frame thread added to the picture after it took its block (side data)
                // reached this thread with the picture, through FFmpeg's atomics.
                const sanitizer::LibraryHandOver frees;
                av_frame_unref(frame_);
            }
            if (sample >= target) return 0;
        }
        if (shouldStop && shouldStop()) return 0;
        if (fed > limit) return 0;
        int status = readStreamPacket();
        if (status < 0) {
            if (status != AVERROR_EOF && status != AVERROR(EIO)) return status;
            sendPacket(codec_, nullptr);
            continue;
        }
        const int64_t decodeIndex = decodeIndexOfPacket();
        if (decodeIndex >= 0 && decodeIndex < seekDecodeIndex_) continue;  // before the seek point
        nextDecodeIndex_ = (decodeIndex >= 0 ? decodeIndex : nextDecodeIndex_) + 1;
        const int64_t sample = table_->sampleForDecodeIndex(decodeIndex);
        // Nothing depends on a droppable picture, so one other than the target is not decoded.
        if (sample != target && table_->isDroppable(sample) && sample < target) continue;
        status = sendPacket(codec_, packet_);
        ++fed;
        ++packetsDecoded_;
        // A damaged sample is concealed by the decoder; decoding goes on with the next one.
        if (status < 0 && status != AVERROR_INVALIDDATA && status != AVERROR(EAGAIN)) return status;
    }
}

int VideoFrameDecoder::decodeFirstPicture()
{
    int64_t first = table_->displaySampleForShowTime(0.0);
    if (first < 1 || first > table_->numSamples()) first = 1;
    int status = createDecompressionSession();
    bool decoded = false;
    // One call decodes about one group of pictures; a second one lets a decoder that holds
    // pictures back (frame threads, reordering) put the first one out.
    for (int call = 0; status == 0 && !decoded && call < 2; ++call)
        status = decompressFrame(first, nullptr, [&](int64_t, const AVFrame* frame) { decoded = decoded || frame; });
    releaseDecompressionSession();
    packetsDecoded_ = 0;
    if (status != 0) return status;
    return decoded ? 0 : AVERROR_INVALIDDATA;
}

std::string VideoFrameDecoder::reasonInWords(int status)
{
    switch (status) {
        case 0:
            return {};
        case AVERROR_INVALIDDATA:
        case AVERROR_EOF:
            return "the file is truncated or damaged";
        case kDecodeNoDecoder:
        case AVERROR_DECODER_NOT_FOUND:
            return "no decoder for its kind of video is installed";
        case AVERROR_PATCHWELCOME:
        case AVERROR(ENOSYS):
            return "its video uses a feature that the decoder does not support";
        case AVERROR(ENOMEM):
            return "there is not enough memory to decode its video";
        case AVERROR(EIO):
            return "the file cannot be read";
        default:
            return "its video cannot be decoded";
    }
}

int VideoFrameDecoder::decompressHapFrame(int64_t target, const std::function<bool()>& shouldStop,
                                          const FrameHandler& handler)
{
    // Every Hap frame stands alone: read on to the target's packet when it lies a little ahead,
    // else seek straight to it.
    const int64_t wanted = table_->decodeIndexForSample(target);
    if (nextDecodeIndex_ < 0 || nextDecodeIndex_ > wanted || wanted - nextDecodeIndex_ > kDecoderDelayAllowance) {
        if (!seekToDecodeIndex(wanted)) return AVERROR(EIO);
        seekDecodeIndex_ = wanted;
    }
    for (;;) {
        if (shouldStop && shouldStop()) return 0;
        const int status = readStreamPacket();
        if (status < 0) {
            if (status != AVERROR_EOF && status != AVERROR(EIO)) return status;
            nextDecodeIndex_ = -1;
            handler(target, nullptr);
            return 0;
        }
        const int64_t decodeIndex = decodeIndexOfPacket();
        if (decodeIndex >= 0 && decodeIndex < wanted) {
            nextDecodeIndex_ = decodeIndex + 1;
            continue;
        }
        nextDecodeIndex_ = (decodeIndex >= 0 ? decodeIndex : nextDecodeIndex_) + 1;
        ++packetsDecoded_;
        lastDecompressed_ = target;
        const HapTextureFormat format =
            unpackHapFrame(packet_->data, static_cast<size_t>(packet_->size), width_, height_, hapFrameBlocks_);
        // Frames of another size than the track states: every frame will fail alike, so this is
        // a damaged file, not one damaged frame.
        if (format == HapTextureFormat::None &&
            hapFrameContradictsSize(packet_->data, static_cast<size_t>(packet_->size), width_, height_))
            return AVERROR_INVALIDDATA;
        if (decodeIndex != wanted || format == HapTextureFormat::None) {
            // A damaged frame, or the target's packet is missing: nothing to show for it.
            handler(target, nullptr);
            return 0;
        }
        hapPixelFormat_ = pixelFormatOf(format);
        av_frame_unref(frame_);
        frame_->format = AV_PIX_FMT_NONE;
        frame_->width = width_;
        frame_->height = height_;
        frame_->data[0] = hapFrameBlocks_.data();
        frame_->linesize[0] = static_cast<int>(hapBlockBytes(format) * size_t((width_ + 3) / 4));
        handler(target, frame_);
        frame_->data[0] = nullptr;
        return 0;
    }
}

std::shared_ptr<PixelBuffer> VideoFrameDecoder::wrapHapBlocks(const AVFrame* frame,
                                                              PixelBufferAllocator* allocator) const
{
    const size_t bytes = hapFrameBlocks_.size();
    if (frame->data[0] != hapFrameBlocks_.data() || bytes == 0) return nullptr;
    AVBufferRef* block = allocator ? allocator->allocateBuffer(bytes) : av_buffer_alloc(bytes);
    if (!block) return nullptr;
    std::memcpy(block->data, hapFrameBlocks_.data(), bytes);
    return PixelBuffer::wrapBlocks(hapPixelFormat_, frame->width, frame->height,
                                   static_cast<size_t>(frame->linesize[0]), block);
}

std::shared_ptr<PixelBuffer> VideoFrameDecoder::convertTo(const AVFrame* frame, int format, SwsContext** scaler,
                                                          PixelBufferAllocator* allocator)
{
    const AVPixelFormat outputFormat = static_cast<AVPixelFormat>(format);
    if (!scalerFits(*scaler, frame, outputFormat)) {
        sws_freeContext(*scaler);
        *scaler = newScaler(frame, outputFormat);
    }
    if (!*scaler) return nullptr;
    AVFrame* output = av_frame_alloc();
    if (!output) return nullptr;
    output->format = outputFormat;
    output->width = frame->width;
    output->height = frame->height;
    output->linesize[0] = rowBytesFor(outputFormat, frame->width);
    const size_t bytes = static_cast<size_t>(output->linesize[0]) * frame->height;
    output->buf[0] = allocator ? allocator->allocateBuffer(bytes) : av_buffer_alloc(bytes);
    std::shared_ptr<PixelBuffer> buffer;
    if (output->buf[0]) {
        output->data[0] = output->buf[0]->data;
        if (sws_scale_frame(*scaler, output, frame) < 0) av_buffer_unref(&output->buf[0]);
        if (output->buf[0]) buffer = PixelBuffer::wrapFrame(output);
    }
    av_frame_free(&output);
    return buffer;
}

std::shared_ptr<PixelBuffer> VideoFrameDecoder::convert(const AVFrame* frame, PixelBufferAllocator* allocator)
{
    if (hapBlocks_) return wrapHapBlocks(frame, allocator);
    // The decoder's own picture, by reference (in a block of the pool when the session has one):
    // it never writes into a frame that is still held. Bottom-up pictures are turned upright.
    if (frame->format == outputFormat_ && frame->linesize[0] > 0) return PixelBuffer::wrapFrame(frame);
    return convertTo(frame, outputFormat_, &scaler_, allocator);
}

std::shared_ptr<PixelBuffer> VideoFrameDecoder::convertBGRA(const AVFrame* frame)
{
    return convertTo(frame, AV_PIX_FMT_BGRA, &previewScaler_, nullptr);
}

}  // namespace prasket
