/*
 * Renders a recording at a fixed frame rate and encodes it, with its sound, into a movie file
 * through FFmpeg. MovieExporter::run makes one ExportPass, or two for two-pass H.264, where the
 * first only gathers statistics. Packed frames go from the source through a queue to encodeFrame
 * on the encoder's thread, which converts and encodes each picture and then lets SoundTrack catch
 * up with it. The output must be opened, given its streams, started with a header, fed and
 * finished in that order. The movie grows under a temporary name and takes its real one only after
 * success.
 */
#include "recording/MovieExporter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>

#include "core/Clock.h"
#include "core/DebugLogger.h"
#include "recording/ExportEncodeQueue.h"
#include "recording/ExportFrameSource.h"
#include "recording/ExportProgress.h"
#include "recording/FramePacking.h"
#include "recording/UnfinishedExports.h"

namespace prasket {

namespace {

// The array reference accepts exactly four characters and the terminator. Going through uint8_t
// keeps a character above 127 from spreading its sign into the higher bytes.
constexpr uint32_t fourCC(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 |
           uint32_t(uint8_t(code[3]));
}

// Text beyond 511 characters is cut off. The values go straight to snprintf, so strings must be
// passed as C strings.
std::string format(const char* pattern, auto... values)
{
    char line[512];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Several FFmpeg free functions take the address of a pointer in order to null it. These deleters
// give them the address of their own parameter, since unique_ptr drops its copy itself.
struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
// Closes the file as well as freeing the context, which is why an opened input must go through
// this one.
struct InputFree {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct SwsFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct SwrFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// The output file: the container, opened under the temporary name.
class Output {
public:
    // Releases the file without writing a trailer. After a failed or cancelled pass it is
    // therefore incomplete, and MovieExporter::run removes it. The file handle is closed first
    // because it is reached through the context.
    ~Output()
    {
        if (!_context) return;
        if (!(_context->oformat->flags & AVFMT_NOFILE)) avio_closep(&_context->pb);
        avformat_free_context(_context);
    }
    std::optional<std::string> open(const std::string& muxer, const std::string& path)
    {
        // Only sets up the container; the file itself is created in writeHeader, which leaves room
        // to add streams in between. The muxer is picked by name, so the extension of the
        // temporary path does not matter.
        const int status = avformat_alloc_output_context2(&_context, nullptr, muxer.c_str(), path.c_str());
        if (status < 0 || !_context) return "the movie format " + muxer + " is not available";
        _path = path;
        return std::nullopt;
    }
    AVFormatContext* context() { return _context; }
    // Containers with this flag keep the codec configuration in their header. The encoders must
    // know this before they are opened, so both ask here first.
    bool globalHeader() const { return _context->oformat->flags & AVFMT_GLOBALHEADER; }
    // Call this after the last stream was added. The muxer may change the time bases of the
    // streams here, so packets are converted with the stream's value at the time of writing.
    std::optional<std::string> writeHeader()
    {
        if (!(_context->oformat->flags & AVFMT_NOFILE)) {
            if (const int status = avio_open(&_context->pb, _path.c_str(), AVIO_FLAG_WRITE); status < 0)
                return "cannot write " + _path + ": " + avError(status);
        }
        AVDictionary* options = nullptr;
        // The index goes to the front, so that players can start before the whole file is read.
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int status = avformat_write_header(_context, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or
        // not the header succeeded.
        av_dict_free(&options);
        if (status < 0) return "cannot start the movie: " + avError(status);
        _started = true;
        return std::nullopt;
    }
    std::optional<std::string> write(AVPacket* packet)
    {
        // The muxer takes over the packet's data and may hold it back until the other stream has
        // caught up, so that video and sound end up interleaved by time.
        if (const int status = av_interleaved_write_frame(_context, packet); status < 0)
            return "cannot write the movie: " + avError(status);
        return std::nullopt;
    }
    std::optional<std::string> finish()
    {
        // Without a header there is nothing to close. The flag is cleared before the attempt, so
        // that the trailer is not written twice even if it fails.
        if (!_started) return std::nullopt;
        _started = false;
        if (const int status = av_write_trailer(_context); status < 0)
            return "cannot finish the movie: " + avError(status);
        return std::nullopt;
    }

private:
    AVFormatContext* _context = nullptr;
    std::string _path;
    bool _started = false;
};

// Sends frames through an encoder and hands its packets to the output (or drops them in a
// first pass).
class Encoder {
public:
    CodecContextPtr context;
    // Both stay null in the first of two passes, where packets are made only for the statistics
    // and then dropped.
    AVStream* stream = nullptr;
    Output* output = nullptr;

    std::optional<std::string> send(const AVFrame* frame)
    {
        // A null frame starts the flush: the encoder gives out what it still holds and then
        // reports the end of the stream. That status is accepted here too, so flushing twice is
        // not an error.
        if (const int status = avcodec_send_frame(context.get(), frame); status < 0 && status != AVERROR_EOF)
            return "the encoder refused a frame: " + avError(status);
        PacketPtr packet(av_packet_alloc());
        // One frame may yield no packet or several, because encoders hold frames back to look
        // ahead. Draining until EAGAIN also makes room for the next frame to be sent.
        while (true) {
            const int status = avcodec_receive_packet(context.get(), packet.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) break;
            if (status < 0) return "the encoder failed: " + avError(status);
            if (output && stream) {
                packet->stream_index = stream->index;
                // The encoder counts in its own time base and the muxer in the stream's. If the
                // stream uses 1/19200, a time of 20 in 1/600 becomes 640.
                av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
                if (auto problem = output->write(packet.get())) return problem;
            }
            // Empties the packet for the next round; in a first pass this is where its data is
            // dropped.
            av_packet_unref(packet.get());
        }
        return std::nullopt;
    }
};

const AVCodec* videoEncoder(ExportVideoCodec codec)
{
    switch (codec) {
        case ExportVideoCodec::ProRes:
            return avcodec_find_encoder_by_name("prores_ks");
        case ExportVideoCodec::MJPEG:
            return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        case ExportVideoCodec::H264:
            break;
    }
    // Without libx264, H.264 formats fall back to MPEG-4 in the same container. MovieExporter::run
    // makes the same lookup to decide on two passes, so the fallback gets a single one.
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    DebugLogger::logMessage("libx264 is not available; exporting MPEG-4 video instead");
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// The J format marks full-range video, and openVideo picks the colour range by it. The 4:2:0
// format halves the chroma in both directions, one reason for the even sizes demanded in
// MovieExporter::run.
AVPixelFormat videoPixelFormat(ExportVideoCodec codec)
{
    switch (codec) {
        case ExportVideoCodec::ProRes:
            return AV_PIX_FMT_YUV422P10LE;
        case ExportVideoCodec::MJPEG:
            return AV_PIX_FMT_YUVJ422P;
        case ExportVideoCodec::H264:
            break;
    }
    return AV_PIX_FMT_YUV420P;
}

// Less than this missing at the end of the sound is the encoders' framing, not a sound that ends.
constexpr double kSoundEndTolerance = 0.25;

// The sibling sound, decoded, trimmed to the range and re-encoded as AAC.
class SoundTrack {
public:
    // Returns a problem as text, or nothing on success. The caller turns a problem into a warning
    // and exports the movie without sound.
    std::optional<std::string> open(const std::string& path, double startTime, double endTime)
    {
        AVFormatContext* input = nullptr;
        if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return "cannot open";
        // Taken over at once, so that each later return closes the input.
        _input.reset(input);
        if (avformat_find_stream_info(input, nullptr) < 0) return "no stream information";
        const AVCodec* decoder = nullptr;
        _streamIndex = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (_streamIndex < 0 || !decoder) return "no sound stream";
        AVStream* stream = input->streams[_streamIndex];
        _decoder.reset(avcodec_alloc_context3(decoder));
        avcodec_parameters_to_context(_decoder.get(), stream->codecpar);
        if (avcodec_open2(_decoder.get(), decoder, nullptr) < 0) return "cannot decode the sound";
        // The movie keeps the sample rate of the sound file; only the sample format and the
        // channels are converted.
        _sampleRate = _decoder->sample_rate > 0 ? _decoder->sample_rate : 48000;
        // The range is held in whole samples: a start of 2.5 s at 48000 Hz is sample 120000, and a
        // length of 10 s is 480000 samples.
        _firstSample = int64_t(std::llround(startTime * _sampleRate));
        _sampleCount = int64_t(std::llround((endTime - startTime) * _sampleRate));
        // The backward flag lands at or before the start, and queue() trims the surplus by
        // timestamp. A failed seek is therefore harmless: decoding begins earlier and more is
        // thrown away.
        if (startTime > 0.0) av_seek_frame(input, -1, int64_t(startTime * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
        return std::nullopt;
    }

    // Needs open() to have succeeded, since the converter is built from the decoder's format, and
    // must run before the output's header is written.
    std::optional<std::string> addStream(Output& output, int bitRate)
    {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) return "no AAC encoder";
        _encoder.context.reset(avcodec_alloc_context3(aac));
        AVCodecContext* context = _encoder.context.get();
        // FFmpeg's own AAC encoder takes planar float samples, so the converter and the queue
        // below use that format too.
        context->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context->sample_rate = _sampleRate;
        context->bit_rate = bitRate;
        av_channel_layout_default(&context->ch_layout, 2);
        context->time_base = {1, _sampleRate};
        if (output.globalHeader()) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(context, aac, nullptr) < 0) return "cannot open the AAC encoder";
        // The stream is added only once the encoder is open, because its parameters, including the
        // codec configuration, are copied from the opened context.
        _encoder.stream = avformat_new_stream(output.context(), nullptr);
        avcodec_parameters_from_context(_encoder.stream->codecpar, context);
        _encoder.stream->time_base = context->time_base;
        _encoder.output = &output;

        SwrContext* resampler = nullptr;
        if (swr_alloc_set_opts2(&resampler, &context->ch_layout, AV_SAMPLE_FMT_FLTP, _sampleRate, &_decoder->ch_layout,
                                _decoder->sample_fmt, _decoder->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            return "cannot convert the sound";
        }
        _resampler.reset(resampler);
        // The 4096 samples are only a starting size; the queue grows when more is written.
        _fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096));
        return std::nullopt;
    }

    // Encodes the sound up to `seconds` into the range (all of it at the end).
    std::optional<std::string> encodeUntil(double seconds, bool finish)
    {
        // At 48000 Hz a call for 0.04 s gives a limit of 1920 samples. One frame of 1024 is
        // encoded, and the other 896 wait for a later call, whose limit is higher.
        const int64_t limit = finish ? _sampleCount : std::min(_sampleCount, int64_t(seconds * _sampleRate));
        const int frameSize = _encoder.context->frame_size > 0 ? _encoder.context->frame_size : 1024;
        while (_samplesEncoded < limit) {
            // One call may add nothing, for example when the packet belongs to another stream or
            // lies before the range, so this repeats until a full frame is queued or the input
            // ends.
            while (av_audio_fifo_size(_fifo.get()) < frameSize && !_inputEnded)
                if (auto problem = decodeSome()) return problem;
            const int available = av_audio_fifo_size(_fifo.get());
            // The file ran out before the range did. _samplesEncoded then stays below
            // _sampleCount, which MovieExporter::run uses to report sound that ends early.
            if (available == 0) break;
            // The third bound cuts the last frame at the end of the range, as queue() trims only
            // the start.
            const int count = int(std::min<int64_t>({frameSize, available, limit - _samplesEncoded}));
            // AAC frames have a fixed size and only the last may be shorter, so with more sound to
            // come a part frame is left in the queue.
            if (count < frameSize && !finish && !_inputEnded) break;
            // A new frame is made each time because the encoder may keep a reference to the one it
            // was sent. Its format, sample count and layout must be set before the buffer is
            // allocated.
            FramePtr frame(av_frame_alloc());
            frame->nb_samples = count;
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = _sampleRate;
            av_channel_layout_copy(&frame->ch_layout, &_encoder.context->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0) return std::string("out of memory");
            av_audio_fifo_read(_fifo.get(), reinterpret_cast<void**>(frame->data), count);
            // Times count samples from the start of the range, matching the encoder's time base of
            // one sample, so the sound starts at movie time 0 like the first picture.
            frame->pts = _samplesEncoded;
            _samplesEncoded += count;
            if (auto problem = _encoder.send(frame.get())) return problem;
        }
        // Flushes the encoder even when no samples were left to encode; nothing may be sent after
        // this.
        if (finish) return _encoder.send(nullptr);
        return std::nullopt;
    }

    // The seconds of the range the sound file had sound for.
    double secondsEncoded() const { return double(_samplesEncoded) / _sampleRate; }
    // Compared with secondsEncoded() after the final encodeUntil to find out whether sound is
    // missing.
    double secondsWanted() const { return double(_sampleCount) / _sampleRate; }

private:
    std::optional<std::string> decodeSome()
    {
        PacketPtr packet(av_packet_alloc());
        FramePtr decoded(av_frame_alloc());
        const int status = av_read_frame(_input.get(), packet.get());
        // A failed read counts as the end of the sound. A null packet makes the decoder give out
        // the frames it still holds, which the loop below collects.
        if (status < 0) {
            avcodec_send_packet(_decoder.get(), nullptr);
        } else if (packet->stream_index != _streamIndex) {
            return std::nullopt;
        } else {
            avcodec_send_packet(_decoder.get(), packet.get());
        }
        while (avcodec_receive_frame(_decoder.get(), decoded.get()) == 0) {
            queue(decoded.get());
            av_frame_unref(decoded.get());
        }
        if (status < 0) {
            // Set only after the last decoded frames are queued; the null frame then brings out
            // the samples left in the converter.
            _inputEnded = true;
            queue(nullptr);
        }
        return std::nullopt;
    }

    // Converts a decoded frame (null flushes the converter) and keeps the samples in the range.
    void queue(const AVFrame* decoded)
    {
        // The first decoded frame fixes the position in the file, which after a seek is not 0.
        // From there on it is counted in converted samples. Without a timestamp the position is
        // taken as 0.
        if (decoded && _nextSample < 0) {
            const AVStream* stream = _input->streams[_streamIndex];
            const int64_t pts = decoded->best_effort_timestamp;
            _nextSample = pts == AV_NOPTS_VALUE ? 0 : av_rescale_q(pts, stream->time_base, {1, _sampleRate});
        }
        // An upper bound that includes samples the converter still holds, so one call can take
        // everything. At a flush with nothing held there is no work.
        const int capacity = swr_get_out_samples(_resampler.get(), decoded ? decoded->nb_samples : 0);
        if (capacity <= 0) return;
        FramePtr converted(av_frame_alloc());
        converted->nb_samples = capacity;
        converted->format = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&converted->ch_layout, 2);
        if (av_frame_get_buffer(converted.get(), 0) < 0) return;
        const int count =
            swr_convert(_resampler.get(), converted->data, capacity,
                        decoded ? (const uint8_t**)decoded->extended_data : nullptr, decoded ? decoded->nb_samples : 0);
        if (count <= 0) return;
        // With _firstSample at 120000 and a block of 1024 starting at 118784, the skip is held to
        // 1024 and the block is dropped. The next starts at 119808, so 192 samples are skipped and
        // 832 kept.
        int64_t skip = std::clamp<int64_t>(_firstSample - _nextSample, 0, count);
        // Advanced before the early return, because dropped samples move the position as well.
        _nextSample += count;
        if (skip >= count) return;
        // Planar samples lie in one array per channel with 4 bytes each, so both pointers move by
        // the same number of samples.
        uint8_t* planes[2] = {converted->data[0] + skip * 4, converted->data[1] + skip * 4};
        av_audio_fifo_write(_fifo.get(), reinterpret_cast<void**>(planes), int(count - skip));
    }

    std::unique_ptr<AVFormatContext, InputFree> _input;
    CodecContextPtr _decoder;
    int _streamIndex = -1;
    int _sampleRate = 48000;
    int64_t _firstSample = 0;
    int64_t _sampleCount = 0;
    int64_t _nextSample = -1;  // sample position of the next converted sample in the file
    int64_t _samplesEncoded = 0;
    bool _inputEnded = false;
    Encoder _encoder;
    std::unique_ptr<SwrContext, SwrFree> _resampler;
    std::unique_ptr<AVAudioFifo, FifoFree> _fifo;
};

// One pass over the range.
class ExportPass {
public:
    ExportPass(const MovieExporter::Request& request, ExportTimeBase timeBase, int pass, int passes)
        : _request(request), _timeBase(timeBase), _pass(pass), _passes(passes)
    {
    }

    // Without an output the encoder is opened for a first pass, with no stream to write to. The
    // sizes and settings must be the same in both passes for the statistics to fit.
    std::optional<std::string> openVideo(Output* output, const std::string& statsPath)
    {
        const MovieExportSettings& settings = _request.settings;
        const AVCodec* codec = videoEncoder(settings.codec);
        if (!codec) return std::string("no video encoder for the chosen format");
        _video.context.reset(avcodec_alloc_context3(codec));
        AVCodecContext* context = _video.context.get();
        context->width = _request.width;
        context->height = _request.height;
        context->pix_fmt = codec->id == AV_CODEC_ID_MPEG4 ? AV_PIX_FMT_YUV420P : videoPixelFormat(settings.codec);
        // Frame times are counted in units of the movie's time scale. The frame rate is derived
        // from the whole units of a frame: 600 / 20 is 30, while a request for 7 gives 600 / 86,
        // about 6.98.
        context->time_base = {1, _timeBase.timeScale};
        context->framerate = {_timeBase.timeScale, int(_timeBase.unitsPerFrame)};
        context->sample_aspect_ratio = {1, 1};
        // These tags tell players to decode with BT.601, the matrix the frames were packed with;
        // other tags would shift the colours.
        context->colorspace = AVCOL_SPC_SMPTE170M;
        context->color_primaries = AVCOL_PRI_SMPTE170M;
        context->color_trc = AVCOL_TRC_SMPTE170M;
        context->color_range = context->pix_fmt == AV_PIX_FMT_YUVJ422P ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        // 0 leaves the distance between key frames to the encoder.
        if (settings.keyFrameInterval > 0) context->gop_size = settings.keyFrameInterval;
        if (output && output->globalHeader()) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (codec->id == AV_CODEC_ID_H264 && std::string(codec->name) == "libx264") {
            av_dict_set(&options, "preset", settings.fastEncode ? "veryfast" : "medium", 0);
            if (_passes > 1) {
                // Two passes aim at a bit rate (the rate factor has no second pass): a share of a
                // bit per pixel, more for the better qualities.
                const double bitsPerPixel = settings.quality <= 17 ? 0.15 : settings.quality <= 21 ? 0.1 : 0.07;
                // At 1280 x 720, 25 frames a second and quality 21 this is 0.1 x 921600 x 25, or
                // 2304000 bits a second.
                context->bit_rate =
                    int64_t(bitsPerPixel * _request.width * _request.height * _timeBase.framesPerSecond);
                // The first pass writes the statistics file and the second reads it, so both must
                // be given the same path.
                context->flags |= _pass == 1 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
                av_dict_set(&options, "stats", statsPath.c_str(), 0);
            } else {
                av_dict_set_int(&options, "crf", settings.quality, 0);
            }
        } else if (codec->id == AV_CODEC_ID_MJPEG || codec->id == AV_CODEC_ID_MPEG4) {
            // A fixed quantiser instead of a bit rate. The quality is eight times the quantiser,
            // so 24 gives 3 and 96 gives 12; the clamp keeps small rate factors in the MPEG-4
            // fallback from going below 2. FFmpeg expects the value in lambda units.
            context->flags |= AV_CODEC_FLAG_QSCALE;
            context->global_quality = FF_QP2LAMBDA * std::clamp(settings.quality / 8, 2, 31);
        } else if (codec->id == AV_CODEC_ID_PRORES) {
            // In the order of the ProRes profile numbers that MovieExportOptions::qualityLevels
            // offers, 0 to 3.
            static const char* const kProfiles[] = {"proxy", "lt", "standard", "hq"};
            av_dict_set(&options, "profile", kProfiles[std::clamp(settings.proResProfile, 0, 3)], 0);
        }
        const int status = avcodec_open2(context, codec, &options);
        av_dict_free(&options);
        if (status < 0) return "cannot open the video encoder: " + avError(status);
        if (output) {
            _video.stream = avformat_new_stream(output->context(), nullptr);
            avcodec_parameters_from_context(_video.stream->codecpar, context);
            _video.stream->time_base = context->time_base;
            _video.stream->avg_frame_rate = context->framerate;
            _video.output = output;
        }

        // UYVY is the byte order Cb Y0 Cr Y1 of the packed frames. The size stays the same, so
        // only the layout, depth and range of the pixels change.
        _scaler.reset(sws_getContext(_request.width, _request.height, AV_PIX_FMT_UYVY422, _request.width,
                                     _request.height, context->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!_scaler) return std::string("cannot convert the frames");
        // The packed frames are BT.601 video range; Motion JPEG wants the full range.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        // The last three values leave brightness, contrast and saturation alone: 1 << 16 is 1.0 in
        // 16.16 fixed point.
        sws_setColorspaceDetails(_scaler.get(), coefficients, 0, coefficients,
                                 context->color_range == AVCOL_RANGE_JPEG ? 1 : 0, 0, 1 << 16, 1 << 16);
        // One picture serves the whole pass; encodeFrame makes sure it is writable before each
        // use.
        _picture.reset(av_frame_alloc());
        _picture->format = context->pix_fmt;
        _picture->width = _request.width;
        _picture->height = _request.height;
        if (av_frame_get_buffer(_picture.get(), 0) < 0) return std::string("out of memory");
        const Rect input{0.0, 0.0, double(_request.width), double(_request.height)};
        // The source renders into buffers with this row length and the scaler reads them with it,
        // so both sides must use the filter's figure.
        _rowBytes = RGBATo2yuvFilter::rowBytesForInputRect(input);
        _frameBytes = size_t(_rowBytes) * size_t(_request.height);
        return std::nullopt;
    }

    // Not owned. Set it before run() and keep it alive until then, as the encoder's thread pulls
    // sound from it with each frame.
    void setSound(SoundTrack* sound) { _sound = sound; }

    // Runs the pass; nothing when every frame of the range was written. Frames are encoded on a
    // thread of their own while the next ones render; with a source that keeps frames in flight,
    // each frame is taken once the ones begun after it fill the source's read-back.
    std::optional<MovieExporter::Outcome> run(ExportFrameSource& source, const MovieExporter::Pump& pump,
                                              const MovieExporter::FrameDone& frameDone, std::string& error,
                                              int64_t& frames)
    {
        // A second pass has to see the same frames from the start again, or the statistics would
        // not match them.
        source.resetForNewPass();
        // The callback runs on the encoder's thread and uses _video, _scaler, _picture and _sound.
        // This thread leaves them alone until encoder.finish() has returned.
        ExportEncodeQueue encoder(kEncodeBuffers, _frameBytes,
                                  [this](const uint8_t* packed, int64_t units) { return encodeFrame(packed, units); });
        const int inFlight = std::max(source.framesInFlight(), 0);
        std::deque<int64_t> begun;  // movie times of the frames begun and not yet taken
        std::optional<MovieExporter::Outcome> ended;
        // Hands the oldest frame begun to the encoder; a frame whose read-back failed is rendered
        // again at once.
        auto takeOldest = [&]() -> bool {
            uint8_t* buffer = encoder.acquire();
            // No buffer stops the frame loop without an outcome; encoder.finish() further down is
            // then asked for the problem.
            if (!buffer) return false;
            const int64_t units = begun.front();
            begun.pop_front();
            // The repeated render goes into the same buffer for the same movie time, so the frames
            // still reach the encoder in order.
            if (!source.takeFrame(buffer)) ended = render(source, units, pump, error, buffer);
            if (ended) {
                // The buffer was taken but holds no frame, so it goes back without being
                // submitted.
                encoder.release(buffer);
                return false;
            }
            encoder.submit(buffer, units);
            return true;
        };
        // The first frame pumps at once, so that a cancel is seen however short the export.
        double lastPump = -1.0;
        for (int64_t index = 0;; ++index) {
            // Multiplying the index, rather than adding up seconds, keeps long exports from
            // drifting: at 29.97 frames a second, frame 2997 falls on exactly 100 s.
            const int64_t units = index * _timeBase.unitsPerFrame;
            // The end is exclusive. One second at 30 frames a second gives frames 0 to 29, as
            // frame 30 falls on the end itself.
            if (!source.isTimeValid(timeOf(units)) || timeOf(units) >= _request.endTime) break;
            if (inFlight > 0) {
                if ((ended = render(source, units, pump, error, nullptr))) return ended;
                begun.push_back(units);
                // With two in flight, frame 0 is only begun; once frame 1 is begun as well, frame
                // 0 is taken. One frame then stays in flight between rounds.
                if (int(begun.size()) >= inFlight && !takeOldest()) break;
            } else {
                uint8_t* buffer = encoder.acquire();
                if (!buffer) break;
                if ((ended = render(source, units, pump, error, buffer))) return ended;
                encoder.submit(buffer, units);
            }
            // Counts frames rendered or begun, which may be ahead of those already encoded.
            frames = index + 1;
            if (frameDone) frameDone(_pass, source.progress());
            const double now = secondsNow();
            // The last test covers a clock that was set back, which would otherwise hold off the
            // pump until it caught up.
            if (pump && (lastPump < 0.0 || now - lastPump > MovieExporter::kPumpInterval || now < lastPump)) {
                lastPump = now;
                if (!pump()) return MovieExporter::Outcome::Cancelled;
            }
        }
        // Takes the frames still in flight after the last one was begun; without this the movie
        // would lose its final frames.
        while (!ended && !begun.empty() && takeOldest()) {
        }
        if (ended) return ended;
        // Must come before the flush below: a frame sent to the encoder after its flush would be
        // refused.
        if (auto problem = encoder.finish()) {
            error = *problem;
            return MovieExporter::Outcome::Failed;
        }
        if (auto problem = _video.send(nullptr)) {
            error = *problem;
            return MovieExporter::Outcome::Failed;
        }
        return std::nullopt;
    }

private:
    // Frames handed to the encoder's thread at most ahead of it.
    static constexpr int kEncodeBuffers = 3;

    // The source is asked for times in the recording, while the movie counts from 0. With a start
    // of 12.5 s and a scale of 600, unit 60 is 12.6 s.
    double timeOf(int64_t units) const { return _request.startTime + double(units) / _timeBase.timeScale; }

    // Renders the frame of the movie time, asking again while the source is not ready: into
    // `buffer`, or, without one, begun for the source's read-back. Nothing when it was rendered.
    std::optional<MovieExporter::Outcome> render(ExportFrameSource& source, int64_t units,
                                                 const MovieExporter::Pump& pump, std::string& error, uint8_t* buffer)
    {
        const double time = timeOf(units);
        // An empty result means success here. The pump runs between attempts, which lets the
        // caller do its work and cancel while the source is getting ready.
        for (int failures = 0; failures < MovieExporter::kRenderAttempts; ++failures) {
            const bool rendered = buffer ? source.renderForTime(time, buffer) : source.beginFrame(time);
            // Asked before the result is looked at, so a stop wins even over a frame that was just
            // rendered.
            if (source.shouldStop()) {
                error = "The recording cannot be exported over this range.";
                return MovieExporter::Outcome::Failed;
            }
            if (rendered) return std::nullopt;
            if (pump && !pump()) return MovieExporter::Outcome::Cancelled;
        }
        DebugLogger::logMessage(
            format("Unable to render frame at time %lld / %d.", (long long)units, _timeBase.timeScale));
        error = "The media of the recording did not become ready in time.";
        return MovieExporter::Outcome::Failed;
    }

    // On the encoder's thread: the frame, then the sound up to its end.
    std::optional<std::string> encodeFrame(const uint8_t* packed, int64_t units)
    {
        // The encoder may still refer to the previous picture while it looks ahead. This gives the
        // frame a buffer of its own in that case; writing without it would change pictures already
        // sent.
        if (av_frame_make_writable(_picture.get()) < 0) return std::string("out of memory");
        // The packed format has a single plane, so one pointer and one row length describe it.
        const uint8_t* planes[1] = {packed};
        const int strides[1] = {int(_rowBytes)};
        sws_scale(_scaler.get(), planes, strides, 0, _request.height, _picture->data, _picture->linesize);
        _picture->pts = units;
        if (auto problem = _video.send(_picture.get())) return problem;
        if (_sound) {
            // Up to the end of this frame, not its start: the first frame at 30 a second asks for
            // 20 / 600 s, about 1600 samples at 48000 Hz. This keeps sound and picture close
            // together in the file.
            const double soundTime = double(units + _timeBase.unitsPerFrame) / _timeBase.timeScale;
            if (auto problem = _sound->encodeUntil(soundTime, false)) DebugLogger::logMessage("Sound: " + *problem);
        }
        return std::nullopt;
    }

    // Only a reference, so the request must outlive the pass.
    const MovieExporter::Request& _request;
    const ExportTimeBase _timeBase;
    const int _pass;
    const int _passes;
    Encoder _video;
    std::unique_ptr<SwsContext, SwsFree> _scaler;
    FramePtr _picture;
    uint32_t _rowBytes = 0;
    size_t _frameBytes = 0;  // of one packed frame
    SoundTrack* _sound = nullptr;
};

// Leaves codec and container at their defaults; MovieExportOptions::restoreExportSettings fills
// them in from the chosen format.
MovieExportSettings presetSettings(double framesPerSecond, int quality, bool fastEncode, int passes, int keyFrames,
                                   int audioBitRate)
{
    MovieExportSettings settings;
    settings.framesPerSecond = framesPerSecond;
    settings.quality = quality;
    settings.fastEncode = fastEncode;
    settings.passes = passes;
    settings.keyFrameInterval = keyFrames;
    settings.audioBitRate = audioBitRate;
    return settings;
}

}  // namespace

ExportTimeBase exportTimeBase(double framesPerSecond)
{
    ExportTimeBase base;
    // Rates of 0.1 or less, negative ones included, become 30, which also keeps the division below
    // away from zero.
    base.framesPerSecond = framesPerSecond > 0.1 ? framesPerSecond : 30.0;
    // The narrow window also catches 30000/1001, about 29.97003, and treats it as 29.97. A scale
    // of 2997 makes such a frame exactly 100 units long, and 50 units at 59.94.
    if (base.framesPerSecond >= 29.969 && base.framesPerSecond <= 29.971) {
        base.framesPerSecond = 29.97;
        base.timeScale = 2997;
    } else if (base.framesPerSecond >= 59.939 && base.framesPerSecond <= 59.941) {
        base.framesPerSecond = 59.94;
        base.timeScale = 2997;
    } else {
        // 600 divides evenly by 24, 25, 30, 50 and 60, so those rates have frames of whole units.
        base.timeScale = 600;
    }
    // Rounds up to whole units: 25 frames a second gives 24 units, and 7 gives 86 instead of 85.7.
    // The small subtraction keeps a quotient a hair above 100 from becoming 101.
    base.unitsPerFrame = int64_t(std::ceil(double(base.timeScale) / base.framesPerSecond - 1e-9));
    return base;
}

const std::vector<ExportComponent>& exportComponents()
{
    // The codes also name the settings files, so changing one would cut a format off from its
    // saved settings. The list is built once, which keeps pointers from exportComponent valid.
    static const std::vector<ExportComponent> components = {
        {"Movie to QuickTime Movie", fourCC("MooV"), fourCC("appl"), "mov", "mov", ExportVideoCodec::H264},
        {"Movie to MPEG-4", fourCC("mpg4"), fourCC("appl"), "mp4", "mp4", ExportVideoCodec::H264},
        {"Movie to ProRes 422 QuickTime Movie", fourCC("apcn"), fourCC("prsk"), "mov", "mov", ExportVideoCodec::ProRes},
        {"Movie to Motion JPEG QuickTime Movie", fourCC("mjpa"), fourCC("prsk"), "mov", "mov", ExportVideoCodec::MJPEG},
    };
    return components;
}

const ExportComponent* exportComponent(uint32_t subType, uint32_t manufacturer)
{
    for (const ExportComponent& component : exportComponents())
        if (component.subType == subType && component.manufacturer == manufacturer) return &component;
    return nullptr;
}

const std::vector<ExportPreset>& exportPresets()
{
    // Tags 1 to 10: fast (single-pass) Medium, High and Best quality, then slow (two-pass) High
    // and Best, each at 25 and at 29.97 frames a second. Qualities are constant rate factors
    // (two passes aim at a bit rate instead); the sound is AAC.
    struct Quality {
        const char* name;
        const char* code;
        int rateFactor;
        int audioKbps;
    };
    static const Quality kQualities[] = {{"Medium", "MQ", 26, 192}, {"High", "HQ", 21, 256}, {"Best", "BQ", 17, 320}};
    static const std::vector<ExportPreset> presets = [] {
        // A deque does not move its strings when it grows, so the C string pointers taken below
        // stay valid. In a vector, growth would leave them dangling.
        static std::deque<std::string> texts;  // the presets point into these
        std::vector<ExportPreset> list;
        int tag = 1;
        // The nesting of the loops decides the tags: 1 to 6 are the fast presets and 7 to 10 the
        // slow ones, with 25 before 29.97 in each pair. Reordering would change what a stored tag
        // means.
        for (const bool slow : {false, true}) {
            for (const Quality& quality : kQualities) {
                // Leaves out slow Medium, so the slow round adds four presets to the six fast
                // ones.
                if (slow && quality.rateFactor == 26) continue;
                for (const bool ntsc : {false, true}) {
                    const char* rate = ntsc ? "29.97" : "25";
                    // About one key frame a second at either rate.
                    const int keyFrames = ntsc ? 30 : 25;
                    texts.push_back(
                        format("%s Quality, %s encode, %s FPS", quality.name, slow ? "Slow" : "Fast", rate));
                    const char* title = texts.back().c_str();
                    // The slow High preset at 25 frames a second, tag 7, gets "H264_HQ_MP_25".
                    texts.push_back(format("H264_%s_%s_%s", quality.code, slow ? "MP" : "SP", ntsc ? "2997" : "25"));
                    const char* resource = texts.back().c_str();
                    texts.push_back(
                        format("Video: H.264, %s Quality, %s, %s FPS, Keyframes every %d frames\nAudio: AAC "
                               "%d kbps",
                               quality.name, slow ? "Multi-pass" : "Single-pass", rate, keyFrames, quality.audioKbps));
                    list.push_back({tag++, title, resource, texts.back().c_str(),
                                    presetSettings(ntsc ? 29.97 : 25.0, quality.rateFactor, !slow, slow ? 2 : 1,
                                                   keyFrames, quality.audioKbps * 1000)});
                }
            }
        }
        return list;
    }();
    return presets;
}

// Null for an unknown tag, which callers take to mean custom settings.
const ExportPreset* exportPreset(int tag)
{
    for (const ExportPreset& preset : exportPresets())
        if (preset.tag == tag) return &preset;
    return nullptr;
}

std::string exportPresetDescription(int tag)
{
    const ExportPreset* preset = exportPreset(tag);
    return preset ? preset->description : "Video: Custom\nAudio: Custom";
}

std::string exportAudioPath(const std::string& recordingPath, const std::string& recordedExtension, uint32_t version)
{
    std::string extension = recordedExtension;
    // Any extension but these two, compared in lower case, is replaced by one chosen from the
    // version: 101 gives m4a, others wav. Whether the file exists is checked only in
    // MovieExporter::run.
    if (extension != "wav" && extension != "m4a") extension = version == 101 ? "m4a" : "wav";
    return recordingPath + "." + extension;
}

MovieExporter::Result MovieExporter::run(const Request& request, ExportFrameSource& source, const Pump& pump,
                                         const FrameDone& frameDone)
{
    Result result;
    // The packed frames hold two pixels per texel and 4:2:0 video halves both sides, hence the
    // even sizes. This returns before anything is noted or created, so there is nothing to clean
    // up.
    if (request.width < 8 || request.height < 8 || request.width % 2 || request.height % 2) {
        result.error = "The movie size must be even and at least 8 x 8.";
        return result;
    }
    const ExportTimeBase timeBase = exportTimeBase(request.settings.framesPerSecond);
    const std::string temporaryPath = UnfinishedExports::partialPath(request.path);
    std::error_code ignored;
    // Clears a leftover from an earlier export to the same path. The error code stops a missing
    // file from throwing.
    std::filesystem::remove(temporaryPath, ignored);
    // Noted until the export ends, so that the launch after a kill removes what it left.
    UnfinishedExports::noteStarted(request.unfinishedNotePath, request.path);
    DebugLogger::logMessage("Start Exporting.");
    DebugLogger::logMessage(format("Video dimensions: %d x %d.", request.width, request.height));
    const double started = secondsNow();

    // Other codecs, and the MPEG-4 fallback, run once whatever the settings ask for.
    const bool twoPass = request.settings.passes > 1 && request.settings.codec == ExportVideoCodec::H264 &&
                         avcodec_find_encoder_by_name("libx264");
    const int passes = twoPass ? 2 : 1;
    // The encoder's first-pass statistics, kept beside the movie until the export ends.
    const std::string statsPath = UnfinishedExports::statisticsPaths(request.path).front();
    // Empty as long as nothing went wrong; still empty after the loop, it means the movie is
    // complete.
    std::optional<Outcome> ended;
    for (int pass = 1; pass <= passes && !ended; ++pass) {
        result.passes = pass;
        const bool final = pass == passes;
        // Declared before the sound and the pass, so it is destroyed after them; their encoders
        // point into it.
        Output output;
        SoundTrack sound;
        ExportPass work(request, timeBase, pass, passes);
        std::optional<std::string> problem;
        if (final) problem = output.open(request.settings.muxer, temporaryPath);
        if (!problem) problem = work.openVideo(final ? &output : nullptr, statsPath);
        // A sound file that does not exist is no problem, and the movie is made without sound and
        // without a warning.
        if (!problem && final && !request.audioPath.empty() && std::filesystem::exists(request.audioPath)) {
            std::optional<std::string> soundProblem = sound.open(request.audioPath, request.startTime, request.endTime);
            if (!soundProblem) soundProblem = sound.addStream(output, request.settings.audioBitRate);
            if (soundProblem) {
                DebugLogger::logMessage("Can't get audio for export: " + *soundProblem);
                result.warning = "Can't get audio for export.";
            } else {
                work.setSound(&sound);
                result.hasSound = true;
            }
        }
        // Both streams have to be in place by now, since the header describes them.
        if (!problem && final) problem = output.writeHeader();
        if (problem) {
            result.error = *problem;
            ended = Outcome::Failed;
            break;
        }
        int64_t frames = 0;
        std::string error;
        ended = work.run(source, pump, frameDone, error, frames);
        result.frames = frames;
        if (ended) {
            result.error = error;
            break;
        }
        // The first pass wrote only statistics, so there is no sound or file to finish.
        if (!final) continue;
        // The encoder's thread is done with the sound by now. This encodes what remains of the
        // range and flushes; the 0.0 is not used when finishing.
        if (result.hasSound) problem = sound.encodeUntil(0.0, true);
        // A sound file that ends before the range (its disk filled while recording, a kill without
        // its journal) leaves the rest of the movie silent: said, not hidden.
        if (!problem && result.hasSound && sound.secondsEncoded() + kSoundEndTolerance < sound.secondsWanted()) {
            // For a range of 60 s, sound of 59.8 s passes within the tolerance, while 59.7 s
            // brings the warning.
            const std::string ends = "The recording's sound ends early, at " +
                                     stringFromSeconds(request.startTime + sound.secondsEncoded()) +
                                     "; the movie is silent from there to its end at " +
                                     stringFromSeconds(request.endTime) + ".";
            DebugLogger::logMessage(ends);
            result.warning += (result.warning.empty() ? "" : "\n\n") + ends;
        }
        // Comes after both encoders were flushed, so that the trailer covers their last packets.
        if (!problem) problem = output.finish();
        if (problem) {
            result.error = *problem;
            ended = Outcome::Failed;
        }
    }

    DebugLogger::logMessage("Export of " + stringFromSeconds(request.endTime - request.startTime) + " took " +
                            stringFromSeconds(secondsNow() - started) + " (" + std::to_string(result.passes) +
                            " passes).");
    if (ended == Outcome::Cancelled) {
        DebugLogger::logMessage("Export cancelled by user.");
        result.outcome = Outcome::Cancelled;
        // A cancel is the user's choice, so no error text is left to show.
        result.error.clear();
    } else if (ended == Outcome::Failed) {
        DebugLogger::logMessage("Movie export failed: " + result.error);
        result.outcome = Outcome::Failed;
    } else {
        std::error_code moved;
        // The output of the last pass was closed when the loop ended. An older movie of the same
        // name stays in place until this step replaces it.
        std::filesystem::rename(temporaryPath, request.path, moved);
        if (moved) {
            result.outcome = Outcome::Failed;
            result.error = "Could not move the movie to " + request.path + ".";
            DebugLogger::logMessage(result.error);
        } else {
            result.outcome = Outcome::Finished;
        }
    }
    // Covers a failed rename too, as the outcome was changed above.
    if (result.outcome != Outcome::Finished) std::filesystem::remove(temporaryPath, ignored);
    for (const std::string& path : UnfinishedExports::statisticsPaths(request.path))
        std::filesystem::remove(path, ignored);
    // The note is withdrawn only after the files are gone, so a kill in between still leaves them
    // listed for the next launch.
    UnfinishedExports::noteEnded(request.unfinishedNotePath, request.path);
    DebugLogger::logMessage("Finished Exporting.");
    return result;
}

}  // namespace prasket
