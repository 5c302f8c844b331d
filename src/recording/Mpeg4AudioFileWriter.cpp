/*
 * Turns stereo float samples into a fragmented MPEG-4 audio file, using an FFmpeg encoder and
 * muxer on top of a file descriptor the class owns. Samples split into two channel queues on
 * write, leave them in encoder-sized frames, and come out as packets that the muxer gathers until
 * a fragment is flushed. FFmpeg's output returns through two static callbacks, which reach the
 * object by its pointer. The first failed write is kept in _failure; it stops later output and
 * takes precedence over FFmpeg's own error codes. Samples are accepted only between a successful
 * open and close.
 */
#include "recording/Mpeg4AudioFileWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace prasket {

namespace {

// FFmpeg's output collects in this buffer, so a disk error can surface well after the call that
// produced the bytes, unless the buffer is flushed.
constexpr int kIOBufferBytes = 1 << 16;
// Fragments of their own with the header first, so that every fragment written plays without
// the index at the end; this writer says where a fragment ends.
constexpr const char* kFragmentFlags = "+frag_custom+empty_moov+default_base_moof";

std::string describe(const std::string& step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string("Audio file: ") + step + ": " + text;
}

// Converts one channel's samples into the encoder's planar format: 16-bit integers, 24 bits
// held in the upper bits of 32-bit integers, or floats.
void convertSamples(const float* samples, size_t count, AVSampleFormat format, uint8_t* plane)
{
    for (size_t index = 0; index < count; ++index) {
        // Clamping comes before scaling because a sample of 1.5 would become 49151, beyond a
        // 16-bit integer. In the 24-bit case 1.0 becomes 8388607 * 256 = 2147483392, which still
        // fits 32 bits with the low byte zero.
        const float clipped = std::clamp(samples[index], -1.0f, 1.0f);
        if (format == AV_SAMPLE_FMT_S16P)
            reinterpret_cast<int16_t*>(plane)[index] = int16_t(std::lround(clipped * 32767.0f));
        else if (format == AV_SAMPLE_FMT_S32P)
            reinterpret_cast<int32_t*>(plane)[index] = int32_t(std::lround(clipped * 8388607.0f)) * 256;
        else
            reinterpret_cast<float*>(plane)[index] = clipped;
    }
}

}  // namespace

// The result of close is lost here, so a caller who needs to know whether the end of the file was
// written must call close itself.
Mpeg4AudioFileWriter::~Mpeg4AudioFileWriter()
{
    close();
}

std::optional<std::string> Mpeg4AudioFileWriter::open(const std::string& path, uint32_t sampleRate,
                                                      const AudioFileWriterSettings& settings)
{
    // A file still open is completed first; a problem in doing so is not reported by this call.
    close();
    const bool aac = settings.codec == AudioFileCodec::AAC;
    if (!aac && settings.codec != AudioFileCodec::AppleLossless)
        return std::string("Audio file: an MPEG-4 audio file holds Apple Lossless or AAC");
    // The "ipod" muxer writes the MPEG-4 audio flavour (.m4a) that players expect.
    int code = avformat_alloc_output_context2(&_format, nullptr, "ipod", path.c_str());
    if (code < 0 || !_format) return describe("no MPEG-4 audio muxer", code);
    const AVCodec* encoder = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_ALAC);
    if (!encoder) {
        release();
        return std::string("Audio file: no ") + (aac ? "AAC" : "Apple Lossless") + " encoder";
    }
    _codec = avcodec_alloc_context3(encoder);
    _stream = avformat_new_stream(_format, nullptr);
    _frame = av_frame_alloc();
    _packet = av_packet_alloc();
    if (!_codec || !_stream || !_frame || !_packet) {
        release();
        return std::string("Audio file: out of memory");
    }
    if (aac) {
        _codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        _codec->bit_rate = settings.bitRate;
    } else if (settings.bitsPerChannel > 16) {
        // The encoder takes 32-bit samples here, and the raw sample size tells it that only 24 of
        // those bits carry sound.
        _codec->sample_fmt = AV_SAMPLE_FMT_S32P;
        _codec->bits_per_raw_sample = 24;
    } else {
        _codec->sample_fmt = AV_SAMPLE_FMT_S16P;
    }
    _codec->sample_rate = int(sampleRate);
    av_channel_layout_default(&_codec->ch_layout, 2);
    // One tick is one sample, so timestamps are plain sample counts.
    _codec->time_base = AVRational{1, int(sampleRate)};
    // Such a container keeps the codec's setup data in its header instead of in the packets, and
    // the encoder must know this before it is opened.
    if (_format->oformat->flags & AVFMT_GLOBALHEADER) _codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((code = avcodec_open2(_codec, encoder, nullptr)) < 0) {
        release();
        return describe(aac ? "cannot open the AAC encoder" : "cannot open the Apple Lossless encoder", code);
    }
    // This is only a request: the muxer may choose another time base when the header is written,
    // which is why encode rescales each packet.
    _stream->time_base = _codec->time_base;
    if ((code = avcodec_parameters_from_context(_stream->codecpar, _codec)) < 0) {
        release();
        return describe("cannot describe the stream", code);
    }
    // These are set before the header is written, because writePacket may already fail then and
    // failWrite uses the path and the cut-back position.
    _path = path;
    _failure.reset();
    _wholeEnd = 0;
    if ((_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0) {
        const std::string problem = "Audio file: cannot create " + path + ": " + std::strerror(errno);
        release();
        return problem;
    }
    // The buffer must come from FFmpeg's allocator, since the I/O context may replace it and
    // release frees whichever one it holds at the end.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferBytes));
    _format->pb =
        buffer ? avio_alloc_context(buffer, kIOBufferBytes, 1, this, nullptr, &writePacket, &seekPacket) : nullptr;
    if (!_format->pb) {
        // Without a context nothing else owns the buffer; freeing null is harmless.
        av_free(buffer);
        release();
        return std::string("Audio file: out of memory");
    }
    _format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", kFragmentFlags, 0);
    code = avformat_write_header(_format, &options);
    av_dict_free(&options);
    if (code < 0) {
        // A failure recorded by the callback names the file and the system's reason, so it is
        // preferred to the muxer's code.
        const std::string problem = _failure ? *_failure : describe("cannot write the header", code);
        release();
        return problem;
    }
    _headerWritten = true;
    _nextPts = 0;
    _fragmentStart = 0;
    // Pushes the header out to the file and moves _wholeEnd past it, so that a failure in the
    // first fragment cuts back to the header and not to an empty file.
    if (std::optional<std::string> problem = flushFragment()) {
        release();
        return problem;
    }
    for (auto& channel : _pending)
        channel.reserve(size_t(std::max(_codec->frame_size, 1)) * 2);
    return std::nullopt;
}

std::optional<std::string> Mpeg4AudioFileWriter::write(const float* interleaved, size_t frames)
{
    if (_failure) return _failure;
    if (!_headerWritten) return std::string("Audio file: not open");
    for (size_t frame = 0; frame < frames; ++frame) {
        _pending[0].push_back(interleaved[frame * 2]);
        _pending[1].push_back(interleaved[frame * 2 + 1]);
    }
    if (std::optional<std::string> problem = encodePending(false)) return problem;
    // The length is counted in samples handed to the encoder. At 48000 Hz with frames of 1024, 46
    // frames give 47104 and the fragment goes on; the 47th gives 48128 and ends it. A single large
    // block is encoded whole before this test, so its fragment can be longer.
    if (_nextPts - _fragmentStart >= int64_t(_codec->sample_rate)) return flushFragment();
    return std::nullopt;
}

std::optional<std::string> Mpeg4AudioFileWriter::flushFragment()
{
    // With custom fragments, a packet of nothing ends the fragment gathered so far.
    const int code = av_write_frame(_format, nullptr);
    // Empties the I/O buffer so that a disk error shows up now; _wholeEnd may move only once the
    // fragment's bytes have been accepted by the file.
    avio_flush(_format->pb);
    if (_failure) return _failure;
    if (code < 0) return describe("write failed", code);
    if (_format->pb->error < 0) return describe("write failed", _format->pb->error);
    _wholeEnd = avio_tell(_format->pb);
    _fragmentStart = _nextPts;
    return std::nullopt;
}

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int Mpeg4AudioFileWriter::writePacket(void* writer, const uint8_t* bytes, int size)
#else
int Mpeg4AudioFileWriter::writePacket(void* writer, uint8_t* bytes, int size)
#endif
{
    auto* self = static_cast<Mpeg4AudioFileWriter*>(writer);
    // After a failure the file has been cut back, and bytes still buffered must not be appended
    // behind the cut.
    if (self->_failure) return AVERROR(EIO);
    int done = 0;
    while (done < size) {
        // The system may take only part of the bytes, so the loop goes on from where it stopped,
        // and an interrupted call is repeated.
        const ssize_t wrote = ::write(self->_fd, bytes + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write that takes nothing sets no errno, so it is reported as a full disk.
            const int error = wrote < 0 ? errno : ENOSPC;
            self->failWrite(error);
            return AVERROR(error);
        }
        done += int(wrote);
    }
    return size;
}

int64_t Mpeg4AudioFileWriter::seekPacket(void* writer, int64_t offset, int whence)
{
    auto* self = static_cast<Mpeg4AudioFileWriter*>(writer);
    // With this flag FFmpeg asks for the file's size and expects the position to stay where it is.
    if (whence == AVSEEK_SIZE) {
        struct stat status {};
        return ::fstat(self->_fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is FFmpeg's own bit, which lseek would not understand.
    const off_t at = ::lseek(self->_fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

void Mpeg4AudioFileWriter::failWrite(int error)
{
    _failure = "Audio file write failed: " + _path + ": " + std::strerror(error);
    // A fragment cut short in the middle would end the file in bytes no reader understands; the
    // fragments before it play.
    if (::ftruncate(_fd, off_t(_wholeEnd)) == 0) ::lseek(_fd, off_t(_wholeEnd), SEEK_SET);
}

// Encodes as many full frames as are queued; `last` also lets a short one through. With a frame
// size of 1024 and 2500 samples pending, two frames go out and 452 samples wait, or form a third
// frame when `last` is true.
std::optional<std::string> Mpeg4AudioFileWriter::encodePending(bool last)
{
    const size_t frameSize = size_t(_codec->frame_size > 0 ? _codec->frame_size : 4096);
    size_t done = 0;
    std::optional<std::string> problem;
    while (!problem && (_pending[0].size() - done >= frameSize || (last && _pending[0].size() > done))) {
        const size_t count = std::min(frameSize, _pending[0].size() - done);
        // The encoder may still hold a reference to the previous samples, so each round lets go of
        // them and takes a fresh buffer.
        av_frame_unref(_frame);
        _frame->format = _codec->sample_fmt;
        _frame->sample_rate = _codec->sample_rate;
        _frame->nb_samples = int(count);
        av_channel_layout_copy(&_frame->ch_layout, &_codec->ch_layout);
        int code = av_frame_get_buffer(_frame, 0);
        if (code < 0) return describe("out of memory", code);
        for (int channel = 0; channel < 2; ++channel)
            convertSamples(_pending[channel].data() + done, count, _codec->sample_fmt, _frame->data[channel]);
        _frame->pts = _nextPts;
        _nextPts += int64_t(count);
        problem = encode(_frame);
        done += count;
    }
    // Consumed samples are removed once after the loop, which avoids shifting the queue for every
    // frame. Both channels lose the same count and stay aligned.
    for (auto& channel : _pending)
        channel.erase(channel.begin(), channel.begin() + long(done));
    return problem;
}

// Sends one frame and passes on whatever packets are ready, which may be none or several. A null
// frame tells the encoder that no more input follows and drains what it held back.
std::optional<std::string> Mpeg4AudioFileWriter::encode(AVFrame* frame)
{
    int code = avcodec_send_frame(_codec, frame);
    if (code < 0) return describe("encoding failed", code);
    while ((code = avcodec_receive_packet(_codec, _packet)) >= 0) {
        av_packet_rescale_ts(_packet, _codec->time_base, _stream->time_base);
        _packet->stream_index = _stream->index;
        code = av_write_frame(_format, _packet);
        // av_write_frame leaves the packet with its caller, so it is released before the next one
        // is received, also when the write failed.
        av_packet_unref(_packet);
        if (_failure) return _failure;
        if (code < 0) return describe("write failed", code);
    }
    // EAGAIN means the encoder wants more input and EOF that it is drained; both are the normal
    // ends of the loop.
    return code == AVERROR(EAGAIN) || code == AVERROR_EOF ? std::nullopt
                                                          : std::optional(describe("encoding failed", code));
}

std::optional<std::string> Mpeg4AudioFileWriter::close()
{
    std::optional<std::string> problem;
    if (_headerWritten && !_failure) {
        problem = encodePending(true);
        // Draining and the trailer are still attempted after an earlier problem, and the first
        // problem is the one returned.
        if (std::optional<std::string> flushed = encode(nullptr); !problem) problem = flushed;
        // The last fragment and the index of all fragments, which lets readers seek at once.
        if (const int code = av_write_trailer(_format); code < 0 && !problem) problem = describe("write failed", code);
        avio_flush(_format->pb);
    }
    // Tested again because the draining, the trailer or the last flush may have been what failed.
    if (_headerWritten && _failure) problem = _failure;  // the file ends at its last whole fragment
    _headerWritten = false;
    release();
    return problem;
}

// Frees everything from any stage of open, since each step accepts null. The I/O context goes
// before the format context that points to it, and the stream is freed along with its format.
// _failure is left alone, so failure() still answers after close.
void Mpeg4AudioFileWriter::release()
{
    if (_format && _format->pb) {
        av_freep(&_format->pb->buffer);
        avio_context_free(&_format->pb);
    }
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    avformat_free_context(_format);
    _format = nullptr;
    _stream = nullptr;
    avcodec_free_context(&_codec);
    av_frame_free(&_frame);
    av_packet_free(&_packet);
    for (auto& channel : _pending)
        channel.clear();
}

}  // namespace prasket
